/*
 * Draws a status pill, taking its two colours from a table indexed by the tone's value.
 */
#include "desktop/product/tone_pill.hpp"

#include "desktop/workspace/ui/ui.hpp"

namespace product {

namespace ui = workspace::ui;

gui::Div tone_pill(Tone tone) {
  struct Colours {
    std::uint32_t text, background;
  };
  // Rows follow the enumerators' order; the mask below keeps the index within 0 to 3.
  static constexpr Colours kTones[] = {
      {0x3E5E81, 0xEAF2F9}, {0x21794A, 0xE6F4EC}, {0xA63C3C, 0xFBECEA}, {0x5D6B7C, 0xEEF2F6}};
  const Colours c = kTones[static_cast<std::uint8_t>(tone) & 3];
  return ui::row()
      .h(gui::px(22))
      .padding_x(gui::rems(0.5f))
      .gap(gui::rems(0.25f))
      .rounded_full()
      .flex_shrink_0()
      .bg(ui::color(c.background))
      .text_size(12)
      .text_color(ui::color(c.text));
}

}  // namespace product
