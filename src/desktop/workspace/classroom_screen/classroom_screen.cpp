/*
 * Builds the parts of the screen-sharing views that do not depend on the caller's view type. The
 * header's templates call the detail functions and the two picker size functions, then add the
 * click handlers and buttons. remote_share_view is complete by itself and holds no state: it shows
 * whatever frame and name it is given.
 */
#include "desktop/workspace/classroom_screen/classroom_screen.hpp"

#include "desktop/workspace/ui/fitted_image.hpp"

namespace workspace::classroom_screen {

using gui::px;
using gui::rems;

// Leaves 24 px on each side between the limits: a board of 600 gives 552, one of 1000 stops at
// 696, and one of 200 gets 240, wider than the board itself.
float picker_width(float board_width) {
  return std::clamp(board_width - 48.0f, 240.0f, 696.0f);
}

// The floor of 200 takes over once the board is lower than 248.
float picker_max_height(float board_height) {
  return std::max(board_height - 48.0f, 200.0f);
}

// Only a missing name falls back to 对方; an empty string is used as it is.
std::string sharer_caption(const std::optional<std::string>& sharer_name) {
  return (sharer_name ? *sharer_name : std::string("对方")) + "正在共享屏幕";
}

gui::Div remote_share_view(const gui::Image& frame, const std::optional<std::string>& sharer_name) {
  // Takes the height left under the 28 px caption. The zero minimum height lets it shrink below
  // its content's size, so a large picture does not push the layout out.
  gui::Div panel = gui::div()
                       .flex_1()
                       .min_h(px(0))
                       .w_full()
                       .bg(ui::color(0x1B1F22))
                       .flex()
                       .items_center()
                       .justify_center();
  if (frame) {
    panel.child(ui::fitted_image(frame));
  } else {
    panel.child(ui::column()
                    .items_center()
                    .gap(rems(0.5f))
                    .child(ui::icon("screen").size(px(28)).text_color(ui::color(0x98A9B9)))
                    .child(ui::text("正在接收共享画面…", 12, 0xC5D4E3)));
  }
  return ui::column()
      .id("remote-share")
      .size_full()
      .child(ui::row()
                 .id("remote-share-caption")
                 .justify_center()  // clear of the camera tiles along the left
                 .gap(rems(0.375f))
                 .padding_x(rems(0.75f))
                 .h(px(28))
                 .bg(ui::color(0x24292E))
                 .child(ui::icon("screen").size(px(14)).text_color(ui::color(0xC5D4E3)))
                 .child(ui::text_string(sharer_caption(sharer_name), 12, 0xE6EEF6)
                            .min_w(px(0))
                            .truncate()))
      .child(std::move(panel));
}

namespace detail {

// The 200 px width matches the tile in source_tile, and 113 is 200 × 9 / 16 rounded up, close to a
// 16:9 picture.
gui::Div thumbnail_area(const gui::Image& thumbnail) {
  return ui::dark_picture_box(
      "screen-thumbnail", 200, 113, thumbnail,
      ui::column().child(ui::icon("screen").size(px(24)).text_color(ui::color(0x7F90A1))));
}

// The zero minimum width lets a long window title shrink and be cut off inside the tile.
gui::Div tile_name(std::string name) {
  return ui::text_string(std::move(name), 12, ui::palette::kInk)
      .w_full()
      .min_w(px(0))
      .pb(px(4))
      .truncate();
}

gui::Div section_column(const char* title) {
  return ui::column()
      .flex_shrink_0()
      .gap(rems(0.5f))
      .child(ui::text(title, 12, ui::palette::kMuted));
}

// Returns the card without its button; own_share_card appends that last, below the closing note.
// An empty screen_name leaves out the name line.
gui::Div own_card_body(std::string_view screen_name) {
  gui::Div card =
      ui::column()
          .id("own-share")
          .items_center()
          .gap(rems(0.75f))
          .p(rems(1.5f))
          .rounded(rems(0.5f))
          .bg(ui::color(0xFFFFFF))
          .border(1)
          .border_color(ui::color(ui::palette::kLine))
          .child(gui::div()
                     .w(px(64))
                     .h(px(64))
                     .rounded(rems(0.75f))
                     .bg(ui::color(0x26374B))
                     .flex()
                     .items_center()
                     .justify_center()
                     .child(ui::icon("screen").size(px(36)).text_color(ui::color(0xF2F7FC))))
          .child(ui::text("你正在共享屏幕", 16, ui::palette::kInk).font_weight(ui::kSemibold));
  if (!screen_name.empty()) {
    card.child(ui::text_string("「" + std::string(screen_name) + "」", 13, ui::palette::kInk)
                   .max_w(px(480))
                   .truncate());
  }
  return std::move(card).child(ui::text(
      "对方看到的是你共享的内容，佩露中文的窗口不会出现在共享画面里。", 12, ui::palette::kMuted));
}

// Title and body refuse to shrink, so content taller than max_height overflows and scrolls instead
// of being squashed. The title scrolls along with the body, since both sit in the same scrolling
// column.
gui::Div dialog_body(gui::Div title_row, gui::Div body, float width, float max_height) {
  return ui::column()
      .id("screen-picker-dialog")
      .w(px(width))
      .max_h(px(max_height))
      .overflow_y_scroll()
      .p(rems(1.25f))
      .gap(rems(1))
      .rounded(rems(0.5f))
      .bg(ui::color(0xFFFFFF))
      .child(std::move(title_row).flex_shrink_0())
      .child(std::move(body).flex_shrink_0());
}

}  // namespace detail

}  // namespace workspace::classroom_screen
