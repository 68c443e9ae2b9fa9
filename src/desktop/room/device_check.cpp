/*
 * Draws the card for checking camera, microphone, speaker and network before class, and works out
 * what each row says. On each render device_check_facts condenses the view and the media session
 * into one plain struct, and the status functions turn that into a tone and a sentence without
 * touching either source again. The buttons act on the media session or on view fields such as
 * device_picker and device_check_pending, then notify so that the card is drawn from new facts.
 * The order of tests in each status function decides which problem is reported when several apply.
 */
#include "desktop/room/device_check.hpp"

#include <algorithm>

#include "desktop/call_session/status_keys.hpp"
#include "desktop/room/page.hpp"
#include "desktop/room/room_view.hpp"
#include "desktop/workspace/room/device_choice_row.hpp"
#include "desktop/workspace/ui/fitted_image.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace room {

namespace {

namespace ui = workspace::ui;
using call_session::DeviceKind;
using call_session::MediaSession;
using gui::px;
using gui::rems;
using Cx = gui::Context<RoomView>;

// The phase counted as being in a call; device_check_facts also requires the call to be this
// room's.
constexpr std::uint64_t kInRoom = 2;
// Both limits are exclusive: 399 ms with 14% loss is good, while 400 ms or 15% is not.
constexpr std::uint64_t kGoodRttBelow = 400;
constexpr std::uint64_t kGoodLossBelow = 15;

constexpr const char* kHint = "进入课堂后仍可在视频区切换摄像头、麦克风和扬声器。";

// Converts by number, so both enums must give each device kind the same value; reordering one of
// them would show the wrong list.
ui::DeviceKind list_kind(DeviceKind kind) {
  return static_cast<ui::DeviceKind>(static_cast<int>(kind));
}

// 0 is the reddish colour for a problem, 1 the green for working, and anything else the grey for
// waiting or unknown.
std::uint32_t tone_colour(std::uint8_t tone) {
  switch (tone) {
    case 0:
      return 0xE0ABA6;
    case 1:
      return 0x8FD0A8;
    default:
      return 0x6B7884;
  }
}

gui::Div check_row(const char* icon, const char* label, const char* detail,
                   const CheckStatus& status) {
  gui::Div heading =
      ui::row().gap(rems(0.5f)).min_w(px(0)).child(ui::text(label, 12, 0xE6EEF6).flex_shrink_0());
  // The detail is optional, and a null pointer leaves it out. It takes the remaining width and is
  // cut short, while the label keeps its full size.
  if (detail != nullptr)
    heading.child(ui::text(detail, 11, 0x8FA0B1).flex_1().min_w(px(0)).truncate());
  return ui::row()
      .items_start()
      .gap(rems(0.5f))
      .min_w(px(0))
      .child(ui::icon(icon).size(px(16)).text_color(ui::color(0xAFBFD0)).mt(px(1)))
      .child(ui::column()
                 .flex_1()
                 .min_w(px(0))
                 .gap(px(2))
                 .child(std::move(heading))
                 .child(ui::row()
                            .gap(rems(0.375f))
                            .child(gui::div().w(px(7)).h(px(7)).rounded_full().flex_shrink_0().bg(
                                ui::color(tone_colour(status.tone))))
                            .child(ui::text_string(status.text, 11, 0xC5D4E3).min_w(px(0)))));
}

std::vector<gui::BoxShadow> card_shadow() {
  return {{{0, 10}, 15, -3, gui::rgba(0x00000040)}, {{0, 4}, 6, -4, gui::rgba(0x00000040)}};
}

// The placeholder repeats the camera row's sentence, so the box and the row give the same reason
// for a missing picture.
gui::Div preview_box(const gui::Image& preview, const CheckStatus& camera) {
  return ui::dark_picture_box(
      "check-preview", 288, 162, preview,
      ui::column()
          .items_center()
          .gap(rems(0.5f))
          .child(ui::icon("camera").size(px(24)).text_color(ui::color(0x7F90A1)))
          .child(ui::text_string(camera.text, 11, 0x98A9B9)));
}

}  // namespace

