#pragma once
// The header's call group: the microphone and camera switches with their device menus and the
// level meter, the camera retry after a failure, and the camera column's toggle for pictures
// already on the board. The switches go through the view's media
// session, which refuses switching on without permission; switching off always works.
#include <cstdint>
#include <optional>
#include <string_view>

#include "desktop/call_session/media_session.hpp"
#include "desktop/classroom/events.hpp"
#include "desktop/gui/gui.hpp"

namespace classroom {

class ClassroomView;
using CallCx = gui::Context<ClassroomView>;

// The facts the group draws from, read from the session's status by the view's render.
struct CallSwitches {
  std::uint64_t phase = 0;
  bool mic_on = false;
  bool camera_on = false;
  bool audio_allowed = false;
  bool video_allowed = false;
  std::uint64_t mic_level = 0;  // 0-100
  media_diagnostics::CameraHealth camera_health = media_diagnostics::CameraHealth::Off;
  ClassroomPopover popover = ClassroomPopover::None;
  bool share_allowed = false;   // the class lets this user share a screen
  bool sharing = false;         // this user shares
  bool remote_sharing = false;  // someone else shares
};

// The share button's hover text.
std::string_view share_hint(bool sharing, bool remote_sharing);
// The hover texts of the two switches.
std::string_view mic_hint(bool on, bool allowed);
std::string_view camera_hint(bool on, bool allowed);
// Dots lit of the five: dot i while 20 × i < level.
std::uint32_t lit_dots(std::uint64_t level);

// The group's children, ending with its divider.
gui::Div call_group(const CallSwitches& s, CallCx& cx);
// "重试摄像头" while the call's camera has failed. The header puts it first of its right-hand
// buttons, where coming and going moves none of the others.
std::optional<gui::Div> retry_camera_button(const CallSwitches& s, CallCx& cx);
// "toggle-video-strip": whether the camera column also lists the pictures already on the board.
gui::Div video_strip_toggle(bool showing_placed, CallCx& cx);
// The camera menu (one group, no titles) or the microphone menu (microphone and speaker).
gui::Div device_menu(ClassroomPopover which, const gui::App& app, const ClassroomView& view,
                     CallCx& cx);

}  // namespace classroom
