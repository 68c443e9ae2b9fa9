/*
 * Turns rectangles into empty elements that are positioned absolutely by pixel edge and size, one
 * per rectangle and in the same order, so index i of the result belongs to index i of the input.
 * An empty span gives an empty vector.
 */
#include "desktop/classroom_windows/rect_elements.hpp"

namespace classroom_windows {

std::vector<gui::AnyElement> rect_elements(std::span<const gui::Bounds> rects) {
  std::vector<gui::AnyElement> out;
  out.reserve(rects.size());
  for (const gui::Bounds& r : rects)
    out.push_back(gui::into_element(gui::div()
                                        .absolute()
                                        .left(gui::px(r.left()))
                                        .top(gui::px(r.top()))
                                        .w(gui::px(r.size.width))
                                        .h(gui::px(r.size.height))));
  return out;
}

}  // namespace classroom_windows
