/*
 * Builds the button that leads from a homework entry to its study page, in one of two looks.
 * Whether the work was handed in decides the element id, the padding, the colours and the label
 * size together, while the caller supplies the label text. A press goes back through the root.
 */
#include "desktop/product/family_homework_buttons.hpp"

#include "desktop/product/product_root.hpp"
#include "desktop/product/widgets.hpp"

namespace product::family_study {

namespace ui = workspace::ui;
using gui::px;

gui::Div homework_page_button(const ProductRoot& root, bool handed_in, std::string label,
                              std::string homework_id, gui::Context<ProductRoot>& cx) {
  // The homework id is moved into the handler, so the handler owns it and does not depend on the
  // homework list still existing when the press comes. The root is used here only for its busy
  // flag; the press receives its own reference.
  gui::Div button =
      busy_aware_button(root.busy, handed_in ? "family-homework-see" : "family-homework-open", cx,
                        [id = std::move(homework_id)](ProductRoot& r, gui::Window&,
                                                      gui::Context<ProductRoot>& c) {
                          r.open_homework_page(id, c);
                          c.notify();
                        })
          .flex_row()
          .items_center()
          .justify_center()
          .padding_y(px(8))
          .padding_x(px(handed_in ? 16 : 20));
  const auto fill = handed_in ? ui::palette::kWhite : ui::palette::kAccent;
  button.bg(ui::color(fill))
      .border_color(ui::color(handed_in ? ui::palette::kLine : ui::palette::kAccent))
      .child(ui::text_string(std::move(label), handed_in ? 13 : 14,
                             handed_in ? ui::palette::kInk : ui::palette::kWhite));
  return button;
}

}  // namespace product::family_study
