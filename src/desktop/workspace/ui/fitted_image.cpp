/*
 * Draws a picture through a canvas that works out its rectangle while painting, when the real
 * bounds are known, so the fit follows the size layout gives the element. The dark box has a fixed
 * size and centres either that canvas or the placeholder.
 */
#include "desktop/workspace/ui/fitted_image.hpp"

#include <algorithm>

#include "desktop/gui/elements/canvas.hpp"

namespace workspace::ui {

gui::Div fitted_image(gui::Image image) {
  return gui::div().size_full().child(
      gui::canvas(
          [](gui::Bounds b, gui::Window&, gui::App&) { return b; },
          [image = std::move(image)](gui::Bounds, gui::Bounds& b, gui::Window& w, gui::App&) {
            // Keeps the divisions below away from a zero size; nothing is painted then.
            if (!image || image->width() <= 0 || image->height() <= 0) return;
            // The smaller ratio lets both sides fit: a 400 x 200 picture in a 100 x 100 box gets
            // min(0.25, 0.5) = 0.25, so it is drawn 100 x 50, starting 25 below the top. Small
            // pictures are enlarged the same way.
            const float scale = std::min(b.size.width / static_cast<float>(image->width()),
                                         b.size.height / static_cast<float>(image->height()));
            const gui::Size size{image->width() * scale, image->height() * scale};
            const gui::Point at{b.origin.x + (b.size.width - size.width) / 2,
                                b.origin.y + (b.size.height - size.height) / 2};
            w.paint_image(gui::Bounds{at, size}, image, {});
          })
          .size_full());
}

gui::Div dark_picture_box(const char* id, float width, float height, const gui::Image& image,
                          gui::Div placeholder) {
  gui::Div box = gui::div()
                     .id(id)
                     .w(gui::px(width))
                     .h(gui::px(height))
                     .flex_shrink_0()
                     .rounded(gui::rems(0.375f))
                     .overflow_hidden()
                     .bg(gui::rgb(0x1F252B))
                     .flex()
                     .items_center()
                     .justify_center();
  if (image) return std::move(box).child(fitted_image(image));
  return std::move(box).child(std::move(placeholder));
}

}  // namespace workspace::ui
