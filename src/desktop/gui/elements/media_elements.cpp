/*
 * Turns styles and sources into layout, an optional record, and pixels for a tinted asset, an
 * image and a postponed child. Each element stores its layout id in request_layout, and prepaint
 * looks the bounds up from that id, so the phases must run in that order on the same object.
 * Deferred does its work in prepaint, where it hands its child to the window.
 */
#include "desktop/gui/elements/media_elements.hpp"

#include "desktop/gui/window/paint.hpp"

namespace gui::inline elements {

LayoutId Svg::request_layout(Window& window, App&) {
  // Captured during layout so that prepaint and paint can fall back on it when the element sets no
  // colour.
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
  // Two digits per channel make 13 characters plus the terminator, well within the buffer.
  std::snprintf(buf, sizeof buf, "color=#%02x%02x%02x", c.r, c.g, c.b);
  r.styles = buf;
  window.record_element(std::move(r));
}

void Svg::paint(Window& window, App& app) {
  if (!style_.visible) return;
  // Own colour first, then the window's paint-time text colour, then the one captured at layout.
  const Color c =
      style_.text.color ? *style_.text.color : window.paint_text_color().value_or(inherited_);
  window.paint_svg(bounds_, path_, c, app);
}

LayoutId Img::request_layout(Window& window, App&) {
  // A null image measures 0 by 0.
  const Size natural =
      image_ ? Size{static_cast<float>(image_->width()), static_cast<float>(image_->height())}
             : Size{};
  // The lambda holds the size by value and so does not depend on the element. For a 200 by 100
  // image, a known width of 50 gives a height of 50 * 100 / 200 = 25. The checks for a positive
  // side avoid dividing by zero; with both sides known, or neither, the natural size is returned.
  layout_ = window.request_measured_layout(
      style_, [natural](std::optional<float> kw, std::optional<float> kh, Size) {
        // Keep the aspect ratio when only one side is given.
        if (kw && !kh && natural.width > 0) return Size{*kw, *kw * natural.height / natural.width};
        if (kh && !kw && natural.height > 0) return Size{*kh * natural.width / natural.height, *kh};
        return natural;
      });
  return layout_;
}

void Img::prepaint(Window& window, App&) {
  bounds_ = window.layout_bounds(layout_);
  if (window.recording()) window.record_element(window.element_record("img", bounds_));
}

void Img::paint(Window& window, App&) {
  if (!style_.visible) return;
  Corners<float> radii{to_px(style_.radii.top_left, window.rem_size()),
                       to_px(style_.radii.top_right, window.rem_size()),
                       to_px(style_.radii.bottom_right, window.rem_size()),
                       to_px(style_.radii.bottom_left, window.rem_size())};
  const float o = style_.opacity;
  // The opacity scope is opened only below 1; an opaque image is painted directly.
  if (o < 1) {
    window.with_opacity(o, [&] { window.paint_image(bounds_, image_, radii); });
  } else {
    window.paint_image(bounds_, image_, radii);
  }
}

// Requests a box with no children, so the child adds nothing to the size of the surrounding
// layout.
LayoutId Deferred::request_layout(Window& window, App&) {
  Style s;
  s.display = Display::Flex;
  layout_ = window.request_layout(s, {});
  return layout_;
}

void Deferred::prepaint(Window& window, App&) {
  // The child is given up by move, along with the origin this element was assigned; a null child
  // is skipped.
  if (child_) window.defer_draw(std::move(child_), window.layout_bounds(layout_).origin, priority_);
}

}  // namespace gui::inline elements
