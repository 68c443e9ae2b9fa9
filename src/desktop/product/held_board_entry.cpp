/*
 * Puts the board button on held-lesson rows and opens the board it asks for. A click carries the
 * lesson id and title to the root, which closes any earlier board window, creates a new view and
 * keeps both the view and its window handle.
 */
#include "desktop/product/held_board_entry.hpp"

#include "desktop/product/widgets.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace product {

namespace ui = workspace::ui;
using gui::rems;

gui::Div held_board_button(const ProductRoot& root, std::string id, std::string lesson_id,
                           std::string title, ProductRoot::Cx& cx) {
  // The closure owns the id and title, since the click comes long after the row was built.
  return gated_text_button(root, gui::ElementId(std::move(id)), "看板书", false, cx,
                           [lesson_id = std::move(lesson_id), title = std::move(title)](
                               ProductRoot& r, gui::Window&, ProductRoot::Cx& c) {
                             r.open_held_board(lesson_id, title, c);
                           });
}

gui::AnyElement with_held_board_button(ProductRoot& root, const model::service::HeldClass& held,
                                       std::optional<gui::AnyElement> play, ProductRoot::Cx& cx) {
  gui::Div controls = ui::row().items_center().gap(rems(0.5f));
  // The lesson id in the element id keeps the buttons of different rows apart.
  controls.child(held_board_button(root, "family-held-board-" + held.lesson_id, held.lesson_id,
                                   held.title, cx));
  if (play)
    controls.child(std::move(*play));
  else
    controls.child(ui::text("无录像", 12, ui::palette::kMuted));
  return gui::into_element(std::move(controls));
}

void ProductRoot::open_held_board(const std::string& lesson_id, const std::string& title, Cx& cx) {
  if (!client || !tenant_id()) return;
  // One held board at a time: another lesson's replaces it.
  if (auto open = std::exchange(held_board_window, std::nullopt)) cx.app().close_window(*open);
  held_board = cx.new_entity<held_board::HeldBoardView>([&](held_board::HeldBoardView::Cx& c) {
    return held_board::HeldBoardView::make(*client, *tenant_id(), lesson_id, title, c);
  });
  // Needs the view made just above. The handle is kept so that the next call can close this
  // window.
  held_board_window = held_board::open_held_board_window(cx.app(), *held_board);
}

}  // namespace product
