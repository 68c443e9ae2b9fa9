/*
 * Places an entity's element tree inside another tree, rendering it anew or taking the one kept
 * from an earlier frame. request_layout makes that choice, and prepaint and paint then work on the
 * same child. Around each view's layout the window keeps a stack of cursors, with which match_node
 * pairs new layout nodes with those of the last frame.
 */
#include "desktop/gui/window/view.hpp"

#include "desktop/gui/window/window.hpp"

namespace gui::inline window {

LayoutId ViewElement::request_layout(Window& window, App& app) {
  window.with_view(view_.id(), [&] {
    child_ = window.reusable_view_output(view_.id());
    const bool reused = child_ != nullptr;
    if (child_) {
      note_rendered(window, view_.id());
    } else {
      AnyElement fresh = view_.render(window, app);
      child_ = window.keep_view_output(view_.id(), fresh);
      // Null means the view already shows elsewhere in this frame. This second showing then owns
      // its tree.
      if (!child_) {
        owned_ = std::move(fresh);
        child_ = owned_.get();
      }
    }
    window.begin_view_layout(view_.id(), reused);
    // Pops the cursor even when the child throws.
    base::OnExit end{[&] { window.end_view_layout(view_.id()); }};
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

void Window::begin_view_layout(EntityId id, bool reused) {
  NodeCursor c;
  c.first = static_cast<LayoutId>(engine_.node_count());
  if (matching_nodes_) {
    auto before = view_nodes_before_.find(id);
    // Pairing needs the same tree under the same inherited text style and rem size, since either
    // can change the measured sizes.
    if (reused && before != view_nodes_before_.end() && before->second.text_style == text_style() &&
        before->second.rem == rem_size_)
      c.before = before->second.first;
    auto [now, fresh] = view_nodes_.try_emplace(id);
    if (fresh) now->second = {c.first, 0, text_style(), rem_size_};
    c.recorded = fresh;  // a view shown twice is matched where it first shows
  }
  node_cursors_.push_back(c);
}

void Window::end_view_layout(EntityId id) {
  const NodeCursor c = node_cursors_.back();
  node_cursors_.pop_back();
  if (c.recorded)
    view_nodes_[id].count = static_cast<std::uint32_t>(engine_.node_count() - c.first);
  if (node_cursors_.empty() || !node_cursors_.back().before) return;
  // The enclosing tree's next node comes after this view's nodes of the last frame.
  auto before = view_nodes_before_.find(id);
  // If the enclosing tree stood at old node 10 and this view had 5 nodes, matching resumes at 15.
  // Without a known count it stops.
  if (c.recorded && before != view_nodes_before_.end())
    *node_cursors_.back().before += before->second.count;
  else
    node_cursors_.back().before.reset();
}

LayoutId Window::match_node(LayoutId id) {
  if (!node_cursors_.empty() && node_cursors_.back().before)
    engine_.same_as_before(id, (*node_cursors_.back().before)++);
  return id;
}

Element* Window::reusable_view_output(EntityId id) {
  if (render_all_ || render_now_.contains(id)) return nullptr;
  auto it = view_outputs_.find(id);
  // A tree stamped with this frame is taken: one tree cannot hold two layouts.
  if (it == view_outputs_.end() || !it->second.element || it->second.frame == frames_)
    return nullptr;
  it->second.frame = frames_;
  return it->second.element.get();
}

Element* Window::keep_view_output(EntityId id, AnyElement& output) {
  ++views_rendered_;
  ViewOutput& slot = view_outputs_[id];
  if (slot.frame == frames_ && slot.element) return nullptr;
  slot.element = std::move(output);
  slot.frame = frames_;
  return slot.element.get();
}

}  // namespace gui::inline window
