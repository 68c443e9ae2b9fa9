/*
 * Turns a reading anchor into strip coordinates and back. PdfLayout::create stacks the pages top
 * to bottom, and origin gives the strip position of the frame's top left corner from page, point,
 * viewport and zoom. Every move runs the other way through set_origin, which limits the position
 * and picks a new anchor; go_to_page and zoom_at both read origin first and finish there.
 * page_rect and visible_pages only read, mapping strip positions to frame units by scale. The
 * frame is passed to each call and not stored, so an anchor in fractions carries over to a frame
 * of another size.
 */
#include "core/scene/pdf_view.hpp"

#include <algorithm>
#include <cmath>

namespace scene {

namespace {

double fit(const Rect& frame, double width, double height) {
  // fmin passes over a ratio that is not a number.
  return std::fmin(double{frame.size.x} / width, double{frame.size.y} / height);
}

float clamp_zoom(float z) {
  // std::clamp would hand a NaN straight back, so a ratio that is not finite becomes 1 first.
  if (!std::isfinite(z)) return 1.0f;
  return std::clamp(z, PdfView::kMinZoom, PdfView::kMaxZoom);
}

}  // namespace

std::optional<PdfLayout> PdfLayout::create(PageSizes sizes) {
  if (!sizes || sizes->empty()) return std::nullopt;
  PdfLayout layout;
  layout.tops.reserve(sizes->size());
  double top = 0;
  for (const Vec2& size : *sizes) {
    // The negated comparisons also reject NaN. Later divisions by page width and height rely on
    // this check.
    if (!std::isfinite(size.x) || !std::isfinite(size.y) || !(size.x > 0) || !(size.y > 0)) {
      return std::nullopt;
    }
    layout.tops.push_back(top);
    top += double{size.y} + kGap;
    layout.width = std::max(layout.width, double{size.x});
  }
  // The loop adds a gap after the last page too. Pages 100 and 50 high get tops 0 and 116, top
  // ends at 182, and the height is 166.
  layout.height = top - kGap;
  layout.sizes = std::move(sizes);
  return layout;
}

std::size_t PdfLayout::page_at_or_above(double y) const {
  // Needs tops in ascending order, which create ensures by adding a positive height each time.
  auto it = std::upper_bound(tops.begin(), tops.end(), y);
  if (it == tops.begin()) return 0;
  return static_cast<std::size_t>(it - tops.begin()) - 1;
}

std::optional<PdfView> PdfView::create(PageSizes sizes, std::uint64_t page, const Rect& frame) {
  auto layout = PdfLayout::create(std::move(sizes));
  if (!layout || page >= layout->page_count()) return std::nullopt;
  const double fit_page = fit(frame, layout->page_width(page), layout->page_height(page));
  const double fit_first = fit(frame, layout->page_width(0), layout->page_height(0));
  PdfView view(std::make_shared<const PdfLayout>(std::move(*layout)));
  view.page = page;
  // Zoom is relative to page 0, so fitting another page takes the ratio of the two fits: if page 0
  // fits at scale 1 and this page at 2, zoom is 2.
  view.zoom = clamp_zoom(static_cast<float>(fit_page / fit_first));
  return view;
}

std::optional<PdfView> PdfView::from_anchor(PageSizes sizes, std::uint64_t page, Vec2 point,
                                            Vec2 viewport, float zoom, const Rect& frame) {
  auto view = create(std::move(sizes), page, frame);
  if (!view) return std::nullopt;
  view->point = point;
  view->viewport = viewport;
  view->zoom = zoom;
  return view;
}

double PdfView::base_scale(const Rect& frame) const {
  return fit(frame, layout_->page_width(0), layout_->page_height(0));
}

// The anchor's place in the strip, less the part of the frame before it converted to strip units.
// `page` indexes the layout unchecked, so it must stay below page_count.
std::pair<double, double> PdfView::origin(const Rect& frame) const {
  const PdfLayout& l = *layout_;
  const auto p = static_cast<std::size_t>(page);
  const double s = scale(frame);
  const double x =
      l.left(p) + double{point.x} * l.page_width(p) - double{viewport.x} * double{frame.size.x} / s;
  const double y = l.tops[p] + double{point.y} * l.page_height(p) -
                   double{viewport.y} * double{frame.size.y} / s;
  return {x, y};
}

void PdfView::set_origin(double x, double y, const Rect& frame) {
  const PdfLayout& l = *layout_;
  const double s = scale(frame);
  const double vw = double{frame.size.x} / s;
  const double vh = double{frame.size.y} / s;
  // A frame without a finite positive size cannot anchor anything; keep the view as it is.
  if (!std::isfinite(vw) || !std::isfinite(vh) || !(vw > 0) || !(vh > 0) || !std::isfinite(x) ||
      !std::isfinite(y)) {
    return;
  }
  // A strip smaller than the frame is centred, which makes the origin negative; otherwise the
  // frame stays within the strip.
  x = vw >= l.width ? (l.width - vw) / 2.0 : std::clamp(x, 0.0, l.width - vw);
  y = vh >= l.height ? (l.height - vh) / 2.0 : std::clamp(y, 0.0, l.height - vh);
  const double cx = x + vw / 2.0;
  const double cy = y + vh / 2.0;

  std::size_t p = l.page_at_or_above(cy);
  // The upper half of the gap below a page belongs to that page, the lower half to the next.
  if (p + 1 < l.page_count() && cy > l.tops[p] + l.page_height(p) + PdfLayout::kGap / 2.0) ++p;

  const double pw = l.page_width(p);
  const double ph = l.page_height(p);
  const Vec2 new_point{static_cast<float>(std::clamp((cx - l.left(p)) / pw, 0.0, 1.0)),
                       static_cast<float>(std::clamp((cy - l.tops[p]) / ph, 0.0, 1.0))};
  // Derived from the clamped point rather than set to one half, so that origin gives back x and y
  // even when the frame's centre lies in a gap or beside a narrow page.
  const Vec2 new_viewport{static_cast<float>((l.left(p) + double{new_point.x} * pw - x) / vw),
                          static_cast<float>((l.tops[p] + double{new_point.y} * ph - y) / vh)};
  page = p;
  point = new_point;
  viewport = new_viewport;
}

void PdfView::go_to_page(std::uint64_t target, const Rect& frame) {
  page = std::min<std::uint64_t>(target, layout_->page_count() - 1);
  point = {0.5f, 0.5f};
  viewport = {0.5f, 0.5f};
  auto [x, y] = origin(frame);
  // Limiting can move the anchor: centring a short last page may run past the strip's end, and
  // `page` can then end up as the page before it.
  set_origin(x, y, frame);
}

void PdfView::zoom_at(float x, float y, float factor, const Rect& frame) {
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(factor) || !(factor > 0)) return;
  const auto [ox, oy] = origin(frame);
  const double b = base_scale(frame);
  const double s = b * zoom;
  zoom = std::clamp(zoom * factor, kMinZoom, kMaxZoom);
  const double s2 = b * zoom;
  const float dx = x - frame.position.x;
  const float dy = y - frame.position.y;
  // Keeps the strip point under the cursor in place: 100 units into the frame, going from scale 1
  // to 2 moves the origin by 100 - 50 = 50. The zoom must be stored before this call, because
  // set_origin reads the new scale.
  set_origin(ox + dx / s - dx / s2, oy + dy / s - dy / s2, frame);
}

