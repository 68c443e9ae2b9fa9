/*
 * Lays out, records and paints a one-colour asset. The layout id and inherited colour saved by
 * request_layout feed prepaint, which finds the bounds that paint draws into.
 */
#include "desktop/gui/elements/svg.hpp"

#include <cstdio>

namespace gui::inline elements {

LayoutId Svg::request_layout(Window& window, App&) {
  inherited_ = window.text_style().color;
  layout_ = window.request_layout(style_, {});
  return layout_;
}

void Svg::prepaint(Window& window, App&) {
  bounds_ = window.layout_bounds(layout_);
  if (!window.recording()) return;
  ElementRecord r = window.element_record("svg", bounds_);
  r.text = path_;
  const Color c = style_.text.color.value_or(inherited_);
  char buf[32];
  std::snprintf(buf, sizeof buf, "color=#%02x%02x%02x", c.r, c.g, c.b);
  r.styles = buf;
  window.record_element(std::move(r));
}

void Svg::paint(Window& window, App& app) {
  if (!style_.visible) return;
  // The window's paint-time colour applies only when the element has none of its own; the colour
  // saved at layout comes last.
  const Color c =
      style_.text.color ? *style_.text.color : window.paint_text_color().value_or(inherited_);
  window.paint_svg(bounds_, path_, c, app);
}

}  // namespace gui::inline elements
