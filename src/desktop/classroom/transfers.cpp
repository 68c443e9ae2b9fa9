/*
 * Turns a transfer's byte counts into what the board shows: a card laid over the object being
 * filled, and a column with one row per send at the foot. The card feeds the same two counts to
 * the bar and to the text line. Placement and the start delay are worked out apart from the
 * drawing, so the caller asks for both and passes the position in. Nothing here keeps state
 * between draws.
 */
#include "desktop/classroom/transfers.hpp"

#include <algorithm>
#include <cstdio>

#include "desktop/classroom/rows.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace classroom {

namespace ui = workspace::ui;
using gui::px;
using gui::rems;

// The upper cap keeps the fill inside its track when more bytes are counted than the total
// announced.
gui::Div progress_bar(float fraction) {
  // NaN fills nothing.
  const float f = fraction > 0 ? std::min(fraction, 1.0f) : 0.0f;
  return gui::div()
      .w_full()
      .h(px(4))
      .rounded_full()
      .bg(ui::color(0x3A4652))
      .child(gui::div().h_full().w(gui::relative(f)).rounded_full().bg(ui::color(0x86B6DC)));
}

// The tint is the icon's own colour with alpha 0x2E packed into the low byte: 0x86B6DC becomes
// 0x86B6DC2E.
gui::Div icon_badge(std::string_view icon, std::uint32_t rgb) {
  return gui::div()
      .size(px(18))
      .rounded(px(4))
      .flex()
      .items_center()
      .justify_center()
      .flex_shrink_0()
      .bg(gui::rgba((rgb << 8) | 0x2E))
      .child(ui::icon(icon).size(px(12)).text_color(ui::color(rgb)));
}

// With x 100, width 200, zoom 2 and pan 10 the centre falls at 410, so the card starts at 290.
gui::Point transfer_card_position(const scene::Rect& frame, float zoom, scene::Vec2 pan) {
  const float cx = frame.position.x * zoom + pan.x + frame.size.x * zoom / 2;
  const float cy = frame.position.y * zoom + pan.y + frame.size.y * zoom / 2;
  return {std::max(cx - kTransferCardWidth / 2, 8.0f), std::max(cy - 38, 8.0f)};
}

std::string transfer_card_line(std::uint64_t done, std::uint64_t total) {
  // A zero total is caught before the division. Rounding is to whole percent, so 996 of 1000 bytes
  // already reads 100%.
  const double percent =
      total == 0 ? 0.0 : static_cast<double>(done) / static_cast<double>(total) * 100.0;
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", percent);
  return std::string(text) + "% · " + size_text(done) + " / " + size_text(total);
}

bool transfer_card_due(gui::TimePoint started, gui::TimePoint now) {
  return now - started >= kTransferCardDelay;
}

gui::Div transfer_card(const CurrentTransfer& transfer, std::string_view label, bool teacher,
                       gui::Point at) {
  const float fraction = transfer.total == 0
                             ? 0.0f
                             : static_cast<float>(static_cast<double>(transfer.done) /
                                                  static_cast<double>(transfer.total));
  return ui::column()
      .id("transfer-card")
      .absolute()
      .left(px(at.x))
      .top(px(at.y))
      .w(px(kTransferCardWidth))
      .p(rems(0.75f))
      .gap(rems(0.5f))
      .rounded(rems(0.5f))
      .bg(gui::rgba(0x1B2633F0))
      .child(
          ui::text_string(std::string(teacher ? "正在载入" : "正在接收") + " " + std::string(label),
                          12, 0xE6EEF6)
              .min_w(px(0))
              .truncate())
      .child(progress_bar(fraction))
      .child(ui::text_string(transfer_card_line(transfer.done, transfer.total), 11, 0xA7BAC8));
}

// A 400 px board puts the list at 50; a 300 px one would give 0, so 8 is used.
gui::Div transfer_list(const std::vector<SendEntry>& sends, float board_width,
                       gui::Context<ClassroomView>& cx) {
  gui::Div list = ui::column()
                      .id("transfer-list")
                      .absolute()
                      .left(px(std::max((board_width - kTransferListWidth) / 2, 8.0f)))
                      .bottom(rems(0.75f))
                      .w(px(kTransferListWidth))
                      .gap(px(6))
                      .items_stretch();
  for (const SendEntry& e : sends) list.child(send_status_card(e, cx));
  return list;
}

}  // namespace classroom
