/*
 * Builds the parts of a count card as element trees and keeps no state: stat_card makes the frame
 * with its heading, stat_value the line of figures to be added below it.
 */
#include "desktop/product/students/count_cards.hpp"

#include "desktop/workspace/ui/ui.hpp"

namespace product::students {

namespace ui = workspace::ui;
using gui::px;
using gui::rems;

// The zero basis with growth lets cards side by side share the width evenly, whatever their
// captions; the zero minimum width lets them become narrower than their content.
gui::Div stat_card(std::string_view icon_name, std::string caption) {
  return ui::card(
      ui::column()
          .flex_grow()
          .flex_shrink()
          .flex_basis(gui::relative(0))
          .min_w(px(0))
          .p(rems(1.25f))
          .child(ui::row()
                     .gap(px(6))
                     .child(ui::icon(icon_name).size(px(16)).text_color(
                         ui::color(ui::palette::kMuted)))
                     .child(ui::text_string(std::move(caption), 12, ui::palette::kMuted))));
}

gui::Div stat_value(std::string count, std::string unit) {
  return ui::row()
      .mt(rems(0.75f))
      .items_baseline()
      .gap(rems(0.25f))
      .child(ui::text_string(std::move(count), 28, ui::palette::kInk).font_weight(ui::kSemibold))
      .child(ui::text_string(std::move(unit), 13, ui::palette::kInk));
}

}  // namespace product::students
