#pragma once
// The mastery legend of the students page and the entries of the materials library's add menu.
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "desktop/workspace/ui/buttons.hpp"

namespace workspace::ui {

using LegendEntry = std::pair<std::uint32_t, const char*>;  // colour, label

// Five rows, each a 10 x 10 px swatch (3 px corners, never shrinking) and the label in 11 px
// muted text, 6 px apart.
std::vector<gui::AnyElement> color_legend(const std::array<LegendEntry, 5>& entries);

// A row with the given id: an 18 px accent icon and the title over the description; pointing
// hand, pale under the pointer; a click runs handler(view, window, context).
template <class V, class F>
gui::Div menu_entry(gui::ElementId id, std::string_view icon_name, const char* title,
                    const char* description, gui::Context<V>& cx, F handler) {
  using gui::px;
  using gui::rems;
  auto run = detail::activation(cx, std::move(handler));
  return row()
      .id(std::move(id))
      .gap(rems(0.75f))
      .padding_x(rems(0.75f))
      .padding_y(rems(0.5f))
      .rounded(rems(0.375f))
      .cursor_pointer()
      .hover([](gui::StyleBuilder& s) { s.bg(color(palette::kPale)); })
      .on_click([run](const gui::ClickEvent&, gui::Window& w, gui::App& a) { run(w, a); })
      .child(icon(icon_name).size(px(18)).text_color(color(palette::kAccent)))
      .child(column()
                 .items_start()
                 .gap(rems(0.25f))
                 .child(text(title, 13, palette::kInk))
                 .child(text(description, 11, palette::kMuted)));
}

}  // namespace workspace::ui
