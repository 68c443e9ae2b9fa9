/*
 * Turns colour and label pairs into finished rows, a swatch beside its text, in the order given;
 * arranging the rows is left to the caller.
 */
#include "desktop/workspace/ui/legend_and_menu.hpp"

namespace workspace::ui {

std::vector<gui::AnyElement> color_legend(const std::array<LegendEntry, 5>& entries) {
  using gui::px;
  std::vector<gui::AnyElement> rows;
  for (const auto& [rgb, label] : entries)
    rows.push_back(gui::into_element(
        row()
            .gap(px(6))
            .child(gui::div().size(px(10)).rounded(px(3)).flex_shrink_0().bg(color(rgb)))
            .child(text(label, 11, palette::kMuted))));
  return rows;
}

}  // namespace workspace::ui
