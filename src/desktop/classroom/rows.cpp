/*
 * Formats and draws rows for three panels: file sending, device choice and recording quality. The
 * size and progress helpers turn byte counts into the text and bar of send_status_card, while
 * device_group and recording_quality_option build their entries from the values passed in. Clicks
 * go back to ClassroomView through handlers that own copies of the ids they need, since the
 * entries may be gone by then.
 */
#include "desktop/classroom/rows.hpp"

#include <cstdio>

#include "desktop/classroom/classroom_view.hpp"
#include "desktop/classroom/transfers.hpp"
#include "desktop/workspace/room/device_choice_row.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace classroom {

namespace ui = workspace::ui;
using call_session::DeviceKind;
using gui::px;
using gui::rems;

std::string size_text(std::uint64_t bytes) {
  // The unit is chosen from the raw byte count, before rounding: 1 byte gives "1 KB", 1,048,575
  // bytes give "1024 KB", and 1,572,864 bytes give "1.5 MB".
  if (bytes < 1'048'576) return std::to_string((bytes + 1023) / 1024) + " KB";
  char text[48];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1'048'576.0);
  return text;
}

float send_fraction(std::uint64_t sent, std::uint64_t total) {
  // Must come before the next test, which would otherwise report 0 of 0 as complete; it also keeps
  // the division from a zero divisor.
  if (total == 0) return 0;
  if (sent >= total) return 1;
  return static_cast<float>(static_cast<double>(sent) / static_cast<double>(total));
}

std::string send_progress_line(const SendEntry& e) {
  // An unknown or empty total also ends here, so the stage text stands in for a percentage that
  // can't be computed.
  if (e.total == 0 || e.sent >= e.total) return e.stage;
  const double percent = static_cast<double>(e.sent) / static_cast<double>(e.total) * 100.0;
  char text[32];
  // For 524,288 of 2,097,152 bytes the line reads "已上传 25% · 512 KB / 2.0 MB". Rounding to whole
  // percents can show 100% while a few bytes remain, as with 999 of 1000.
  std::snprintf(text, sizeof text, "%.0f", percent);
  return "已上传 " + std::string(text) + "% · " + size_text(e.sent) + " / " + size_text(e.total);
}

gui::Div send_status_card(const SendEntry& entry, ViewCx& cx) {
  const bool failed = entry.failure.has_value();
  gui::Div first =
      ui::row()
          .gap(rems(0.5f))
          .child(ui::text_string(std::string(failed ? "发送失败" : "正在发送") + " " + entry.name,
                                 12, 0xE6EEF6)
                     .flex_1()
                     .min_w(px(0))
                     .truncate());
  // Only a failed card can be dismissed. It shows the failure text in place of the bar and the
  // progress line, even if some bytes were sent.
  if (failed) {
    const std::string id = entry.id;
    first.child(ui::toggle_button(
        gui::ElementId("dismiss-send-" + id), "关闭", false, cx,
        [id](ClassroomView& v, gui::Window&, ViewCx& vcx) { v.dismiss_send(id, vcx); }));
  }
  gui::Div card = ui::column()
                      .p(rems(0.75f))
                      .gap(rems(0.5f))
                      .rounded(rems(0.5f))
                      .bg(gui::rgba(0x1B2633F0))
                      .shadow({{{0, 10}, 15, -3, gui::rgba(0x0000001A)},
                               {{0, 4}, 6, -4, gui::rgba(0x0000001A)}})
                      .child(std::move(first));
  if (failed) return std::move(card).child(ui::text_string(*entry.failure, 11, 0xE0ABA6));
  return std::move(card)
      .child(progress_bar(send_fraction(entry.sent, entry.total)))
      .child(ui::text_string(send_progress_line(entry), 11, 0xA7BAC8));
}

const char* device_kind_name(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::Camera:
      return "摄像头";
    case DeviceKind::Microphone:
      return "麦克风";
    case DeviceKind::Speaker:
      return "扬声器";
  }
  // Reached only by a value outside the enum. With no default case, compilers that check switches
  // can warn when a kind is added.
  return "";
}

namespace {
// Maps by name between two separate enums, so neither depends on the other's numeric order.
workspace::ui::DeviceKind row_kind(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::Camera:
      return workspace::ui::DeviceKind::camera;
    case DeviceKind::Microphone:
      return workspace::ui::DeviceKind::microphone;
    case DeviceKind::Speaker:
      return workspace::ui::DeviceKind::speaker;
  }
  return workspace::ui::DeviceKind::camera;
}
}  // namespace

gui::Div device_group(const DeviceGroup& group, bool headings, ViewCx& cx) {
  const std::string name = device_kind_name(group.kind);
  gui::Div column = ui::column().gap(rems(0.25f)).items_stretch();
  if (headings) column.child(ui::text_string(name, 11, 0x98A9B9).mt(rems(0.25f)));
  // Independent of the list below: a missing selection can be reported while other devices are
  // offered, or together with the line for an empty group.
  if (group.selection_missing)
    column.child(ui::text_string("所选" + name + "未连接", 11, 0xAD6547));
  // Only the list scrolls past 180 pixels; the heading and the warnings sit outside it and stay in
  // view.
  gui::Div list = ui::column()
                      .id(workspace::room::device_list_id(row_kind(group.kind)))
                      .items_stretch()
                      .gap(rems(0.25f))
                      .max_h(px(180))
                      .overflow_y_scroll();
  for (std::size_t i = 0; i < group.devices.size(); ++i) {
    const call_session::MediaDevice& device = group.devices[i];
    const DeviceKind kind = group.kind;
    const std::string device_id = device.id;
    list.child(workspace::room::device_choice_row(
        device.name, device.selected, row_kind(kind), i, workspace::room::DeviceRowSize::compact,
        cx, [kind, device_id](ClassroomView& v, gui::Window&, ViewCx& vcx) {
          v.select_device(kind, device_id, vcx);
        }));
  }
  column.child(std::move(list));
  if (group.devices.empty())
    column.child(ui::text_string("未检测到" + name + "，请检查连接和系统权限", 11, 0x98A9B9));
  return column;
}

std::string quality_option_text(const QualityOption& option, std::uint32_t in_use) {
  // Two spaces take the place of the check mark when the option isn't in use. The marks are
  // independent, so the quality in use can also be labelled as not fitting.
  return std::string(option.lines == in_use ? "✓" : "  ") + " " + option.label +
         (option.fits ? "" : "（窗口不够大）");
}

gui::Div recording_quality_option(const QualityOption& option, std::uint32_t in_use, ViewCx& cx) {
  const std::uint32_t lines = option.lines;
  const bool fits = option.fits;
  gui::Div entry =
      ui::toggle_button(gui::ElementId("recording-size", lines), "", lines == in_use, cx,
                        [lines, fits](ClassroomView& v, gui::Window&, ViewCx& vcx) {
                          if (fits) v.choose_recording_quality(lines, vcx);
                        })
          .w_full()
          .h(px(30))
          .padding_x(rems(0.5f))
          .padding_y(px(0))
          .flex_row()
          .items_center()
          .justify_start()
          .child(ui::text_string(quality_option_text(option, in_use), 12, 0xC5D4E3));
  if (!fits) entry.opacity(0.45f);
  return entry;
}

}  // namespace classroom
