/*
 * Carries a general container through layout, prepaint and paint, which must run in that order
 * each frame. Layout fixes the global id, prepaint turns the layout result into bounds, hitbox,
 * focus id and scroll offset, and paint draws from those and registers the listeners that serve
 * later input. What has to outlive a frame, such as the scroll offset, hover flag or pending
 * press, is kept by the window under the global id and not in the element.
 */
#include "desktop/gui/elements/div.hpp"

#include <cstdio>

namespace gui::inline elements {
namespace {

// Resolves each corner to pixels. A fraction is taken of the shorter side, so 0.5 on a 40 by 20
// box gives 10, a full half circle on the short ends; other units go through to_px with the rem
// size.
Corners<float> radii_px(const Corners<Length>& r, float rem, Bounds b) {
  auto one = [&](Length l) {
    return l.unit == Length::Unit::Fraction ? l.value * std::min(b.size.width, b.size.height)
                                            : to_px(l, rem);
  };
  return {one(r.top_left), one(r.top_right), one(r.bottom_right), one(r.bottom_left)};
}

// Alpha is left out of the result: red gives #ff0000 at any opacity.
std::string hex(Color c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.r, c.g, c.b);
  return buf;
}

}  // namespace

// Works from the inside out: the children's layout ids must exist before this node can be
// requested. Their requests run inside this element's id and text style, so their global ids nest
// under it and they inherit its text settings.
LayoutId Div::request_layout(Window& window, App& app) {
  // Clicks, hover changes and hints keep state by id: an element without one gets an id from
  // its place among the automatic ids of its parent, stable while the tree keeps its shape.
  if ((!id_ || auto_id_) && ix_ &&
      (!ix_->click.empty() || !ix_->hover_change.empty() || ix_->tooltip)) {
    // An automatic id is asked for again on every layout, while an id set by the caller is left
    // alone.
    id_ = window.auto_element_id();
    auto_id_ = true;
  }
  window.with_element_id(id_, [&] {
    global_id_ = window.global_id();
    std::vector<LayoutId> ids;
    ids.reserve(children_.size());
    window.with_text_style(style_.text, [&] {
      for (auto& c : children_) ids.push_back(c->request_layout(window, app));
    });
    layout_ = window.request_layout(style_, ids);
  });
  return layout_;
}

// Builds the style summary for element records, as in "bg=#ff0000 cursor=pointer". Each part ends
// in a space, and the last one is removed at the end.
std::string Div::describe() const {
  std::string s;
  if (style_.background.visible()) s.append("bg=").append(hex(style_.background.from)).append(" ");
  if (style_.text.color) s.append("color=").append(hex(*style_.text.color)).append(" ");
  if (style_.text.size) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "size=%g ", *style_.text.size);
    s += buf;
  }
  if (!style_.border_color.transparent() &&
      (style_.border_widths.top > 0 || style_.border_widths.left > 0))
    s.append("border=").append(hex(style_.border_color)).append(" ");
  if (style_.cursor == Cursor::PointingHand) s += "cursor=pointer ";
  if (ix_ && (ix_->focusable || ix_->focus_handle)) s += "focusable ";
  if (!s.empty()) s.pop_back();
  return s;
}

