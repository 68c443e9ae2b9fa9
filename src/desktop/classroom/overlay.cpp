/*
 * Wraps a child drawn over the board: layout and paint pass straight through, while prepaint first
 * registers the child's laid-out bounds in rects_, if that is set.
 */
#include "desktop/classroom/overlay.hpp"

#include "desktop/scene/web/probes.hpp"

namespace classroom {

gui::LayoutId OverBoard::request_layout(gui::Window& window, gui::App& app) {
  layout_ = child_->request_layout(window, app);
  return layout_;
}

void OverBoard::prepaint(gui::Window& window, gui::App& app) {
  if (rects_) scene::web::register_overlay_rect(*rects_, window.layout_bounds(layout_), window);
  child_->prepaint(window, app);
}

void OverBoard::paint(gui::Window& window, gui::App& app) { child_->paint(window, app); }

}  // namespace classroom
