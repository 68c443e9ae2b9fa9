#include "desktop/gui/view.hpp"

#include "desktop/gui/window.hpp"

namespace gui {

LayoutId ViewElement::request_layout(Window& window, App& app) {
  child_ = view_.render(window, app);
  layout_ = child_->request_layout(window, app);
  return layout_;
}

void ViewElement::prepaint(Window& window, App& app) {
  window.note_view_bounds(view_.id(), window.layout_bounds(layout_));
  child_->prepaint(window, app);
}

void ViewElement::paint(Window& window, App& app) {
  child_->paint(window, app);
}

}  // namespace gui
