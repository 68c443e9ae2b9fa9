/*
 * Shapes a string with the inherited text style, reports its size to layout, and draws it.
 * request_layout stores the style and an unwrapped base spec; prepaint stores the final bounds;
 * paint shapes again from that spec and wraps or shortens only if the text does not fit. All three
 * phases must therefore run in order on one element.
 */
#include "desktop/gui/elements/text.hpp"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "desktop/gui/text/text_system.hpp"
#include "desktop/gui/window/window.hpp"

namespace gui::inline elements {

// Ellipsis takes precedence over no_wrap: it needs the width to know where to cut. With no_wrap
// alone, the width is ignored and the base spec is returned.
ParagraphSpec TextElement::spec_for(float width) const {
  ParagraphSpec s = base_;
  if (style_.ellipsis) {
    s.ellipsis = true;
    s.wrap_width = width;
  } else if (!style_.no_wrap) {
    s.wrap_width = width;
  }
  return s;
}

LayoutId TextElement::request_layout(Window& window, App& app) {
  style_ = window.text_style();
  base_ = {};
  base_.font = {style_.family, style_.size, style_.weight, style_.italic};
  base_.line_height = style_.line_height_px(window.rem_size());
  base_.align = style_.align;
  base_.underline = style_.underline;
  TextSystem* ts = &app.text_system();
  const auto natural = ts->shape(text_.view(), base_);
  const bool no_wrap = style_.no_wrap || style_.ellipsis;
  const bool ellipsis = style_.ellipsis;
  const ParagraphSpec base = base_;
  SharedString text = text_;
  // Captures copies and the shared natural shape rather than the element itself. Text 300 wide
  // under a limit of 200 reports 200 and its height when wrapped at 200; with ellipsis it reports
  // 200 and the natural height.
  auto measure = [ts, text, base, no_wrap, ellipsis, natural](
                     std::optional<float> kw, std::optional<float>, Size available) -> Size {
    const Size n = natural->size();
    const float limit = kw ? *kw : available.width;
    if (no_wrap)
      return {ellipsis && std::isfinite(limit) ? std::min(n.width, limit) : n.width, n.height};
    if (!std::isfinite(limit) || n.width <= limit) return n;
    ParagraphSpec s = base;
    // With no room at all, the text reports its minimum content width instead of zero, and the
    // height that goes with it.
    if (limit <= 0) {
      s.wrap_width = natural->min_content_width();
      return {natural->min_content_width(), ts->shape(text.view(), s)->size().height};
    }
    s.wrap_width = limit;
    return {limit, ts->shape(text.view(), s)->size().height};
  };
  Style leaf;
  leaf.display = Display::Flex;
  // The baseline comes from the unwrapped shape, whatever width layout settles on.
  layout_ = window.request_measured_layout(leaf, std::move(measure), natural->first_baseline());
  return layout_;
}

void TextElement::prepaint(Window& window, App&) {
  bounds_ = window.layout_bounds(layout_);
  if (!window.recording()) return;
  ElementRecord r = window.element_record("text", bounds_);
  r.text = std::string(text_.view());
  char buf[96];
  std::snprintf(buf, sizeof buf, "size=%g weight=%d color=#%02x%02x%02x", style_.size,
                style_.weight, style_.color.r, style_.color.g, style_.color.b);
  r.styles = buf;
  window.record_element(std::move(r));
}

void TextElement::paint(Window& window, App& app) {
  TextSystem& ts = app.text_system();
  // Tries the unwrapped shape first. A plain no_wrap line keeps it even when too wide, and so
  // overflows.
  auto shaped = ts.shape(text_.view(), base_);
  // Snapped bounds may be up to a pixel narrower than the measured text.
  if (shaped->size().width > bounds_.size.width + 1.0f && (!style_.no_wrap || style_.ellipsis)) {
    shaped = ts.shape(text_.view(), spec_for(bounds_.size.width));
  }
  // Glyphs may overflow the box (one unwrapped line): test what is actually drawn.
  const Bounds drawn{bounds_.origin,
                     {std::max(bounds_.size.width, shaped->size().width),
                      std::max(bounds_.size.height, shaped->size().height)}};
  // Text that is not visible returns before it is counted or drawn.
  if (!window.paint_visible(drawn)) return;
  window.count_paint();
  const Color color = window.paint_text_color().value_or(style_.color);
  shaped->paint(window.painter(), bounds_.origin, color, bounds_.size.width);
}

}  // namespace gui::inline elements
