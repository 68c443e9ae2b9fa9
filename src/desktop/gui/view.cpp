#include "desktop/gui/view.hpp"

#include "desktop/gui/window.hpp"

namespace gui {

LayoutId ViewElement::request_layout(Window& window, App& app) {
  child_ = view_.render(window, app);
  return child_->request_layout(window, app);
}

void ViewElement::prepaint(Window& window, App& app) {
  child_->prepaint(window, app);
}

void ViewElement::paint(Window& window, App& app) {
  child_->paint(window, app);
}

}  // namespace gui
