#pragma once
// The reading view of a PDF object: pages stacked in a vertical strip, of which the object's
// frame shows an anchored part at some zoom.
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/scene/object.hpp"
#include "core/scene/types.hpp"

namespace scene {

// The page strip; built once per view and never changed.
struct PdfLayout {
  PageSizes sizes;           // shared with the PDF object
  std::vector<double> tops;  // top edge of each page in the strip
  double width = 0;          // widest page
  double height = 0;         // strip height

  static constexpr double kGap = 16.0;

  // None for an empty list or a page whose width or height is not finite and positive.
  static std::optional<PdfLayout> create(PageSizes sizes);

  std::size_t page_count() const { return tops.size(); }
  double page_width(std::size_t i) const { return (*sizes)[i].x; }
  double page_height(std::size_t i) const { return (*sizes)[i].y; }
  double left(std::size_t i) const { return (width - page_width(i)) / 2.0; }
  // The last page whose top is at or above y (page 0 when there is none).
  std::size_t page_at_or_above(double y) const;
};

struct PdfPageRect {
  std::uint64_t page = 0;
  Rect rect;
  friend bool operator==(const PdfPageRect&, const PdfPageRect&) = default;
};

// An anchor, not a scroll offset: `point` on page `page` (fractions of the page) sits at
// `viewport` in the frame (fractions of the frame); `zoom` is relative to fitting page 0.
class PdfView {
 public:
  static constexpr float kMinZoom = 0.5f;
  static constexpr float kMaxZoom = 8.0f;

  // A view of `page` that fits `frame`; none when the layout fails or the page is out of range.
  static std::optional<PdfView> create(PageSizes sizes, std::uint64_t page, const Rect& frame);
  // A view set from a shared reading position, its values taken as they stand.
  static std::optional<PdfView> from_anchor(PageSizes sizes, std::uint64_t page, Vec2 point,
                                            Vec2 viewport, float zoom, const Rect& frame);

  std::pair<double, double> origin(const Rect& frame) const;
  void set_origin(double x, double y, const Rect& frame);
  void go_to_page(std::uint64_t page, const Rect& frame);
  void zoom_at(float x, float y, float factor, const Rect& frame);
  std::optional<Rect> page_rect(std::uint64_t page, const Rect& frame) const;
  std::vector<PdfPageRect> visible_pages(const Rect& frame) const;

  double base_scale(const Rect& frame) const;
  double scale(const Rect& frame) const { return base_scale(frame) * zoom; }

  const std::shared_ptr<const PdfLayout>& layout() const { return layout_; }
  bool same_position(const PdfView& other) const {
    return page == other.page && point == other.point && viewport == other.viewport &&
           zoom == other.zoom;
  }

  std::uint64_t page = 0;
  Vec2 point{0.5f, 0.5f};
  Vec2 viewport{0.5f, 0.5f};
  float zoom = 1.0f;

 private:
  explicit PdfView(std::shared_ptr<const PdfLayout> layout) : layout_(std::move(layout)) {}
  std::shared_ptr<const PdfLayout> layout_;
};

}  // namespace scene
