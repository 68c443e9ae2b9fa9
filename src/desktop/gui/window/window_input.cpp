// Input dispatch: mouse events go to the listeners the last frame registered, capture phase in
// paint order, then bubble phase in reverse; key events go from the focused element outward.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "desktop/gui/window/window.hpp"

namespace gui::inline window {

namespace {
// Both double-click limits are inclusive, and they are measured from the previous press, not from
// the first press of a run.
constexpr auto kDoubleClickTime = std::chrono::milliseconds(500);
constexpr float kDoubleClickDistance = 4;
constexpr auto kHintDelay = std::chrono::milliseconds(500);
}  // namespace

// Counts a press into the current run. Presses at 0, 400 and 800 ms on one spot give 1, 2 and 3,
// because each is compared only with the one before it; a further press at 1400 ms starts again at
// 1.
int Window::click_count_for(const MouseDownEvent& e) {
  const TimePoint now = app_.foreground().now();
  const bool near = std::abs(e.position.x - last_down_pos_.x) <= kDoubleClickDistance &&
                    std::abs(e.position.y - last_down_pos_.y) <= kDoubleClickDistance;
  // This must come before the two assignments below, which overwrite the press it compares with.
  last_click_count_ =
      (near && now - last_down_time_ <= kDoubleClickTime) ? last_click_count_ + 1 : 1;
  last_down_time_ = now;
  last_down_pos_ = e.position;
  return last_click_count_;
}

void Window::dispatch_input(const InputEvent& input, App& app) {
  // The input is const, and the click count has to be filled in for the listeners, so everything
  // below works on this copy and the pointers from get_if point into it.
  InputEvent event = input;
  if (auto* down = std::get_if<MouseDownEvent>(&event)) {
    mouse_ = down->position;
    modifiers_ = down->modifiers;
    pressed_ = down->button;
    down->click_count = click_count_for(*down);
    press_focus_claimed_ = false;
  } else if (auto* up = std::get_if<MouseUpEvent>(&event)) {
    mouse_ = up->position;
    modifiers_ = up->modifiers;
    pressed_.reset();
    // The release repeats the count of its press, so listeners see the same number on both halves
    // of a click.
    up->click_count = last_click_count_;
  } else if (auto* move = std::get_if<MouseMoveEvent>(&event)) {
    mouse_ = move->position;
    modifiers_ = move->modifiers;
    // A press that could become a drag stays pending until the pointer, with the button held, is
    // kDragThreshold away in a straight line from the press point. An offset of 3 across and 4
    // down counts as 5.
    if (pending_drag_ && move->dragging() && !active_drag_ &&
        std::hypot(mouse_.x - pending_drag_->down.x, mouse_.y - pending_drag_->down.y) >=
            kDragThreshold) {
      // Taken out of the member before start runs, so the callback no longer finds this drag
      // pending.
      auto pending = std::move(*pending_drag_);
      pending_drag_.reset();
      start_drag(pending.start(mouse_, *this, app));
    }
    if (active_drag_) refresh();  // the preview follows the pointer
  } else if (std::holds_alternative<MouseExitEvent>(event)) {
    // A position far outside any ordinary layout stands for having no pointer in the window.
    mouse_ = {-1e9f, -1e9f};
  } else if (auto* wheel = std::get_if<ScrollWheelEvent>(&event)) {
    mouse_ = wheel->position;
    modifiers_ = wheel->modifiers;
  } else if (auto* key = std::get_if<KeyDownEvent>(&event)) {
    modifiers_ = key->keystroke.modifiers;
    // While a drag is active, escape ends it here and reaches neither key listeners nor bindings;
    // otherwise it is an ordinary key.
    if (active_drag_ && key->keystroke.key == "escape") return cancel_drag();
    dispatch_key(*key, app);
    return;
  } else {
    return;  // key up: nothing listens yet
  }

  // Hover is brought up to date before the listeners run, so they judge this event by its own
  // position. Comparing with the old value limits the redraw to real changes.
  const auto before = hovered_;
  update_hover(app);
  if (hovered_ != before) refresh();

  // Listeners may draw a frame, which replaces the list: hold on to this frame's.
  const auto keep = mouse_listeners_;
  const auto& listeners = *keep;
  // Listeners share this flag with the window. Stopping in the capture phase skips the remaining
  // capture listeners and the whole bubble phase.
  propagate_ = true;
  for (const auto& l : listeners) {
    l(event, DispatchPhase::Capture, *this, app);
    if (!propagate_) break;
  }
  if (propagate_) {
    for (auto it = listeners.rbegin(); it != listeners.rend(); ++it) {
      (*it)(event, DispatchPhase::Bubble, *this, app);
      if (!propagate_) break;
    }
  }
  propagate_ = true;
  // This runs even when a listener stopped the event, so a release ends any click or drag. It
  // comes after the listeners because they may still need the pending state to recognise a click
  // or a drop.
  if (std::holds_alternative<MouseUpEvent>(event)) {
    if (!pending_clicks_.empty()) refresh();  // active styles end
    pending_clicks_.clear();
    pending_drag_.reset();
    if (active_drag_) cancel_drag();  // dropped, or refused by everything under the pointer
  }
  if (std::holds_alternative<MouseDownEvent>(event)) refresh();  // active styles begin
  update_cursor();
  update_hint_target(app);
}

// Returns node indices from the focused node out to its root. With root 0, panel 1 and focused
// field 2 the result is {2, 1, 0}. If the focused id has no node in the current list the path is
// empty, and if several nodes carry it the last one wins.
std::vector<int> Window::dispatch_path() const {
  int node = -1;
  if (focused_) {
    for (std::size_t i = 0; i < dispatch_nodes_.size(); ++i)
      if (dispatch_nodes_[i].focus_id == focused_) node = static_cast<int>(i);
  } else {
    // Nothing focused: the outermost node that is not itself focusable (the root's context).
    for (std::size_t i = 0; i < dispatch_nodes_.size(); ++i)
      if (dispatch_nodes_[i].parent < 0 && !dispatch_nodes_[i].focus_id) {
        node = static_cast<int>(i);
        break;
      }
  }
  std::vector<int> path;  // focused first
  // The walk ends because a parent is added before its children and so has a smaller index, with
  // -1 above the root.
  for (int n = node; n >= 0; n = dispatch_nodes_[static_cast<std::size_t>(n)].parent)
    path.push_back(n);
  return path;
}

// Gives one entry per path node, empty contexts included, so positions match those of
// dispatch_path.
std::vector<std::string> Window::key_context_path() const {
  std::vector<std::string> out;
  for (int n : dispatch_path())
    out.push_back(dispatch_nodes_[static_cast<std::size_t>(n)].key_context);
  return out;
}

void Window::start_drag(ActiveDrag drag) {
  active_drag_ = std::move(drag);
  pending_clicks_.clear();  // a drag is no click
  refresh();
}

// The pending drag goes too, so after escape further movement with the button still held does not
// start it again.
void Window::cancel_drag() {
  active_drag_.reset();
  pending_drag_.reset();
  refresh();
}

// A key passes through three stages: listeners, bound actions, then text input. Each stage runs
// only if the earlier ones left the key alone.
void Window::dispatch_key(const KeyDownEvent& event, App& app) {
  const std::vector<int> path = dispatch_path();
  // A copy: a listener may draw a frame, which replaces the nodes.
  const auto nodes = dispatch_nodes_;
  // These pointers lead into the local copy of the nodes, which must stay unchanged until both
  // listener passes are over.
  std::vector<const std::vector<KeyListener>*> lists;
  std::vector<std::string> contexts;
  for (int n : path) {
    // With nothing focused no element listens, but the root's bindings apply (tab moves in).
    if (focused_) lists.push_back(&nodes[static_cast<std::size_t>(n)].key_down);
    contexts.push_back(nodes[static_cast<std::size_t>(n)].key_context);
  }
  propagate_ = true;
  // The path starts at the focused node, so walking it backwards gives capture from the root
  // inward. The inner break leaves one node's listeners, and the loop condition then stops the
  // remaining nodes.
  for (auto it = lists.rbegin(); it != lists.rend() && propagate_; ++it)
    for (auto& l : **it) {
      l(event, DispatchPhase::Capture, *this, app);
      if (!propagate_) break;
    }
  for (auto it = lists.begin(); it != lists.end() && propagate_; ++it)
    for (auto& l : **it) {
      l(event, DispatchPhase::Bubble, *this, app);
      if (!propagate_) break;
    }
  if (!propagate_) {
    propagate_ = true;
    return;
  }
  // Bindings, best first: the first action someone takes ends the key.
  std::vector<std::shared_ptr<const Action>> actions;
  for (const KeyBinding* b : app.keymap().bindings_for(event.keystroke, contexts))
    actions.push_back(b->action);
  for (const auto& a : actions) {
    if (dispatch_action_on_path(*a, path, nodes, app)) return;
  }
  // Typed text goes to the focused input handler.
  const Modifiers& m = event.keystroke.modifiers;
  // Control characters are not text. The cast matters where char is signed: a UTF-8 lead byte such
  // as 0xE4 would be negative and fail the comparison.
  const bool printable = !event.text.empty() && static_cast<unsigned char>(event.text[0]) >= 0x20 &&
                         event.text[0] != 0x7F;
  // Shift is left out of the test on purpose of typing capitals; the other modifiers mark a
  // shortcut that found no taker.
  if (printable && !m.control && !m.platform && !m.alt && !m.function) {
    if (auto handler = focused_input_handler())
      handler->replace_text_in_range(std::nullopt, event.text, *this, app);
  }
}

// Offers an action to the nodes of a path and then to the application. Returns true once someone
// has taken it, which is what stops dispatch_key from trying the next binding.
bool Window::dispatch_action_on_path(const Action& action, const std::vector<int>& path,
                                     const std::vector<DispatchNode>& nodes, App& app) {
  std::vector<std::vector<ActionListener>> lists;
  for (int n : path) {
    std::vector<ActionListener> mine;
    // Matching listeners are copied out node by node, keeping their registration order.
    for (const auto& [type, l] : nodes[static_cast<std::size_t>(n)].actions)
      if (type == action.type()) mine.push_back(l);
    lists.push_back(std::move(mine));
  }
  propagate_ = true;
  // Capture listeners pass the action on by default, the opposite of the bubble phase below. One
  // that stops it here also counts as having taken it.
  for (auto it = lists.rbegin(); it != lists.rend() && propagate_; ++it)
    for (auto& l : *it) {
      l(action, DispatchPhase::Capture, *this, app);
      if (!propagate_) break;
    }
  for (auto it = lists.begin(); it != lists.end() && propagate_; ++it)
    for (auto& l : *it) {
      propagate_ = false;  // taken unless the listener passes it on
      l(action, DispatchPhase::Bubble, *this, app);
      if (!propagate_) break;
    }
  if (!propagate_) {
    propagate_ = true;
    return true;
  }
  return app.dispatch_global_action(action);
}

bool Window::dispatch_action(const Action& action, App& app) {
  // The copy and the path are made with no listener running in between, so the indices fit the
  // copied nodes.
  const auto nodes = dispatch_nodes_;
  return dispatch_action_on_path(action, dispatch_path(), nodes, app);
}

// Nodes form a tree kept in a flat list, with parents given by index because the vector may move
// its elements as it grows. Each call makes the new node current until end_dispatch_node steps
// back to its parent.
void Window::begin_dispatch_node(std::optional<std::uint64_t> focus_id, bool tab_stop) {
  DispatchNode n;
  n.parent = current_node_;
  n.focus_id = focus_id;
  n.tab_stop = tab_stop;
  dispatch_nodes_.push_back(std::move(n));
  current_node_ = static_cast<int>(dispatch_nodes_.size() - 1);
}

void Window::end_dispatch_node() {
  if (current_node_ >= 0)
    current_node_ = dispatch_nodes_[static_cast<std::size_t>(current_node_)].parent;
}

void Window::on_key_down(KeyListener listener) {
  // The node made here stays current after the call, so nodes begun later are nested under it.
  if (current_node_ < 0) begin_dispatch_node(std::nullopt);  // window-level listener
  dispatch_nodes_[static_cast<std::size_t>(current_node_)].key_down.push_back(std::move(listener));
}

void Window::set_key_context(std::string context) {
  if (current_node_ < 0) begin_dispatch_node(std::nullopt);
  // A second call on the same node replaces the context, whereas listeners accumulate.
  dispatch_nodes_[static_cast<std::size_t>(current_node_)].key_context = std::move(context);
}

void Window::on_action(std::type_index type, ActionListener listener) {
  if (current_node_ < 0) begin_dispatch_node(std::nullopt);
  dispatch_nodes_[static_cast<std::size_t>(current_node_)].actions.emplace_back(
      type, std::move(listener));
}

void Window::focus_id(std::uint64_t id) {
  if (focused_ == id) return;
  const auto before = focused_;
  // The new focus must be stored before focus_changed, which compares it with each focus-in
  // listener.
  focused_ = id;
  refresh();
  focus_changed(before);
}

void Window::blur() {
  if (!focused_) return;
  const auto before = focused_;
  focused_.reset();
  refresh();
  focus_changed(before);
}

// Expects focus to have changed already. Moving from 3 to 7 fires the focus-out listeners of 3 and
// the focus-in listeners of 7.
void Window::focus_changed(std::optional<std::uint64_t> before) {
  std::erase_if(focus_listeners_, [](const FocusListener& l) { return !*l.alive; });
  const AnyWindowHandle h = handle_;
  for (const auto& l : focus_listeners_) {
    const bool fire = l.in ? focused_ == l.focus_id : before == l.focus_id;
    if (!fire) continue;
    // The callback is deferred with its own copy of the function, so it cannot alter the list
    // during this loop. The flag is tested again when it runs, as the subscription may have ended
    // by then, and the window is reached through its handle instead of a raw pointer.
    app_.defer([h, alive = l.alive, fn = l.fn](App& app) {
      if (!*alive) return;
      (void)app.update_window(h, [&](Window& w, App& a) { fn(w, a); });
    });
  }
  sync_input_method();
}

FocusSubscription Window::on_focus_in(const FocusHandle& handle,
                                      std::function<void(Window&, App&)> f) {
  // The listener and the returned subscription share this flag; once it is false the listener no
  // longer fires and the next focus change removes it.
  auto alive = std::make_shared<bool>(true);
  focus_listeners_.push_back({handle.id(), true, alive, std::move(f)});
  return FocusSubscription(alive);
}

FocusSubscription Window::on_focus_out(const FocusHandle& handle,
                                       std::function<void(Window&, App&)> f) {
  auto alive = std::make_shared<bool>(true);
  focus_listeners_.push_back({handle.id(), false, alive, std::move(f)});
  return FocusSubscription(alive);
}

// Tab order is the order in which nodes were begun. With stops {3, 7, 9}, 3 leads to 7 and 9 wraps
// to 3; no focus, or focus on something that is no stop, leads to 3.
void Window::focus_next() {
  std::vector<std::uint64_t> stops;
  for (const auto& n : dispatch_nodes_)
    if (n.focus_id && n.tab_stop) stops.push_back(*n.focus_id);
  if (stops.empty()) return;
  auto it = focused_ ? std::find(stops.begin(), stops.end(), *focused_) : stops.end();
  focus_id(it == stops.end() || it + 1 == stops.end() ? stops.front() : *(it + 1));
}

void Window::focus_previous() {
  std::vector<std::uint64_t> stops;
  for (const auto& n : dispatch_nodes_)
    if (n.focus_id && n.tab_stop) stops.push_back(*n.focus_id);
  if (stops.empty()) return;
  // Mirrors focus_next: with stops {3, 7, 9}, both 3 and an unknown focus lead to 9.
  auto it = focused_ ? std::find(stops.begin(), stops.end(), *focused_) : stops.end();
  focus_id(it == stops.end() || it == stops.begin() ? stops.back() : *(it - 1));
}

void Window::update_hint_target(App& app) {
  std::string target;
  // Searched from the back, so where hovered areas overlap the tooltip registered last wins.
  for (auto it = tooltips_.rbegin(); it != tooltips_.rend(); ++it) {
    if (is_hovered(it->hitbox)) {
      target = it->global_id;
      break;
    }
  }
  // Moving within the same target leaves its timer running, so the delay is not restarted by every
  // small movement.
  if (target == hint_target_) return;
  hint_target_ = target;
  hint_timer_ = Task<void>();
  if (hint_view_) {
    hint_view_.reset();
    refresh();
  }
  if (target.empty()) return;
  // The anchor is where the pointer was when the target changed, not where it is once the delay
  // has passed.
  hint_anchor_ = mouse_;
  App* a = &app;
  const AnyWindowHandle h = handle_;
  hint_timer_ = app.foreground().spawn([a, h, target]() -> Task<void> {
    co_await a->foreground().timer(kHintDelay);
    (void)a->update_window(h, [&](Window& w, App& app2) { w.show_hint(target, app2); });
  });
}

void Window::show_hint(const std::string& global_id, App& app) {
  // The pointer may have moved to another target during the delay. The tooltip is then looked up
  // by id because frames drawn meanwhile may have rebuilt the list; if it is gone, nothing is
  // shown.
  if (global_id != hint_target_) return;
  for (auto& t : tooltips_) {
    if (t.global_id == global_id) {
      hint_view_ = t.builder(*this, app);
      refresh();
      return;
    }
  }
}

}  // namespace gui::inline window
