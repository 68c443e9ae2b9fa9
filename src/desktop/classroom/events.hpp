#pragma once
// What the classroom window asks of its owner, its one open menu or dialog, and the two drag
// values its board accepts.
#include <cstdint>
#include <string>
#include <variant>

namespace classroom {

// One byte; None is 255.
enum class ClassroomPopover : std::uint8_t {
  PrepTray = 0,
  Imports = 1,
  WebLink = 2,
  PenOptions = 3,
  EraserOptions = 4,
  CameraDevices = 5,
  MicrophoneDevices = 6,
  ScreenPicker = 7,
  RecordingQuality = 8,
  None = 255,
};

struct Leave {};
struct SetHandRaised {
  bool raised = false;  // the new state
};
struct ToggleMembersPanel {};
struct ToggleMessagesPanel {};
struct RequestEndClass {};
struct RetryMediaConnection {};
struct SetPermission {
  std::string participant_id;
  std::string key;  // "operation" or "audio"
  bool allow = false;
};
struct GiveReward {
  std::string participant_id;
};
struct SetRecordingQuality {
  std::uint32_t lines = 0;
};
struct SetRecording {
  bool on = false;  // the new state
};

using ClassroomEvent = std::variant<Leave, SetHandRaised, ToggleMembersPanel, ToggleMessagesPanel,
                                    RequestEndClass, RetryMediaConnection, SetPermission,
                                    GiveReward, SetRecordingQuality, SetRecording>;

// A camera tile dragged from the camera column.
struct LiveDrag {
  std::string room_key;
  std::string user_id;
};
// A prepared item dragged from the preparation tray: the text naming its material.
struct MaterialDrag {
  std::string text;
};

}  // namespace classroom
