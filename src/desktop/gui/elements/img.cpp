/*
 * Lays out and paints an image through a measuring callback that derives a missing side from the
 * picture's own proportions. The bounds read in prepaint are the ones painted into.
 */
#include "desktop/gui/elements/img.hpp"

namespace gui::inline elements {

LayoutId Img::request_layout(Window& window, App&) {
  // One image pixel counts as one layout unit; without an image the size is zero.
  const Size natural =
      image_ ? Size{static_cast<float>(image_->width()), static_cast<float>(image_->height())}
             : Size{};
  // The callback captures the size by value, so it doesn't depend on this element.
  layout_ = window.request_measured_layout(
      style_, [natural](std::optional<float> kw, std::optional<float> kh, Size) {
        // Keep the aspect ratio when only one side is given.
        if (kw && !kh && natural.width > 0) return Size{*kw, *kw * natural.height / natural.width};
        // Given a height of 50, a 200 by 100 image becomes 100 wide. The test also keeps an empty
        // image from dividing by zero.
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
  if (o < 1) {
    window.with_opacity(o, [&] { window.paint_image(bounds_, image_, radii); });
  } else {
    window.paint_image(bounds_, image_, radii);
  }
}

}  // namespace gui::inline elements
