// Input dispatch: mouse events go to the listeners the last frame registered, capture phase in
// paint order, then bubble phase in reverse; key events go from the focused element outward.
#include <chrono>

#include "desktop/gui/window.hpp"

namespace gui {

namespace {
constexpr auto kDoubleClickTime = std::chrono::milliseconds(500);
constexpr float kDoubleClickDistance = 4;
constexpr auto kHintDelay = std::chrono::milliseconds(500);
}  // namespace

// Extends the run of clicks when this press is within both limits of the previous one, otherwise
// starts at 1. Two presses 300 ms apart and 3 units apart on each axis give 1, then 2; the next
// one 5 units away gives 1.
int Window::click_count_for(const MouseDownEvent& e) {
  const TimePoint now = app_.foreground().now();
  const bool near = std::abs(e.position.x - last_down_pos_.x) <= kDoubleClickDistance &&
                    std::abs(e.position.y - last_down_pos_.y) <= kDoubleClickDistance;
  last_click_count_ =
      (near && now - last_down_time_ <= kDoubleClickTime) ? last_click_count_ + 1 : 1;
  // Stored on each press, whether or not it continued the run, so the limits move along with the
  // clicks.
  last_down_time_ = now;
  last_down_pos_ = e.position;
  return last_click_count_;
}

// Pointer state is updated first, then hover, then the listeners run, and the cursor and hint
// follow last. Keys branch off to dispatch_key and skip all the pointer work.
void Window::dispatch_input(const InputEvent& input, App& app) {
  InputEvent event = input;
  if (auto* down = std::get_if<MouseDownEvent>(&event)) {
    mouse_ = down->position;
    modifiers_ = down->modifiers;
    pressed_ = down->button;
    // Written into the local copy of the event, which is the one handed to the listeners.
    down->click_count = click_count_for(*down);
  } else if (auto* up = std::get_if<MouseUpEvent>(&event)) {
    mouse_ = up->position;
    modifiers_ = up->modifiers;
    pressed_.reset();
    up->click_count = last_click_count_;
  } else if (auto* move = std::get_if<MouseMoveEvent>(&event)) {
    mouse_ = move->position;
    modifiers_ = move->modifiers;
  } else if (std::holds_alternative<MouseExitEvent>(event)) {
    // Moves the stored pointer far outside any ordinary layout, so no real position lingers after
    // the exit.
    mouse_ = {-1e9f, -1e9f};
  } else if (auto* wheel = std::get_if<ScrollWheelEvent>(&event)) {
    mouse_ = wheel->position;
    modifiers_ = wheel->modifiers;
  } else if (auto* key = std::get_if<KeyDownEvent>(&event)) {
    modifiers_ = key->keystroke.modifiers;
    dispatch_key(*key, app);
    return;
  } else {
    return;  // key up: nothing listens yet
  }

  // Only a change of hover asks for a redraw; movement inside the same area does not.
  const auto before = hovered_;
  update_hover(app);
  if (hovered_ != before) refresh();

  // Listeners may draw a frame, which replaces the list: hold on to this frame's.
  const auto keep = mouse_listeners_;
  const auto& listeners = *keep;
  propagate_ = true;
  for (const auto& l : listeners) {
    l(event, DispatchPhase::Capture, *this, app);
    if (!propagate_) break;
  }
  // A stop during capture suppresses bubbling entirely, not just the rest of the capture pass.
  if (propagate_) {
    for (auto it = listeners.rbegin(); it != listeners.rend(); ++it) {
      (*it)(event, DispatchPhase::Bubble, *this, app);
      if (!propagate_) break;
    }
  }
  propagate_ = true;
  // Done after the listeners, which may still need the pending clicks, and done even if one of
  // them stopped the event. The emptiness test has to precede the clear.
  if (std::holds_alternative<MouseUpEvent>(event)) {
    if (!pending_clicks_.empty()) refresh();  // active styles end
    pending_clicks_.clear();
  }
  if (std::holds_alternative<MouseDownEvent>(event)) refresh();  // active styles begin
  update_cursor();
  update_hint_target(app);
}

// Without a focus, or with a focused id that has no node in the list, the key is dropped.
// Otherwise it travels from the root to the focused node and back out.
void Window::dispatch_key(const KeyDownEvent& event, App& app) {
  if (!focused_) return;
  int node = -1;
  for (std::size_t i = 0; i < dispatch_nodes_.size(); ++i) {
    if (dispatch_nodes_[i].focus_id == focused_) node = static_cast<int>(i);
  }
  if (node < 0) return;
  std::vector<int> path;
  // Builds the path focused node first. A node 4 under 2 under 0 gives {4, 2, 0}, and the parent
  // value -1 ends the walk.
  for (int n = node; n >= 0; n = dispatch_nodes_[static_cast<std::size_t>(n)].parent)
    path.push_back(n);
  // Copies: a listener may draw a frame.
  std::vector<std::vector<KeyListener>> lists;
  for (int n : path) lists.push_back(dispatch_nodes_[static_cast<std::size_t>(n)].key_down);
  propagate_ = true;
  // Read backwards, the path gives root-first order for capture; the forward loop below gives
  // bubbling. The flag in both loop conditions carries a stop from one node to the next and from
  // one phase to the other.
  for (auto it = lists.rbegin(); it != lists.rend() && propagate_; ++it)
    for (auto& l : *it) {
      l(event, DispatchPhase::Capture, *this, app);
      if (!propagate_) break;
    }
  for (auto it = lists.begin(); it != lists.end() && propagate_; ++it)
    for (auto& l : *it) {
      l(event, DispatchPhase::Bubble, *this, app);
      if (!propagate_) break;
    }
  propagate_ = true;
}

// The parent is the node still open, or -1 for a root. Calls must be paired with
// end_dispatch_node, or later nodes end up nested under this one.
void Window::begin_dispatch_node(std::optional<std::uint64_t> focus_id) {
  DispatchNode n;
  n.parent = current_node_;
  n.focus_id = focus_id;
  dispatch_nodes_.push_back(std::move(n));
  current_node_ = static_cast<int>(dispatch_nodes_.size() - 1);
}

void Window::end_dispatch_node() {
  // With no node open this does nothing, so a surplus call is harmless.
  if (current_node_ >= 0)
    current_node_ = dispatch_nodes_[static_cast<std::size_t>(current_node_)].parent;
}

void Window::on_key_down(KeyListener listener) {
  if (current_node_ < 0) begin_dispatch_node(std::nullopt);  // window-level listener
  dispatch_nodes_[static_cast<std::size_t>(current_node_)].key_down.push_back(std::move(listener));
}

void Window::focus_id(std::uint64_t id) {
  // Focusing the same id again costs no redraw.
  if (focused_ == id) return;
  focused_ = id;
  refresh();
}

void Window::blur() {
  if (!focused_) return;
  focused_.reset();
  refresh();
}

void Window::update_hint_target(App& app) {
  std::string target;
  for (auto it = tooltips_.rbegin(); it != tooltips_.rend(); ++it) {
    if (is_hovered(it->hitbox)) {
      target = it->global_id;
      break;
    }
  }
  // An unchanged target keeps its running timer or its visible hint. Past this point the old hint
  // is dropped before a new delay begins.
  if (target == hint_target_) return;
  hint_target_ = target;
  hint_timer_ = Task<void>();
  if (hint_view_) {
    hint_view_.reset();
    refresh();
  }
  if (target.empty()) return;
  hint_anchor_ = mouse_;
  App* a = &app;
  // The task holds a handle and not this window's address, since the window may be closed while
  // the timer runs.
  const AnyWindowHandle h = handle_;
  hint_timer_ = app.foreground().spawn([a, h, target]() -> Task<void> {
    co_await a->foreground().timer(kHintDelay);
    (void)a->update_window(h, [&](Window& w, App& app2) { w.show_hint(target, app2); });
  });
}

void Window::show_hint(const std::string& global_id, App& app) {
  // A timer that finishes after the pointer has gone elsewhere carries an outdated id and shows
  // nothing.
  if (global_id != hint_target_) return;
  for (auto& t : tooltips_) {
    if (t.global_id == global_id) {
      hint_view_ = t.builder(*this, app);
      refresh();
      return;
    }
  }
}

}  // namespace gui