DeviceCheckFacts device_check_facts(const RoomView& view, const MediaSession& media) {
  using call_session::true_key;
  using call_session::unsigned_key;
  const auto phase = unsigned_key(media.status, "phase");
  DeviceCheckFacts f;
  // The media session may be in a call other than this room's, so the phase alone is not enough.
  // An absent phase compares unequal to any number and counts as not joined.
  f.joined = media.call_id && *media.call_id == view.call_id && phase == kInRoom;
  // Joined excludes connecting. Before that, a request in flight, a wanted join or phase 1 each
  // count as connecting.
  f.connecting = !f.joined && (view.call.in_flight || view.call.join_wanted || phase == 1u);
  // This is the link to the classroom, which can be up while the audio and video call is not.
  f.connected = view.state.joined;
  f.camera_on = true_key(media.status, "camera");
  f.microphone_on = true_key(media.status, "mic");
  f.preview = f.joined && media.local_preview() != nullptr;
  // camera_status switches on these numbers, so a change to the values of the health enum must be
  // carried over there.
  f.camera_state = static_cast<int>(media.camera.health);
  f.camera_permitted = media.camera_allowed;
  f.microphone_permitted = media.microphone_allowed;
  f.microphone_selection_missing = true_key(media.status, "micSelectionMissing");
  // The volume is read only while the microphone is on in this room's call; otherwise the level
  // keeps its default. A missing value gives 0 and a reported 180 is capped at 100.
  if (f.microphone_on && f.joined) {
    f.level = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(unsigned_key(media.status, "micVolume").value_or(0), 100));
  }
  // A missing delay stays empty so network_status can tell that nothing was measured, while
  // missing loss is taken as 0.
  f.rtt = unsigned_key(media.status, "rtt");
  f.down_loss = unsigned_key(media.status, "downLoss").value_or(0);
  f.speaker_test_played = view.speaker_test_played;
  // Counted only where the call's status lists them: a list not yet given is not an empty one.
  const auto listed = [&](const char* key, call_session::DeviceKind kind) {
    const base::json::Json* list =
        media.status.is_object() ? base::json::member(media.status, key) : nullptr;
    // Three outcomes must stay apart: no value when the list is unknown, 0 when the call reports
    // no devices, and a count otherwise. The status functions compare with 0, which an empty
    // optional does not equal, so the "not found" texts wait for a real list.
    return f.joined && list != nullptr && list->is_array()
               ? std::optional<std::size_t>(media.devices(kind).size())
               : std::nullopt;
  };
  f.microphones = listed("micDevices", call_session::DeviceKind::Microphone);
  f.speakers = listed("speakerDevices", call_session::DeviceKind::Speaker);
  return f;
}

// Covers the audio and video call alone; the classroom connection has its own row through
// network_status.
std::string_view call_text(const DeviceCheckFacts& f) {
  if (f.joined) return "音视频已连接";
  return f.connecting ? "正在连接音视频…" : "音视频未连接";
}

CheckStatus camera_status(const DeviceCheckFacts& f) {
  if (!f.joined) return {2, f.connecting ? "等待音视频连接…" : "尚未连接"};
  // A ban by the teacher is reported ahead of any device fault, since fixing the device would not
  // help.
  if (!f.camera_permitted) return {0, "老师已禁止摄像头"};
  // A fault outranks the on flag: with state 7 the row says the chosen camera is not connected
  // even if camera_on is true. States below 6 fall through to the on and preview tests.
  switch (f.camera_state) {
    case 6:
      return {0, "未检测到摄像头"};
    case 7:
      return {0, "所选摄像头未连接"};
    case 8:
      return {0, "无法启用所选摄像头"};
    case 9:
      return {0, "摄像头没有画面"};
    case 10:
      return {0, "摄像头画面已中断"};
    default:
      break;
  }
  if (f.camera_state > 10) return {0, "摄像头已关闭"};
  // Switched on is not enough for the good tone: until a preview exists the row says that the
  // camera is being opened.
  if (f.camera_on)
    return f.preview ? CheckStatus{1, "画面正常"} : CheckStatus{2, "正在打开摄像头…"};
  return {0, "已关闭，进入后可在视频区开启"};
}

CheckStatus microphone_status(const DeviceCheckFacts& f) {
  if (!f.joined) return {2, "等待音视频连接…"};
  if (!f.microphone_permitted) return {0, "老师已禁止开麦"};
  // True for a reported empty list, not for an unknown one.
  if (f.microphones == 0u) return {0, "未检测到麦克风，请连接麦克风"};
  // Tested before the level, since asking someone to speak into a device that is not connected
  // would mislead.
  if (f.microphone_selection_missing) return {0, "所选麦克风未连接，请在下面重新选择"};
  // The level must be above 5 out of 100: at 5 the row still asks the user to speak, at 6 it
  // confirms the voice.
  if (f.microphone_on)
    return f.level > 5 ? CheckStatus{1, "能听到你的声音"}
                       : CheckStatus{2, "说句话，看看音量条是否跳动"};
  return {0, "已静音"};
}

CheckStatus speaker_status(const DeviceCheckFacts& f) {
  // A test sound with nowhere to play says nothing about hearing it.
  if (f.speakers == 0u) return {2, "未检测到扬声器，无法确认能否听到"};
  // Records that the sound was played, not that it was heard, which is why the text leaves that
  // judgement to the user.
  return f.speaker_test_played ? CheckStatus{1, "已播放测试音，听到即正常"}
                               : CheckStatus{2, "点右侧按钮播放测试音"};
}

