/*
 * Builds a row that opens with an empty growing spacer, which pushes the two given controls right.
 */
#include "desktop/product/library/actions_row.hpp"

#include "desktop/workspace/ui/ui.hpp"

namespace product::library {

gui::Div actions_row(gui::AnyElement first, gui::AnyElement second) {
  return workspace::ui::row()
      .gap(gui::rems(0.5f))
      .child(gui::div().flex_1())
      .child(std::move(first))
      .child(std::move(second));
}

}  // namespace product::library