// Reads the finished layout and prepares what paint and the listeners use. The hitbox and focus id
// are cleared and derived anew, so nothing from an earlier pass remains when the style or the
// listeners have changed.
void Div::prepaint(Window& window, App& app) {
  if (style_.display == Display::None) return;
  bounds_ = window.layout_bounds(layout_);
  window.with_element_id(id_, [&] {
    const bool scroller =
        style_.overflow_x == Overflow::Scroll || style_.overflow_y == Overflow::Scroll;
    // Any listener or state style creates ix_, so an element with listeners has a hitbox to test
    // the pointer against.
    const bool needs_hitbox = ix_ || style_.cursor || scroller;
    hitbox_.reset();
    if (needs_hitbox) hitbox_ = window.insert_hitbox(bounds_, ix_ && ix_->occlude);
    if (hitbox_ && style_.cursor) window.set_cursor_style(*hitbox_, *style_.cursor);
    // A handle passed in by the caller wins over the one kept under the id. A focusable element
    // with neither a handle nor an id gets no focus id, and so can't be focused.
    focus_id_.reset();
    if (ix_) {
      if (ix_->focus_handle)
        focus_id_ = ix_->focus_handle->id();
      else if (ix_->focusable && id_)
        focus_id_ = window.element_state<FocusHandle>(global_id_).id();
      if (id_ && !ix_->hover_change.empty()) (void)window.element_state<bool>(global_id_);
    }
    // Automatic ids are not reported by name: the record's id stays empty, though its global id is
    // still filled in.
    const bool named = id_ && !auto_id_;
    if (named) window.note_element_id(id_->to_string(), global_id_, bounds_, focus_id_);
    if (window.recording()) {
      ElementRecord rec;
      rec.id = named ? id_->to_string() : std::string();
      rec.global_id = global_id_;
      rec.kind = "div";
      rec.bounds = bounds_;
      rec.depth = window.depth();
      rec.styles = describe();
      rec.focus_id = focus_id_;
      window.record_element(std::move(rec));
    }

    // Stays zero for a scroller without an id, as there is no key to keep its offset under.
    scroll_offset_ = {};
    if (scroller && id_) {
      ScrollState& st = window.element_state<ScrollState>(global_id_);
      const Size content = window.layout_content_size(layout_);
      // The visible part excludes the borders: a 200 pixel high box with 1 pixel borders shows
      // 198, so content of 500 can scroll by 302.
      const float vw = bounds_.size.width - style_.border_widths.left - style_.border_widths.right;
      const float vh = bounds_.size.height - style_.border_widths.top - style_.border_widths.bottom;
      st.max = {style_.overflow_x == Overflow::Scroll ? std::max(0.f, content.width - vw) : 0.f,
                style_.overflow_y == Overflow::Scroll ? std::max(0.f, content.height - vh) : 0.f};
      // Content may have shrunk or the box grown since the last frame. An offset of 302 becomes
      // 102 when the content drops from 500 to 300, which keeps the end of the content in view.
      st.offset = {std::clamp(st.offset.x, 0.f, st.max.x), std::clamp(st.offset.y, 0.f, st.max.y)};
      scroll_offset_ = st.offset;
    }
    // Children are shifted against the scroll offset, so scrolling down by 30 moves them up by 30.
    // Paint applies no shift of its own and relies on the bounds stored here.
    auto children = [&] {
      window.with_depth([&] {
        window.with_element_offset({-scroll_offset_.x, -scroll_offset_.y}, [&] {
          for (auto& c : children_) c->prepaint(window, app);
        });
      });
    };
    if (style_.overflow_x != Overflow::Visible || style_.overflow_y != Overflow::Visible) {
      window.with_content_mask(bounds_, children);
    } else {
      children();
    }
  });
}

