/*
 * Forwards each element phase to the wrapped child and, just before the child's own prepaint,
 * reports the laid-out bounds to the shared overlay list.
 */
#include "desktop/scene/web/occluder.hpp"

#include "desktop/scene/web/probes.hpp"

namespace scene::web {

gui::LayoutId Occluder::request_layout(gui::Window& window, gui::App& app) {
  layout_ = child_->request_layout(window, app);
  return layout_;
}

void Occluder::prepaint(gui::Window& window, gui::App& app) {
  // Without a list nothing is registered, but the child still prepaints.
  if (rects_) register_overlay_rect(*rects_, window.layout_bounds(layout_), window);
  child_->prepaint(window, app);
}

void Occluder::paint(gui::Window& window, gui::App& app) {
  child_->paint(window, app);
}

}  // namespace scene::web
