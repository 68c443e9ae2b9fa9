#pragma once
// Rows of the classroom's dark panels that draw state the classroom holds: the card of a file
// being sent into the class, one device group of a device menu, one entry of the
// recording-quality menu. They keep no state.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "desktop/call_session/media_session.hpp"
#include "desktop/gui/gui.hpp"

namespace classroom {

class ClassroomView;
using ViewCx = gui::Context<ClassroomView>;

struct SendEntry {
  std::string name;
  std::string stage;  // shown once every byte is sent; may be empty
  std::string id;     // the entry's id as text
  std::uint64_t sent = 0;
  std::uint64_t total = 0;
  std::optional<std::string> failure;
};

// "{} KB" (kibibytes rounded up) below 1,048,576 bytes, else "{:.1} MB".
std::string size_text(std::uint64_t bytes);
// sent ÷ total below the total, 1 once all is sent, 0 for nothing to send.
float send_fraction(std::uint64_t sent, std::uint64_t total);
// The card's one line below the bar: progress while bytes remain, then the stage text.
std::string send_progress_line(const SendEntry& entry);
gui::Div send_status_card(const SendEntry& entry, ViewCx& cx);

struct DeviceGroup {
  call_session::DeviceKind kind = call_session::DeviceKind::Camera;
  bool selection_missing = false;
  std::vector<call_session::MediaDevice> devices;
};
// "摄像头", "麦克风", "扬声器".
const char* device_kind_name(call_session::DeviceKind kind);
// A click on a device selects it through the view's media session.
gui::Div device_group(const DeviceGroup& group, bool headings, ViewCx& cx);

struct QualityOption {
  std::string label;
  std::uint32_t lines = 0;
  bool fits = true;
};
// "✓ 1080p" for the quality in use, "  4K（窗口不够大）" for one that does not fit.
std::string quality_option_text(const QualityOption& option, std::uint32_t in_use);
// A click on an option that fits closes the menu and asks for that quality; one that does not
// fit is drawn dimmed and does nothing.
gui::Div recording_quality_option(const QualityOption& option, std::uint32_t in_use, ViewCx& cx);

}  // namespace classroom
