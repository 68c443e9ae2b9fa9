#pragma once
// The device check before class: a card over the classroom with the camera picture, the
// microphone level, a speaker test, the class network and one device list per kind. Its rules
// are functions of the facts read once per render, so their tables need no window.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/call_session/media_session.hpp"
#include "desktop/gui/gui.hpp"

namespace room {

class RoomView;

// A row's status: tone 0 fault, 1 good, 2 waiting.
struct CheckStatus {
  std::uint8_t tone = 2;
  std::string text;
  bool operator==(const CheckStatus&) const = default;
};

struct DeviceCheckFacts {
  bool joined = false;      // the session's call is this room's and in the room
  bool connecting = false;  // not joined, but a grant, a join or the host is on its way
  bool connected = true;    // the room's own link
  bool camera_on = false;
  bool microphone_on = false;
  bool preview = false;  // a local picture to show
  int camera_state = 0;  // the session's camera health, 0 to 10
  bool camera_permitted = true;
  bool microphone_permitted = true;
  bool microphone_selection_missing = false;
  std::uint32_t level = 0;  // 0 to 100
  std::optional<std::uint64_t> rtt;
  std::uint64_t down_loss = 0;
  bool speaker_test_played = false;
  // The devices the call found, once in the call: none means there is nothing to choose.
  std::optional<std::size_t> microphones;
  std::optional<std::size_t> speakers;
};

DeviceCheckFacts device_check_facts(const RoomView& view, const call_session::MediaSession& media);

// "音视频已连接", "正在连接音视频…" or "音视频未连接".
std::string_view call_text(const DeviceCheckFacts& f);
CheckStatus camera_status(const DeviceCheckFacts& f);
CheckStatus microphone_status(const DeviceCheckFacts& f);
CheckStatus speaker_status(const DeviceCheckFacts& f);
CheckStatus network_status(const DeviceCheckFacts& f);

// Switch the microphone or camera away from what was drawn (`on`): off always, on only when
// permitted, and only while the call is in the room.
void toggle_check_microphone(bool on, call_session::MediaSession& media,
                             call_session::MediaSession::Cx& cx);
void toggle_check_camera(bool on, call_session::MediaSession& media,
                         call_session::MediaSession::Cx& cx);

// The card, centred in the cover the page draws.
gui::Div device_check_card(RoomView& view, gui::Context<RoomView>& cx);

}  // namespace room