// Listeners are copied: a view that does not notify paints this element again next frame.
void Div::register_listeners(Window& window) {
  // Each listener captures the hitbox id, the global id and its handler by value and never this
  // element, which may be gone by the time the event arrives.
  if (!ix_) return;
  const Interactivity& ix = *ix_;
  const HitboxId hb = hitbox_.value_or(0);
  const std::string gid = global_id_;
  const bool has_id = id_.has_value();
  // Returning here also skips focus on press, drags, drops and the hint, not just the mouse
  // handlers.
  if (ix.disabled) return;  // a disabled element takes no input
  for (auto& h : ix.mouse_down) {
    window.on_mouse_event<MouseDownEvent>(
        [hb, h](const MouseDownEvent& e, DispatchPhase ph, Window& w, App& a) {
          if (ph == DispatchPhase::Bubble && e.button == h.button && w.is_hovered(hb))
            h.fn(e, w, a);
        });
  }
  for (auto& h : ix.mouse_up) {
    window.on_mouse_event<MouseUpEvent>(
        [hb, h](const MouseUpEvent& e, DispatchPhase ph, Window& w, App& a) {
          if (ph == DispatchPhase::Bubble && e.button == h.button && w.is_hovered(hb))
            h.fn(e, w, a);
        });
  }
  for (auto& f : ix.mouse_move) {
    window.on_mouse_event<MouseMoveEvent>(
        [hb, f](const MouseMoveEvent& e, DispatchPhase ph, Window& w, App& a) {
          if (ph == DispatchPhase::Bubble && w.is_hovered(hb)) f(e, w, a);
        });
  }
  for (auto& f : ix.wheel) {
    window.on_mouse_event<ScrollWheelEvent>(
        [hb, f](const ScrollWheelEvent& e, DispatchPhase ph, Window& w, App& a) {
          if (ph == DispatchPhase::Bubble && w.is_hovered(hb)) f(e, w, a);
        });
  }
  // There is no hover test in the capture handlers, so a move is still reported after the pointer
  // has left the element.
  for (auto& f : ix.capture_move) {
    window.on_mouse_event<MouseMoveEvent>(
        [f](const MouseMoveEvent& e, DispatchPhase ph, Window& w, App& a) {
          if (ph == DispatchPhase::Capture) f(e, w, a);
        });
  }
  for (auto& f : ix.capture_down) {
    window.on_mouse_event<MouseDownEvent>(
        [f](const MouseDownEvent& e, DispatchPhase ph, Window& w, App& a) {
          if (ph == DispatchPhase::Capture) f(e, w, a);
        });
  }
  for (auto& f : ix.capture_up) {
    window.on_mouse_event<MouseUpEvent>(
        [f](const MouseUpEvent& e, DispatchPhase ph, Window& w, App& a) {
          if (ph == DispatchPhase::Capture) f(e, w, a);
        });
  }
  // Outside is judged by the bounds and not by hover: a press on something that covers this
  // element, but within its box, does not count as outside.
  for (auto& f : ix.down_out) {
    window.on_mouse_event<MouseDownEvent>(
        [hb, f](const MouseDownEvent& e, DispatchPhase ph, Window& w, App& a) {
          if (ph == DispatchPhase::Capture && !w.hitbox_bounds(hb).contains(e.position)) f(e, w, a);
        });
  }
  for (auto& f : ix.up_out) {
    window.on_mouse_event<MouseUpEvent>(
        [hb, f](const MouseUpEvent& e, DispatchPhase ph, Window& w, App& a) {
          if (ph == DispatchPhase::Capture && !w.hitbox_bounds(hb).contains(e.position)) f(e, w, a);
        });
  }
  // A click is joined from two events through the window. The press is stored under the global id,
  // so it is still found if the element was rebuilt before the release. Pressing on one element
  // and releasing on another gives no click, because the second finds no press under its own id.
  if (!ix.click.empty() && has_id) {
    window.on_mouse_event<MouseDownEvent>(
        [hb, gid](const MouseDownEvent& e, DispatchPhase ph, Window& w, App&) {
          if (ph == DispatchPhase::Bubble && e.button == MouseButton::Left && w.is_hovered(hb))
            w.set_pending_click(gid, e);
        });
    window.on_mouse_event<MouseUpEvent>(
        [hb, gid, fns = ix.click](const MouseUpEvent& e, DispatchPhase ph, Window& w, App& a) {
          if (ph != DispatchPhase::Bubble || e.button != MouseButton::Left || !w.is_hovered(hb))
            return;
          auto down = w.pending_click(gid);
          if (!down) return;
          const ClickEvent click{*down, e};
          for (auto& f : fns) f(click, w, a);
        });
  }
  // Reports changes only: the last known state is kept under the global id and compared with the
  // present one, so moving about inside the element calls nothing. Both listeners below share one
  // list of handlers.
  if (!ix.hover_change.empty() && has_id) {
    auto fns =
        std::make_shared<std::vector<std::function<void(bool, Window&, App&)>>>(ix.hover_change);
    auto check = [hb, gid, fns](Window& w, App& a) {
      bool& was = w.element_state<bool>(gid);
      const bool now = w.is_hovered(hb);
      if (now == was) return;
      // Stored before the handlers run, so a check made from within one already sees the new
      // state.
      was = now;
      for (auto& f : *fns) f(now, w, a);
    };
    // Checked in the capture phase, so a handler that stops propagation while the event bubbles
    // can't hide the change.
    window.on_mouse_event<MouseMoveEvent>(
        [check](const MouseMoveEvent&, DispatchPhase ph, Window& w, App& a) {
          if (ph == DispatchPhase::Capture) check(w, a);
        });
    window.on_mouse_event<MouseExitEvent>(
        [check](const MouseExitEvent&, DispatchPhase ph, Window& w, App& a) {
          if (ph == DispatchPhase::Capture) check(w, a);
        });
  }
  // Any button moves the focus, but only if the window grants the claim for this press.
  if (focus_id_) {
    const std::uint64_t fid = *focus_id_;
    window.on_mouse_event<MouseDownEvent>(
        [hb, fid](const MouseDownEvent&, DispatchPhase ph, Window& w, App&) {
          if (ph == DispatchPhase::Bubble && w.is_hovered(hb) && w.claim_press_focus())
            w.focus_id(fid);
        });
  }
  // A press only leaves a pending drag with the window; the value and its preview are made when
  // the window calls the closure. It ignores the position it is given and uses that of the press:
  // pressed at 130, 60 in a box at 100, 50, the grab offset is 30, 10.
  if (ix.drag) {
    const Bounds bounds = bounds_;
    window.on_mouse_event<MouseDownEvent>(
        [hb, bounds, start = ix.drag](const MouseDownEvent& e, DispatchPhase ph, Window& w, App&) {
          if (ph != DispatchPhase::Bubble || e.button != MouseButton::Left || !w.is_hovered(hb))
            return;
          w.set_pending_drag(
              {e.position, [start, bounds, down = e.position](Point, Window& win, App& app) {
                 return start(down, bounds, win, app);
               }});
        });
  }
  for (auto& [type, f] : ix.drops) {
    window.on_mouse_event<MouseUpEvent>(
        [hb, type = type, f = f](const MouseUpEvent& e, DispatchPhase ph, Window& w, App& a) {
          if (ph != DispatchPhase::Bubble || !w.is_hovered(hb)) return;
          const auto& drag = w.active_drag();
          if (!drag || drag->type != type) return;
          const ActiveDrag taken = *drag;  // the handler may end the drag
          // Stopped before the handler runs, so an outer target for the same type doesn't receive
          // the drop as well.
          w.stop_propagation();
          f(taken, e.position, w, a);
        });
  }
  if (ix.tooltip && has_id && hitbox_) window.register_tooltip(hb, gid, ix.tooltip);
}

