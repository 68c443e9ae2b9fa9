/*
 * Composes the side panel's status row from fixed-size parts beside a text column that takes the
 * remaining width. The strings are taken by value and moved into their elements, and nothing is
 * kept between calls.
 */
#include "desktop/room/status_line.hpp"

#include "desktop/workspace/ui/ui.hpp"

namespace room {

namespace ui = workspace::ui;

gui::Div status_line(std::string_view icon_name, std::string title, std::string detail,
                     LineState state, std::string state_text) {
  using gui::px;
  using gui::rems;
  // The colour follows the state alone; anything but Problem or Good gets the neutral dot.
  const std::uint32_t dot = state == LineState::Problem ? ui::palette::kStateProblem
                            : state == LineState::Good  ? ui::palette::kStateGood
                                                        : ui::palette::kStateNone;
  // The text column starts from a zero basis and may shrink below its content, so a long detail is
  // cut at the row's width. Without the zero minimum widths the full text would hold the column
  // open.
  return ui::row()
      .items_start()
      .gap(rems(0.75f))
      .child(
          ui::icon(icon_name).size(px(16)).mt(px(1)).text_color(ui::color(ui::palette::kDarkIcon)))
      .child(ui::column()
                 .flex_grow()
                 .flex_basis(gui::relative(0))
                 .min_w(px(0))
                 .gap(px(2))
                 .child(ui::row()
                            .gap(rems(0.5f))
                            // The title keeps its line; the detail gives way.
                            .child(ui::text_string(std::move(title), 12, ui::palette::kDarkTitle)
                                       .flex_shrink_0()
                                       .whitespace_nowrap())
                            .child(ui::text_string(std::move(detail), 11, ui::palette::kDarkDetail)
                                       .min_w(px(0))
                                       .truncate()))
                 .child(ui::row()
                            .gap(rems(0.5f))
                            .child(gui::div().size(px(7)).rounded_full().flex_shrink_0().bg(
                                ui::color(dot)))
                            .child(ui::text_string(std::move(state_text), 11,
                                                   ui::palette::kDarkText))));
}

}  // namespace room
