#pragma once
// The button family. Each builder takes the rendering view's context and a handler
// handler(V& view, gui::Window&, gui::Context<V>&), run inside an update of that view on a click
// or on "enter" / "space" while the button has focus (the key then stops). The event is dropped
// when the view is gone.
#include <memory>
#include <string>
#include <string_view>

#include "desktop/gui/elements/div.hpp"
#include "desktop/workspace/ui/basics.hpp"
#include "desktop/workspace/ui/control_hint.hpp"

namespace workspace::ui {

namespace detail {

// The activation shared by the click and the key listener of one control.
template <class V, class F>
auto activation(gui::Context<V>& cx, F handler) {
  auto shared = std::make_shared<F>(std::move(handler));
  gui::WeakEntity<V> view = cx.weak_entity();
  return [view, shared](gui::Window& window, gui::App& app) {
    (void)view.update(app, [&](V& v, gui::Context<V>& vcx) { (*shared)(v, window, vcx); });
  };
}

inline bool is_activation_key(const gui::KeyDownEvent& e) {
  return e.keystroke.key == "enter" || e.keystroke.key == "space";
}

template <class Run>
gui::Div shell_with(gui::ElementId id, Run run) {
  using gui::rems;
  return gui::div()
      .id(std::move(id))
      .focusable()
      .cursor_pointer()
      .padding_x(rems(1))
      .padding_y(rems(0.5f))
      .rounded(rems(0.375f))
      .border(1)
      .text_size(12)
      .flex_shrink_0()
      .focus([](gui::StyleBuilder& s) { s.border_color(color(palette::kAccent)); })
      .on_click([run](const gui::ClickEvent&, gui::Window& w, gui::App& a) { run(w, a); })
      .on_key_down([run](const gui::KeyDownEvent& e, gui::Window& w, gui::App& a) {
        if (!is_activation_key(e)) return;
        run(w, a);
        w.stop_propagation();
      });
}

// Steps shared by the text and toggle buttons.
inline gui::Div text_button_body(gui::Div shell, const char* label, bool filled) {
  using gui::px;
  shell.border_color(filled ? color(palette::kAccent) : gui::transparent_black())
      .bg(filled ? color(palette::kAccent) : gui::transparent_black())
      .text_color(color(filled ? palette::kWhite : palette::kInk));
  if (label && *label) {
    shell.flex_row()
        .items_center()
        .self_start()
        .justify_center()
        .h(px(30))
        .padding_x(px(10))
        .padding_y(px(0))
        .whitespace_nowrap()
        .child(label);
  }
  return shell;
}

}  // namespace detail

// The common base of every button: focusable, pointing hand, 1 rem × 0.5 rem padding, 0.375 rem
// corners, a 1 px border, 12 px text, never shrinking, accent border while focused.
template <class V, class F>
gui::Div button_shell(gui::ElementId id, gui::Context<V>& cx, F handler) {
  return detail::shell_with(std::move(id), detail::activation(cx, std::move(handler)));
}

// With an empty label the button has no child and keeps the shell's padding: a shell for
// callers' own children.
template <class V, class F>
gui::Div text_button(gui::ElementId id, const char* label, bool filled, gui::Context<V>& cx,
                     F handler) {
  return detail::text_button_body(button_shell(std::move(id), cx, std::move(handler)), label,
                                  filled)
      .hover([filled](gui::StyleBuilder& s) {
        s.bg(color(filled ? palette::kAccentDark : palette::kPale));
      });
}

// A toggle for dark tool bars.
template <class V, class F>
gui::Div toggle_button(gui::ElementId id, const char* label, bool active, gui::Context<V>& cx,
                       F handler) {
  return detail::text_button_body(button_shell(std::move(id), cx, std::move(handler)), label, false)
      .self_auto()
      .bg(active ? color(palette::kDarkActive) : gui::transparent_black())
      .border_color(gui::transparent_black())
      .text_color(color(palette::kDarkText))
      .text_size(11)
      .hover([](gui::StyleBuilder& s) { s.bg(color(palette::kDarkToggleHover)); });
}

// An icon-only button whose icon takes the given colour (a warning state, say); the hint text
// shows as its hover hint.
template <class V, class F>
gui::Div tinted_icon_button(gui::ElementId id, std::string_view icon_name,
                            gui::SharedString hint_text, bool active, std::uint32_t content,
                            std::uint32_t hover, gui::Context<V>& cx, F handler) {
  using gui::px;
  gui::Div b = button_shell(std::move(id), cx, std::move(handler))
                   .size(px(34))
                   .p(px(0))
                   .flex()
                   .items_center()
                   .justify_center()
                   .border_color(active ? color(palette::kAccent) : gui::transparent_black())
                   .bg(active ? color(palette::kAccent) : gui::transparent_black())
                   .text_color(color(content))
                   .hover([hover](gui::StyleBuilder& s) { s.bg(color(hover)); })
                   .child(icon(icon_name).size(px(17)).text_color(color(content)));
  return hint(std::move(b), std::move(hint_text));
}

// An icon-only button; the hint text shows as its hover hint.
template <class V, class F>
gui::Div icon_label_button(gui::ElementId id, std::string_view icon_name,
                           gui::SharedString hint_text, bool active, bool dark, gui::Context<V>& cx,
                           F handler) {
  const std::uint32_t content =
      active ? palette::kActiveIcon : (dark ? palette::kDarkIcon : palette::kInk);
  const std::uint32_t hover =
      active ? palette::kAccentDark : (dark ? palette::kDarkIconHover : palette::kPale);
  return tinted_icon_button(std::move(id), icon_name, std::move(hint_text), active, content, hover,
                            cx, std::move(handler));
}

// "禁止" or "允许" and the label, without the label's own leading "允许".
std::string switch_hint_text(std::string_view label, bool on);
// The hover view of an allow/deny toggle: what a click on it will do.
ControlHint permission_toggle_hint(bool allowed, std::string_view label);

// A row that toggles one option; the caller flips the state and re-renders.
template <class V, class F>
gui::Div switch_row(gui::SharedString id, const char* label, bool on, gui::Context<V>& cx,
                    F handler) {
  using gui::px;
  using gui::rems;
  gui::Div track = row()
                       .w(px(28))
                       .h(px(16))
                       .padding_x(px(2))
                       .rounded_full()
                       .bg(color(on ? palette::kAccent : palette::kSwitchOff))
                       .child(gui::div().size(px(12)).rounded_full().bg(color(palette::kWhite)));
  if (on)
    track.justify_end();
  else
    track.justify_start();
  gui::Div r = button_shell(gui::ElementId(id), cx, std::move(handler))
                   .border_color(gui::transparent_black())
                   .bg(gui::transparent_black())
                   .text_color(color(palette::kInk))
                   .hover([](gui::StyleBuilder& s) { s.bg(color(palette::kPale)); })
                   .w_full()
                   .h(px(28))
                   .padding_x(rems(0.5f))
                   .padding_y(px(0))
                   .flex_row()
                   .items_center()
                   .justify_between()
                   .child(text(label, 12, palette::kInk))
                   .child(std::move(track));
  return hint(std::move(r), switch_hint_text(label, on));
}

}  // namespace workspace::ui
