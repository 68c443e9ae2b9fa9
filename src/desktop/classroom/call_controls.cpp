/*
 * Builds the header's call controls and the device menus from a `CallSwitches` snapshot, so
 * drawing the buttons needs no look into the session. Clicks go the other way: a handler receives
 * the live view, updates its media session or its popover, and notifies the view so that the next
 * render makes a new snapshot. The hint functions and `lit_dots` turn that state into texts and
 * lit dots. `device_menu` differs in asking the view itself for the device rows while it is being
 * built.
 */
#include "desktop/classroom/call_controls.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "desktop/classroom/classroom_view.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace classroom {

namespace ui = workspace::ui;
using call_session::DeviceKind;
using call_session::MediaSession;
using gui::px;
using gui::rems;
using media_diagnostics::CameraHealth;

std::string_view mic_hint(bool on, bool allowed) {
  // A withheld permission is tested first, so its text wins whether the microphone is on or off;
  // the camera hint follows the same order.
  if (!allowed) return "老师已关闭你的麦克风";
  return on ? "静音" : "麦克风已关闭，点击开启";
}
std::string_view camera_hint(bool on, bool allowed) {
  if (!allowed) return "老师已关闭你的摄像头";
  return on ? "关闭摄像头" : "摄像头已关闭，点击开启";
}
std::string_view share_hint(bool sharing, bool remote_sharing) {
  if (sharing) return "结束共享";
  return remote_sharing ? "对方正在共享屏幕" : "共享屏幕";
}
std::uint32_t lit_dots(std::uint64_t level) {
  std::uint32_t lit = 0;
  // Dot i lights once the level is above 20 × i: level 0 lights none, 1 lights one, 40 lights two
  // and 41 lights three. From 81 up all five are lit.
  for (std::uint64_t i = 0; i < 5; ++i)
    if (20 * i < std::min<std::uint64_t>(level, 100)) ++lit;
  return lit;
}

namespace {

constexpr std::uint32_t kWarning = 0xE5958D;

// A dark switch whose icon turns the warning colour while off.
template <class F>
gui::Div switch_button(const char* id, const char* icon, std::string_view hint_text, bool on,
                       CallCx& cx, F handler) {
  return ui::tinted_icon_button(id, icon, gui::SharedString(std::string(hint_text)), false,
                                on ? ui::palette::kDarkIcon : kWarning, ui::palette::kDarkIconHover,
                                cx, std::move(handler));
}

gui::Div menu_toggle(const char* id, ClassroomPopover which, bool open, CallCx& cx) {
  // Pressing the arrow of a menu that is already open closes it, because `toggle_popover` compares
  // `which` with the popover in force at the click.
  return ui::toggle_button(
             id, "⌄", open, cx,
             [which](ClassroomView& v, gui::Window&, CallCx& vcx) { v.toggle_popover(which, vcx); })
      .w(px(22))
      .padding_x(px(0));
}

}  // namespace

gui::Div call_group(const CallSwitches& s, CallCx& cx) {
  gui::Div group = ui::row().id("call-group").items_center().gap(px(6));
  // A click the session cannot carry out changes nothing: it refuses switching on without
  // permission or outside the room.
  group.child(switch_button("mic", s.mic_on ? "mic" : "mic-off",
                            mic_hint(s.mic_on, s.audio_allowed), s.mic_on, cx,
                            [on = s.mic_on](ClassroomView& v, gui::Window&, CallCx& vcx) {
                              // The handler asks for the opposite of the state this button was
                              // drawn with, not of the session's state at the click. If the
                              // microphone changed in between, the click still does what the
                              // button showed.
                              vcx.update(v.media, [on](MediaSession& m, MediaSession::Cx& mcx) {
                                m.set_microphone_on(!on, mcx);
                              });
                              vcx.notify();
                            })
                  .opacity(s.audio_allowed ? 1.0f : 0.45f));
  // Always in its place, dark while the microphone is off, so that the bar never shifts.
  {
    gui::Div meter = ui::row().id("mic-level").items_center().gap(px(2));
    // Dots stay dark outside phase 2 whatever level the snapshot carries, so a caller need not
    // clear the level itself.
    const std::uint32_t lit = s.mic_on && s.phase == 2 ? lit_dots(s.mic_level) : 0;
    for (std::uint32_t i = 0; i < 5; ++i)
      meter.child(
          gui::div().size(px(3)).rounded(px(1)).bg(ui::color(i < lit ? 0x86B6DC : 0x41494B)));
    group.child(std::move(meter));
  }
  group.child(menu_toggle("microphone-devices", ClassroomPopover::MicrophoneDevices,
                          s.popover == ClassroomPopover::MicrophoneDevices, cx));
  group.child(switch_button("camera", s.camera_on ? "camera" : "camera-off",
                            camera_hint(s.camera_on, s.video_allowed), s.camera_on, cx,
                            [on = s.camera_on](ClassroomView& v, gui::Window&, CallCx& vcx) {
                              vcx.update(v.media, [on](MediaSession& m, MediaSession::Cx& mcx) {
                                m.set_camera_on(!on, mcx);
                              });
                              vcx.notify();
                            })
                  .opacity(s.video_allowed ? 1.0f : 0.45f));
  group.child(menu_toggle("camera-devices", ClassroomPopover::CameraDevices,
                          s.popover == ClassroomPopover::CameraDevices, cx));
  // While someone else shares, the button is dimmed but still takes clicks; `press_share_screen`
  // then starts nothing. The user's own share keeps it at full opacity, since that click ends the
  // share.
  if (s.share_allowed)
    group.child(ui::icon_label_button(
                    "share-screen", "screen",
                    gui::SharedString(std::string(share_hint(s.sharing, s.remote_sharing))),
                    s.sharing, true, cx,
                    [](ClassroomView& v, gui::Window&, CallCx& vcx) { v.press_share_screen(vcx); })
                    .opacity(s.remote_sharing && !s.sharing ? 0.45f : 1.0f));
  group.child(ui::vertical_divider(true));
  return group;
}