std::optional<Rect> PdfView::page_rect(std::uint64_t i, const Rect& frame) const {
  const PdfLayout& l = *layout_;
  if (i >= l.page_count()) return std::nullopt;
  const auto p = static_cast<std::size_t>(i);
  const auto [ox, oy] = origin(frame);
  const double s = scale(frame);
  const auto s32 = static_cast<float>(s);
  // The difference is taken in double and only then narrowed, which keeps precision far down a
  // long strip.
  const float x = static_cast<float>((l.left(p) - ox) * s) + frame.position.x;
  const float y = static_cast<float>((l.tops[p] - oy) * s) + frame.position.y;
  return make_rect(x, y, (*l.sizes)[p].x * s32, (*l.sizes)[p].y * s32);
}

std::vector<PdfPageRect> PdfView::visible_pages(const Rect& frame) const {
  const PdfLayout& l = *layout_;
  std::vector<PdfPageRect> out;
  const auto [ox, oy] = origin(frame);
  const double bottom = oy + double{frame.size.y} / scale(frame);
  if (!std::isfinite(oy) || !std::isfinite(bottom)) return out;
  for (std::size_t p = l.page_at_or_above(oy); p < l.page_count() && l.tops[p] < bottom; ++p) {
    // The first page tried may end above the frame, with only its gap showing, and a narrow page
    // may lie off to one side, so the rectangles decide.
    auto rect = page_rect(p, frame);
    if (rect && overlaps_strictly(*rect, frame)) out.push_back({p, *rect});
  }
  return out;
}

}  // namespace scene