CheckStatus network_status(const DeviceCheckFacts& f) {
  // Without the classroom link the call's figures are not shown, however good they are.
  if (!f.connected) return {0, "课堂连接中断，正在恢复"};
  // A delay of 0 is treated as not measured and falls through to the plain "connected" line.
  if (f.joined && f.rtt && *f.rtt > 0) {
    // Both figures must be good: 120 ms with 20% loss gets tone 0, though the delay alone would
    // pass.
    const bool good = *f.rtt < kGoodRttBelow && f.down_loss < kGoodLossBelow;
    return {static_cast<std::uint8_t>(good ? 1 : 0),
            "延迟 " + std::to_string(*f.rtt) + " ms · 丢包 " + std::to_string(f.down_loss) + "%"};
  }
  return {1, "课堂已连接"};
}

// The argument is the state shown when the button was drawn, not the wanted one; it is inverted
// here.
void toggle_check_microphone(bool on, MediaSession& media, MediaSession::Cx& cx) {
  media.set_microphone_on(!on, cx);
}

// Takes the shown state in the same way as toggle_check_microphone.
void toggle_check_camera(bool on, MediaSession& media, MediaSession::Cx& cx) {
  media.set_camera_on(!on, cx);
}

gui::Div RoomView::device_picker_element(std::optional<DeviceKind> open, DeviceKind kind,
                                         const MediaSession& session, Cx& cx) {
  gui::Div column = ui::column().items_stretch().pl(px(28)).gap(rems(0.25f));
  const std::vector<call_session::MediaDevice> devices = session.devices(kind);
  std::string label = session.device_label(kind);
  // With no devices there is nothing to choose, so the label stands alone without a button or
  // list.
  if (devices.empty())
    return std::move(column).child(ui::text_string(std::move(label), 11, 0x8FA0B1).truncate());
  const char* list_id = workspace::room::device_list_id(list_kind(kind));
  const bool is_open = open == kind;
  column.child(
      ui::toggle_button(gui::ElementId(std::string("pick-") + list_id), "", is_open, cx,
                        [kind](RoomView& v, gui::Window&, Cx& c) {
                          // A second press on the same kind closes the list. The field holds one
                          // kind at most, so opening another list closes the first.
                          if (v.device_picker == kind) {
                            v.device_picker.reset();
                          } else {
                            v.device_picker = kind;
                          }
                          c.notify();
                        })
          .w_full()
          .flex_row()
          .items_center()
          .h(px(26))
          .padding_x(rems(0.5f))
          .padding_y(px(0))
          .gap(rems(0.5f))
          .border_color(ui::color(0x424D59))
          .child(ui::text_string(std::move(label), 11, 0xDAE0DF).flex_1().min_w(px(0)).truncate())
          .child(ui::text("更换 ▾", 11, 0x9FB3C6).flex_shrink_0()));
  if (!is_open) return column;
  gui::Div list = ui::column()
                      .id(list_id)
                      .items_stretch()
                      .max_h(px(150))
                      .overflow_y_scroll()
                      .gap(px(2))
                      .p(rems(0.25f))
                      .rounded(rems(0.375f))
                      .bg(ui::color(0x1F252B));
  // A press outside the list closes it. The weak handle lets the listener outlive the view without
  // harm.
  list.on_mouse_down_out(
      [weak = cx.weak_entity()](const gui::MouseDownEvent&, gui::Window& w, gui::App& a) {
        (void)weak.update(a, [&](RoomView& v, Cx& c) { v.close_device_picker(w, c); });
      });
  // Each handler takes its own copy of the device id, because the devices vector is local and gone
  // by the time a row is clicked.
  for (std::size_t i = 0; i < devices.size(); ++i) {
    list.child(workspace::room::device_choice_row(
        devices[i].name, devices[i].selected, list_kind(kind), i,
        workspace::room::DeviceRowSize::compact, cx,
        [kind, id = devices[i].id](RoomView& v, gui::Window&, Cx& c) {
          c.update(v.media,
                   [&](MediaSession& m, MediaSession::Cx& mc) { m.select_device(kind, id, mc); });
          v.device_picker.reset();
          c.notify();
        }));
  }
  return std::move(column).child(std::move(list));
}

// With no list open the press is left to travel on. If one was open, the press is used up by
// closing it and goes no further.
void RoomView::close_device_picker(gui::Window& w, Cx& cx) {
  if (!device_picker) return;
  device_picker.reset();
  w.stop_propagation();
  cx.notify();
}

