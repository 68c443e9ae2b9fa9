#pragma once
// The two-process media check's reads and actions on the live room window, and the judgements
// it makes of them: when the peer's sound and pictures count as arrived, when a replacement
// room carries them again, and when the call counts as left. Each step runs in one update of
// the window and answers "window not found" when it is gone.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "core/base/json.hpp"
#include "desktop/check_support/waits.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/room/room_view.hpp"

namespace room_checks::classroom_media_check {

using room::MediaCheckSnapshot;
using Room = gui::Entity<room::RoomView>;

// "mediaPlan"."mediaEpoch" when it is a JSON string, else the empty text.
std::string epoch_text(const base::json::Json& document);
// "exitReason" of a call status when it is a non-negative integer.
std::optional<std::uint64_t> exit_reason_of(const base::json::Json& status);
// Left only when the status holds "phase" 0: a missing or unreadable phase is no exit.
bool call_left(const base::json::Json& status);

// Draws one frame, then the room's snapshot.
std::expected<MediaCheckSnapshot, std::string> media_snapshot(gui::App& app,
                                                              gui::AnyWindowHandle window,
                                                              const Room& room);
std::expected<std::string, std::string> media_epoch(gui::App& app, gui::AnyWindowHandle window,
                                                    const Room& room);
struct Replacement {
  std::string epoch;
  MediaCheckSnapshot snapshot;
};
std::expected<Replacement, std::string> replacement_room(gui::App& app, gui::AnyWindowHandle window,
                                                         const Room& room);
std::expected<std::optional<std::uint64_t>, std::string> exit_reason(gui::App& app,
                                                                     gui::AnyWindowHandle window,
                                                                     const Room& room);
std::expected<bool, std::string> exited(gui::App& app, gui::AnyWindowHandle window,
                                        const Room& room);
// Raises the window, shows the strip of call pictures; the teacher also toggles the members
// panel (room action 101).
std::expected<void, std::string> show_media_strip(gui::App& app, gui::AnyWindowHandle window,
                                                  const Room& room, bool teacher);
std::expected<void, std::string> show_device_check(gui::App& app, gui::AnyWindowHandle window,
                                                   const Room& room, bool shown);

// Media counts from the first non-zero frame count seen: phase 2, the peer present, at least 16
// decoded audio frames and more than 10 frames past that first count.
struct FlowWatch {
  std::optional<std::uint64_t> first_frames;
  bool flowing(const MediaCheckSnapshot& snapshot);
};
std::string arrival_failure(const MediaCheckSnapshot& snapshot);

// The opening stage's wait for the peer's media, with the teacher's automatic-join handshake
// when `auto_join` names its file: polls every 100 ms, holds 10 s after arrival, fails 45 s
// after the start.
struct ArrivalInputs {
  std::function<MediaCheckSnapshot()> snapshot;
  std::optional<std::string> auto_join;  // the teacher's handshake file
};
gui::Task<void> wait_for_media(gui::App& app, check_support::Waits& waits, ArrivalInputs inputs);

// The closing stage's wait for the replacement room: a new epoch, the peer present, phase 2
// and media flowing from the first frames seen there; fails after 35 s.
gui::Task<void> wait_for_replacement(gui::App& app, check_support::Waits& waits,
                                     std::function<Replacement()> read, std::string old_epoch);

inline constexpr const char* kAutoJoinLine =
    "CLASSROOM_AUTO_JOIN_OK before_peer=true capture=false";
inline constexpr const char* kRotateLine =
    "CLASSROOM_ROTATE_OK new_room=true remote_frames=true old_room_dismissed=true";
inline constexpr const char* kDismissLine =
    "CLASSROOM_DISMISS_OK server_callback_reason=2 capture=false";
inline constexpr const char* kMediaLine =
    "CLASSROOM_MEDIA_OK server_grant=true native_audio_video=true capture=false "
    "exit_callback=true";

}  // namespace room_checks::classroom_media_check
