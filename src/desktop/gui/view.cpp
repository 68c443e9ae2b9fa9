/*
 * Draws a view inside its parent's tree, reusing the element tree kept from an earlier frame when
 * the view need not render again. request_layout picks child_, from the window's store or from
 * owned_, so it must run before prepaint and paint, which only forward to it. Each phase runs
 * inside with_view.
 */
#include "desktop/gui/view.hpp"

#include "desktop/gui/window.hpp"

namespace gui {

LayoutId ViewElement::request_layout(Window& window, App& app) {
  window.with_view(view_.id(), [&] {
    child_ = window.reusable_view_output(view_.id());
    if (child_) {
      note_rendered(window, view_.id());
    } else {
      AnyElement fresh = view_.render(window, app);
      child_ = window.keep_view_output(view_.id(), fresh);
      if (!child_) {
        owned_ = std::move(fresh);
        child_ = owned_.get();
      }
    }
    layout_ = child_->request_layout(window, app);
  });
  return layout_;
}

void ViewElement::prepaint(Window& window, App& app) {
  window.note_view_bounds(view_.id(), window.layout_bounds(layout_));
  window.with_view(view_.id(), [&] { child_->prepaint(window, app); });
}

void ViewElement::paint(Window& window, App& app) {
  window.with_view(view_.id(), [&] { child_->paint(window, app); });
}

Element* Window::reusable_view_output(EntityId id) {
  if (render_all_ || render_now_.contains(id)) return nullptr;
  auto it = view_outputs_.find(id);
  if (it == view_outputs_.end() || !it->second.element || it->second.frame == frames_)
    return nullptr;
  it->second.frame = frames_;
  return it->second.element.get();
}

Element* Window::keep_view_output(EntityId id, AnyElement& output) {
  ++views_rendered_;
  ViewOutput& slot = view_outputs_[id];
  // An output already used this frame is not replaced, since another element may be drawing it;
  // the caller's tree is left unmoved so that it can own it.
  if (slot.frame == frames_ && slot.element) return nullptr;
  slot.element = std::move(output);
  slot.frame = frames_;
  return slot.element.get();
}

}  // namespace gui
