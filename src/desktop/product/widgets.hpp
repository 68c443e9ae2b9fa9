#pragma once
// Small builders that several product screens share: a labelled form field and the home page's
// section header with its action button.
#include "desktop/gui/gui.hpp"
#include "desktop/workspace/input/text_input.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace product {

// The label in 12 px muted text above the input, 0.5 rem apart.
gui::Div labeled_field(const char* label, const gui::Entity<workspace::input::TextInput>& input);

// The product and its version, then "check-updates" ("检查更新"), dimmed and inert while busy;
// a click runs the root's update check.
gui::Div check_updates_button(bool busy, gui::Context<class ProductRoot>& cx);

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
