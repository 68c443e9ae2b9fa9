/*
 * Builds a card with a muted caption above a large number and its unit.
 */
#include "desktop/product/family_study/count_card.hpp"

#include "desktop/workspace/ui/ui.hpp"

namespace product::family_study {

gui::Div character_count_card(std::string caption, std::int64_t count) {
  namespace ui = workspace::ui;
  using gui::px;
  using gui::rems;
  // flex_grow with a zero minimum width lets several cards share a row and shrink below their text
  // width. The number and the smaller unit sit on one baseline despite their different sizes.
  return ui::card(
      ui::column()
          .flex_grow()
          .min_w(px(0))
          .p(rems(1.25f))
          .gap(px(2))
          .child(ui::text_string(std::move(caption), 12, ui::palette::kMuted))
          .child(ui::row()
                     .items_baseline()
                     .gap(rems(0.25f))
                     .child(ui::text_string(std::to_string(count), 26, ui::palette::kInk)
                                .font_weight(ui::kSemibold))
                     .child(ui::text("字", 13, ui::palette::kInk))));
}

}  // namespace product::family_study
