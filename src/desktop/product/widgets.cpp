#include "desktop/product/widgets.hpp"

#include "desktop/product/product_root.hpp"

namespace product {

gui::Div labeled_field(const char* label, const gui::Entity<workspace::input::TextInput>& input) {
  namespace ui = workspace::ui;
  return ui::column()
      .gap(gui::rems(0.5f))
      .child(ui::text(label, 12, ui::palette::kMuted))
      .child(input);
}

gui::Div check_updates_button(bool busy, gui::Context<ProductRoot>& cx) {
  namespace ui = workspace::ui;
  gui::Div button = ui::text_button("check-updates", "检查更新", false, cx,
                                    [](ProductRoot& r, gui::Window&, gui::Context<ProductRoot>& c) {
                                      r.check_updates(c);
                                    });
  if (busy) button.opacity(home::kDisabledOpacity).cursor(gui::Cursor::Arrow);
  return ui::row()
      .id("version-row")
      .gap(gui::rems(0.75f))
      .child(ui::text("PeluClass · 佩露中文 0.36.4", 12, ui::palette::kMuted))
      .child(std::move(button));
}

}  // namespace product