gui::Div device_check_card(RoomView& view, Cx& cx) {
  const MediaSession& media = cx.read(view.media);
  // Taken once per render, so all the rows and footer buttons below describe the same moment.
  const DeviceCheckFacts f = device_check_facts(view, media);
  const CheckStatus camera = camera_status(f);
  // The joined test keeps out a picture that belongs to a call other than this room's.
  const gui::Image preview = f.joined ? media.local_preview() : nullptr;
  const std::optional<DeviceKind> open = view.device_picker;

  gui::Div rows =
      ui::column()
          .flex_1()
          .min_w(px(0))
          .gap(rems(0.75f))
          .items_stretch()
          .child(ui::column()
                     .gap(rems(0.25f))
                     .items_stretch()
                     .child(check_row("camera", "摄像头", nullptr, camera))
                     .child(view.device_picker_element(open, DeviceKind::Camera, media, cx)))
          .child(ui::column()
                     .gap(rems(0.25f))
                     .items_stretch()
                     .child(check_row("mic", "麦克风", nullptr, microphone_status(f)))
                     .child(level_meter(f.level, 14, 7, 7, 10, 2).pl(px(28)))
                     .child(view.device_picker_element(open, DeviceKind::Microphone, media, cx)))
          .child(ui::row()
                     .items_start()
                     .gap(rems(0.5f))
                     .child(check_row("volume", "扬声器", "电脑音量需打开", speaker_status(f))
                                .flex_1()
                                .min_w(px(0)))
                     .child(ui::toggle_button(
                                "speaker-test", "播放测试音", view.speaker_test_played, cx,
                                [](RoomView& v, gui::Window&, Cx& c) {
                                  c.update(v.media, [](MediaSession& m, MediaSession::Cx&) {
                                    m.test_speaker();
                                  });
                                  // Set as soon as the test is requested; speaker_status reads it
                                  // on the next draw, and nothing on this card resets it.
                                  v.speaker_test_played = true;
                                  c.notify();
                                })
                                .h(px(24))
                                .flex_shrink_0()))
          .child(view.device_picker_element(open, DeviceKind::Speaker, media, cx))
          .child(check_row("network", "网络", nullptr, network_status(f)));

  // A notice from the call takes the place of the general hint.
  gui::Div footer =
      ui::row()
          .gap(rems(0.5f))
          .items_center()
          .child(gui::div().flex_1().min_w(px(0)).child(ui::text_string(
              view.call.notice.empty() ? std::string(kHint) : view.call.notice, 11, 0xA7BAC8)));
  // The switch is offered only when pressing it can matter: in this room's call and with the
  // teacher's permission. The camera switch below follows the same rule.
  if (f.joined && f.microphone_permitted) {
    // The label names what a press will do, and the handler captures the state that label was
    // drawn from, so the press does what the label said even if the status has changed since.
    footer.child(ui::toggle_button("check-mic", f.microphone_on ? "关闭麦克风" : "开启麦克风",
                                   false, cx,
                                   [on = f.microphone_on](RoomView& v, gui::Window&, Cx& c) {
                                     c.update(v.media, [&](MediaSession& m, MediaSession::Cx& mc) {
                                       toggle_check_microphone(on, m, mc);
                                     });
                                     c.notify();
                                   }));
  }
  if (f.joined && f.camera_permitted) {
    footer.child(ui::toggle_button("check-camera", f.camera_on ? "关闭摄像头" : "开启摄像头", false,
                                   cx, [on = f.camera_on](RoomView& v, gui::Window&, Cx& c) {
                                     c.update(v.media, [&](MediaSession& m, MediaSession::Cx& mc) {
                                       toggle_check_camera(on, m, mc);
                                     });
                                     c.notify();
                                   }));
  }
  // Entering requires no passed check: it is offered in every state and just clears the flag,
  // leaving devices and call as they are.
  footer.child(ui::toggle_button("enter-classroom", "进入课堂", false, cx,
                                 [](RoomView& v, gui::Window&, Cx& c) {
                                   v.device_check_pending = false;
                                   c.notify();
                                 })
                   .bg(ui::color(0x4D7396))
                   .text_color(ui::color(0xF2F7FC))
                   .text_size(12)
                   .h(px(30))
                   .padding_x(rems(1)));

  return ui::column()
      .id("device-check-card")
      .w(px(600))
      .p(rems(1.25f))
      .gap(rems(1))
      .rounded(rems(0.5f))
      .bg(ui::color(0x2A3038))
      .border(1)
      .border_color(ui::color(0x424D59))
      .shadow(card_shadow())
      .child(ui::row()
                 .items_center()
                 .child(ui::text("上课前检查设备", 16, 0xE6EEF6))
                 .child(gui::div().flex_1())
                 .child(ui::text_string(std::string(call_text(f)), 11, 0xA7BAC8)))
      .child(ui::row()
                 .items_start()
                 .gap(rems(1))
                 .child(preview_box(preview, camera))
                 .child(std::move(rows)))
      .child(std::move(footer));
}

}  // namespace room
