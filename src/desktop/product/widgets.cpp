#include "desktop/product/widgets.hpp"

namespace product {

gui::Div labeled_field(const char* label, const gui::Entity<workspace::input::TextInput>& input) {
  namespace ui = workspace::ui;
  return ui::column()
      .gap(gui::rems(0.5f))
      .child(ui::text(label, 12, ui::palette::kMuted))
      .child(input);
}

}  // namespace product