// Chooses the effective style, then draws shadows, box and children in that order, so that
// children lie on top. An invisible element keeps its room in the layout, but its children aren't
// painted and no listeners are registered.
void Div::paint(Window& window, App& app) {
  if (style_.display == Display::None || !style_.visible) return;
  window.with_element_id(id_, [&] {
    const Style* s = &style_;
    Style state;
    if (ix_) {
      const bool hovered = hitbox_ && window.is_hovered(*hitbox_);
      const bool focused = focus_id_ && window.focused() == focus_id_;
      // A press counts as active only once the click listener has stored it, so the active style
      // needs a click handler as well as an id.
      const bool active = id_ && window.pending_click(global_id_).has_value();
      // If several entries match the dragged type, the last one added is used.
      const StyleRefiner* drag_over = nullptr;
      if (hovered && window.active_drag())
        for (const auto& [type, f] : ix_->drag_over)
          if (type == window.active_drag()->type) drag_over = &f;
      const bool apply = (hovered && ix_->hover_style) || (focused && ix_->focus_style) ||
                         (active && ix_->active_style) || (ix_->disabled && ix_->disabled_style) ||
                         drag_over;
      // The base style is copied only when a refiner applies. They run from weakest to strongest,
      // so if hover and active both set a background, the active one shows. Layout is already done
      // by now, so changes to size or spacing have no effect in this frame.
      if (apply) {
        state = style_;
        StyleBuilder b(state);
        if (ix_->disabled && ix_->disabled_style) ix_->disabled_style(b);
        if (focused && ix_->focus_style) ix_->focus_style(b);
        if (hovered && ix_->hover_style) ix_->hover_style(b);
        if (active && ix_->active_style) ix_->active_style(b);
        if (drag_over) (*drag_over)(b);
        s = &state;
      }
    }
    auto body = [&] {
      const Corners<float> radii = radii_px(s->radii, window.rem_size(), bounds_);
      if (!s->shadows.empty()) window.paint_shadows(bounds_, radii, s->shadows);
      window.paint_quad(bounds_, s->background, s->border_widths, s->border_color, s->border_style,
                        radii);
      // Runs before the children paint, so outer elements register ahead of inner ones.
      register_listeners(window);
      // Registered apart from the other listeners, so a disabled container still scrolls.
      if ((style_.overflow_x == Overflow::Scroll || style_.overflow_y == Overflow::Scroll) && id_ &&
          hitbox_) {
        const HitboxId hb = *hitbox_;
        const std::string gid = global_id_;
        window.on_mouse_event<ScrollWheelEvent>(
            [hb, gid](const ScrollWheelEvent& e, DispatchPhase ph, Window& w, App&) {
              if (ph != DispatchPhase::Bubble || !w.is_hovered(hb)) return;
              // The state is looked up when the event arrives, so several wheel events between two
              // frames add up. With an offset of 100 and a delta of -40 it becomes 140, or the
              // limit prepaint stored if that is lower.
              ScrollState& st = w.element_state<ScrollState>(gid);
              const Point next{std::clamp(st.offset.x - e.delta.x, 0.f, st.max.x),
                               std::clamp(st.offset.y - e.delta.y, 0.f, st.max.y)};
              if (next == st.offset) return;  // at its end: the outer container scrolls
              st.offset = next;
              w.stop_propagation();
              w.refresh();
            });
      }
      // A focus id is only set when ix_ exists, so ix_ can be used freely inside the branch below.
      const bool node =
          focus_id_ || (ix_ && (!ix_->key_down.empty() || !ix_->capture_key_down.empty() ||
                                !ix_->key_context.empty() || !ix_->actions.empty()));
      if (node) {
        // Stays open until the children have painted, which nests their nodes inside this one. The
        // matching end call below must be reached whenever this one was made.
        window.begin_dispatch_node(focus_id_, !ix_->disabled);
        if (!ix_->key_context.empty()) window.set_key_context(ix_->key_context);
        // A disabled element keeps its node and key context, but gets no actions or key handlers.
        if (!ix_->disabled) {
          for (auto& [type, l] : ix_->actions) window.on_action(type, l);
          for (auto& f : ix_->key_down)
            window.on_key_down([f](const KeyDownEvent& e, DispatchPhase ph, Window& w, App& a) {
              if (ph == DispatchPhase::Bubble) f(e, w, a);
            });
          for (auto& f : ix_->capture_key_down)
            window.on_key_down([f](const KeyDownEvent& e, DispatchPhase ph, Window& w, App& a) {
              if (ph == DispatchPhase::Capture) f(e, w, a);
            });
        }
      }
      // The children were laid out with the base text style, so a colour set by a state style is
      // passed on here, at paint time.
      auto children = [&] {
        window.with_paint_text_color(s->text.color, [&] {
          for (auto& c : children_) c->paint(window, app);
        });
      };
      if (style_.overflow_x != Overflow::Visible || style_.overflow_y != Overflow::Visible) {
        // Clips to the area inside the borders, so content can't draw over them: a 100 by 50 box
        // with 2 pixel borders leaves 96 by 46.
        const Bounds inner{
            {bounds_.left() + style_.border_widths.left, bounds_.top() + style_.border_widths.top},
            {bounds_.size.width - style_.border_widths.left - style_.border_widths.right,
             bounds_.size.height - style_.border_widths.top - style_.border_widths.bottom}};
        window.with_content_mask(inner, children);
      } else {
        children();
      }
      if (node) window.end_dispatch_node();
    };
    // Wraps the whole body, so the opacity covers the children as well as the box.
    if (s->opacity < 1) {
      window.with_opacity(s->opacity, body);
    } else {
      body();
    }
  });
}

}  // namespace gui::inline elements
