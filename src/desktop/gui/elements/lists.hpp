#pragma once
// Virtualised lists: only the rows inside the viewport are built, laid out and painted, so a
// list of 100,000 rows costs what a screenful costs. `uniform_list` has rows of one height;
// `list` measures each row as it is built and estimates the rest. Rows keep element state by
// their own ids while they are built. A scroll handle held by the view scrolls to an index.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "desktop/gui/layout/styled.hpp"
#include "desktop/gui/window/element.hpp"
#include "desktop/gui/window/window.hpp"

namespace gui::inline elements {

// Rows [begin, end) of a list, built for this frame.
using ListRows =
    std::function<std::vector<AnyElement>(std::size_t begin, std::size_t end, Window&, App&)>;

struct ListScroll {
  float offset = 0;  // px from the top of the first row
  std::optional<std::size_t> pending_index;
  float viewport = 0;
  std::pair<std::size_t, std::size_t> visible{0, 0};
  std::size_t rows_built = 0;  // in the last frame
};

class ListScrollHandle {
 public:
  ListScrollHandle() : s_(std::make_shared<ListScroll>()) {}
  // Scrolls so that the row is fully visible at the next frame (the least movement).
  void scroll_to_index(std::size_t index) { s_->pending_index = index; }
  void scroll_to(float offset) { s_->offset = std::max(0.f, offset); }
  float offset() const { return s_->offset; }
  // Rows shown by the last frame, [first, last).
  std::pair<std::size_t, std::size_t> visible_range() const { return s_->visible; }
  std::size_t rows_built() const { return s_->rows_built; }
  ListScroll& state() const { return *s_; }

 private:
  std::shared_ptr<ListScroll> s_;
};

// Heights of the rows of a `list` measured so far, by index; kept by the view across frames.
class ListHeights {
 public:
  explicit ListHeights(float estimate = 32) : estimate_(estimate) {}
  void reset(std::size_t count) { heights_.assign(count, std::nullopt); }
  // Rows [at, at + removed) were replaced by `inserted` new rows: the others keep their heights.
  void splice(std::size_t at, std::size_t removed, std::size_t inserted);
  std::size_t size() const { return heights_.size(); }
  void set(std::size_t i, float h);
  // Measured, else the average of the measured ones, else the estimate.
  float height(std::size_t i) const;
  bool measured(std::size_t i) const { return i < heights_.size() && heights_[i].has_value(); }

 private:
  std::vector<std::optional<float>> heights_;
  float estimate_;
  double measured_sum_ = 0;
  std::size_t measured_count_ = 0;
};

class ListElement final : public Element, public Styled<ListElement> {
 public:
  // Uniform rows of row_height px when heights is null; measured rows otherwise.
  ListElement(ElementId id, std::size_t count, float row_height,
              std::shared_ptr<ListHeights> heights, ListRows rows);
  // Without a handle the scroll offset is kept under the list's id.
  ListElement&& track_scroll(const ListScrollHandle& handle) && {
    scroll_ = handle;
    return std::move(*this);
  }
  Style& style_mut() { return style_; }
  LayoutId request_layout(Window& window, App& app) override;
  void prepaint(Window& window, App& app) override;
  void paint(Window& window, App& app) override;
  const char* kind() const override { return "list"; }

 private:
  float row_top(std::size_t i) const;
  float row_height(std::size_t i) const;
  float total_height() const;
  std::size_t row_at(float y) const;

  ElementId id_;
  std::size_t count_;
  float row_height_;
  std::shared_ptr<ListHeights> heights_;
  ListRows rows_;
  std::optional<ListScrollHandle> scroll_;
  Style style_;

  // this frame
  LayoutId layout_ = 0;
  Bounds bounds_;
  std::optional<HitboxId> hitbox_;
  std::size_t first_ = 0;
  ListScrollHandle active_;
  std::vector<AnyElement> built_;
  std::vector<Point> deltas_;  // each built row's offset from the current element offset
  std::vector<float> prefix_;  // measured lists: top of each row, and the total at the end
};

inline ListElement uniform_list(ElementId id, std::size_t count, float row_height, ListRows rows) {
  return ListElement(std::move(id), count, row_height, nullptr, std::move(rows));
}

inline ListElement list(ElementId id, std::size_t count, std::shared_ptr<ListHeights> heights,
                        ListRows rows) {
  return ListElement(std::move(id), count, 0, std::move(heights), std::move(rows));
}

}  // namespace gui::inline elements
