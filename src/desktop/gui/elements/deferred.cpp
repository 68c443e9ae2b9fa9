/*
 * Holds a place in the layout with an empty flex box, then hands the child to the window at that
 * origin.
 */
#include "desktop/gui/elements/deferred.hpp"

namespace gui::inline elements {

LayoutId Deferred::request_layout(Window& window, App&) {
  Style s;
  s.display = Display::Flex;
  layout_ = window.request_layout(s, {});
  return layout_;
}

void Deferred::prepaint(Window& window, App&) {
  if (child_) window.defer_draw(std::move(child_), window.layout_bounds(layout_).origin, priority_);
}

}  // namespace gui::inline elements