std::optional<gui::Div> retry_camera_button(const CallSwitches& s, CallCx& cx) {
  // The comparison leans on the order of the enum: `Missing` and the values after it count as
  // failures worth a retry. A health value added to the enum has to go on the right side of
  // `Missing`.
  if (s.phase != 2 || !s.video_allowed || s.camera_health < CameraHealth::Missing)
    return std::nullopt;
  return ui::toggle_button(
      "retry-camera", "重试摄像头", false, cx, [](ClassroomView& v, gui::Window&, CallCx& vcx) {
        vcx.update(v.media, [](MediaSession& m, MediaSession::Cx& mcx) { m.restart_camera(mcx); });
        vcx.notify();
      });
}

gui::Div video_strip_toggle(bool showing_placed, CallCx& cx) {
  return ui::toggle_button("toggle-video-strip",
                           showing_placed ? "收起已放入的画面 ▴" : "展开视频区 ▾", false, cx,
                           [](ClassroomView& v, gui::Window&, CallCx& vcx) {
                             // The render reads this flag when it picks the column's feeds, so the
                             // list changes with the redraw that the notify below asks for.
                             v.show_placed_videos = !v.show_placed_videos;
                             vcx.notify();
                           });
}

gui::Div device_menu(ClassroomPopover which, const gui::App& app, const ClassroomView& view,
                     CallCx& cx) {
  const bool camera = which == ClassroomPopover::CameraDevices;
  static constexpr std::array<DeviceKind, 1> kCamera{DeviceKind::Camera};
  static constexpr std::array<DeviceKind, 2> kSound{DeviceKind::Microphone, DeviceKind::Speaker};
  // One group comes back for each kind asked for: one for the camera menu, two for the sound menu.
  const std::vector<DeviceGroup> groups =
      camera ? view.device_selector_rows(kCamera, app) : view.device_selector_rows(kSound, app);
  gui::Div menu =
      ui::column()
          .id(camera ? "camera-menu" : "microphone-menu")
          .occlude()
          .absolute()
          .top(px(44))
          .right(px(16))
          .w(px(280))
          .p(px(10))
          .gap(px(6))
          .items_stretch()
          .rounded(px(10))
          .bg(ui::color(0x30383E))
          .child(
              ui::row()
                  .items_center()
                  .justify_between()
                  .child(ui::text(camera ? "选择摄像头" : "选择麦克风和扬声器", 13, 0xE6EEF6)
                             .font_weight(ui::kSemibold))
                  .child(ui::icon_label_button("close-camera-menu", "close", "关闭", false, true,
                                               cx, [](ClassroomView& v, gui::Window&, CallCx& vcx) {
                                                 v.popover = ClassroomPopover::None;
                                                 vcx.notify();
                                               })));
  // Titles are drawn when there is more than one group, so the microphone and speaker lists can be
  // told apart while the camera list goes without.
  for (const DeviceGroup& g : groups) menu.child(device_group(g, groups.size() > 1, cx));
  menu.child(ui::text("切换设备不会改变当前静音状态", 11, 0x98A9B9).id("device-menu-note"));
  return menu;
}

}  // namespace classroom
