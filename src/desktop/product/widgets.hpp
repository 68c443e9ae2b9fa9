#pragma once
// Small builders that several product screens share: a labelled form field and the home page's
// section header with its action button.
#include <string>

#include "desktop/gui/gui.hpp"
#include "desktop/workspace/input/text_input.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace product {

// The label in 12 px muted text above the input, 0.5 rem apart.
gui::Div labeled_field(const char* label, const gui::Entity<workspace::input::TextInput>& input);

// The product and its version, then "check-updates" ("检查更新"), dimmed and inert while busy;
// a click runs the root's update check.
gui::Div check_updates_button(bool busy, gui::Context<class ProductRoot>& cx);

// The home page's pale pill: 28 px high, the label in 12 px dark accent; dimmed and inert while
// busy.
template <class V, class F>
gui::Div pale_pill_button(bool busy, gui::ElementId id, const char* label, gui::Context<V>& cx,
                          F handler) {
  namespace ui = workspace::ui;
  using gui::px;
  gui::Div b = ui::text_button(std::move(id), "", false, cx,
                               [busy, handler = std::move(handler)](V& v, gui::Window& w,
                                                                    gui::Context<V>& c) mutable {
                                 if (!busy) handler(v, w, c);
                               })
                   .h(px(28))
                   .padding_x(px(10))
                   .padding_y(px(0))
                   .flex_row()
                   .items_center()
                   .bg(ui::color(ui::palette::kPale))
                   .hover([](gui::StyleBuilder& s) { s.bg(ui::color(ui::palette::kPaleDark)); })
                   .child(ui::text(label, 12, ui::palette::kAccentDark).whitespace_nowrap());
  if (busy) b.opacity(0.45f).cursor(gui::Cursor::Arrow);
  return b;
}

// The schedule page's choice chip: 32 px high, at least 40 px wide; filled accent when
// selected; dimmed and inert while busy.
template <class V, class F>
gui::Div choice_chip(bool busy, gui::ElementId id, std::string label, bool selected,
                     gui::Context<V>& cx, F handler) {
  namespace ui = workspace::ui;
  using gui::px;
  using gui::rems;
  gui::Div b = ui::text_button(std::move(id), "", false, cx,
                               [busy, handler = std::move(handler)](V& v, gui::Window& w,
                                                                    gui::Context<V>& c) mutable {
                                 if (!busy) handler(v, w, c);
                               })
                   .h(px(32))
                   .min_w(px(40))
                   .padding_x(rems(0.5f))
                   .padding_y(px(0))
                   .flex_row()
                   .items_center()
                   .justify_center()
                   .border_color(ui::color(selected ? ui::palette::kAccent : ui::palette::kLine))
                   .bg(selected ? ui::color(ui::palette::kAccent) : gui::transparent_black())
                   .hover([](gui::StyleBuilder& s) { s.bg(ui::color(ui::palette::kPale)); })
                   .child(ui::text_string(std::move(label), 13,
                                          selected ? ui::palette::kWhite : ui::palette::kInk));
  if (busy) b.opacity(0.45f).cursor(gui::Cursor::Arrow);
  return b;
}

namespace home {

inline constexpr float kDisabledOpacity = 0.45f;

// The section header with `title` and a plain accent button "home-{label}" at its end, drawn at
// 45 % opacity while `disabled`.
template <class V, class F>
gui::Div action_button(bool disabled, gui::Context<V>& listener, const char* title,
                       const char* label, F on_click) {
  namespace ui = workspace::ui;
  gui::Div button = ui::button_shell(std::string("home-") + label, listener, std::move(on_click))
                        .border_color(gui::transparent_black())
                        .text_color(ui::color(ui::palette::kAccent))
                        .child(label);
  if (disabled) button.opacity(kDisabledOpacity);
  return ui::section_header(title).child(std::move(button));
}

}  // namespace home

}  // namespace product
