#pragma once
// The texts of the bottom bar: the shared board's sync text, the status line's choice among
// the view's notice, that sync text, the board's message and the call's texts, and the page
// and zoom labels.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json.hpp"
#include "core/media_diagnostics/media_state.hpp"
#include "core/scene/model.hpp"
#include "desktop/gui/app/clock.hpp"

namespace classroom {

// What the classroom reads of the shared board of the class: the narrow seam the shared board
// view fills when it is attached.
struct SharedBoardState {
  bool is_teacher = false;
  bool failed_scene_change = false;  // a refused scene change waits for retry or discard
  std::uint64_t failed_ink_writes = 0;
  std::uint64_t failed_text_writes = 0;
  std::vector<std::string> unsaved_kinds;  // "笔迹", "文字", "课件", "共享阅读"
  std::uint64_t failed_ink_loads = 0;
  std::uint64_t failed_images = 0;
  std::string reading_sync_message;  // empty when none

  bool has_failed_work() const {
    return failed_scene_change || failed_ink_writes || failed_text_writes || failed_ink_loads ||
           failed_images;
  }
};

inline constexpr std::string_view kInStepText = "课堂已同步";

// Whether the shared board is in step with the class, in one short text.
std::string sync_problem_text(const SharedBoardState& state);

// The class's live path as the room sees it.
struct LiveLink {
  bool shared = false;  // a class with others; a board of one's own has no live path
  bool is_teacher = false;
  bool live_path = false;
  bool in_step = false;
};
// The sync text with the live path: "课堂已同步" stands only while the class's changes reach
// this board as they are made; otherwise it says the path is down, or the board still catching up.
std::string live_sync_text(const std::string& sync, const LiveLink& link);
// A call error in words: the host's own codes, else the code as the SDK gave it.
std::string call_error_words(const base::json::Json& error);

// The call's texts of the status line, each replacing the one before, read from the media
// session's status document and its own notices.
struct CallNotices {
  base::json::Json status;
  media_diagnostics::CameraHealth camera = media_diagnostics::CameraHealth::Off;
  std::string message;  // the session's own device message
  // Why screen sharing stopped or could not start: the session keeps one text for both, the
  // latest, so it stands last.
  std::string screen_notice;
};
// "{title} · {advice}" for a failed camera, nothing for the other states.
std::optional<std::string> camera_failure_text(media_diagnostics::CameraHealth health);
std::optional<std::string> call_status_text(const CallNotices& call);

inline constexpr std::chrono::seconds kBoardMessageLead{5};

struct StatusInputs {
  std::string notice;                    // the view's own; empty when none
  std::optional<std::string> sync_text;  // with a shared board
  std::string board_message;
  std::optional<gui::TimePoint> board_message_at;
  std::optional<std::string> call_text;  // only for a call that belongs to the class
  gui::TimePoint now{};
  bool call_failed = false;  // the call ended in an error
};
std::string status_text(const StatusInputs& in);
// When the board message stops leading the line, if it leads it now.
std::optional<gui::TimePoint> board_message_lead_end(const StatusInputs& in);

// "1 / 20 页" or "2–3 / 20 页".
std::string page_label(scene::PageRange pages);
// z × 100 in its shortest exact form, "115%", "152.0875%".
std::string zoom_label(float zoom);

}  // namespace classroom
