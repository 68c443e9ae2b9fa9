#pragma once
// The camera column over the board's left side: a tile per call participant with the picture or
// why there is none, the name with its microphone mark, badges, network quality, stars, and on
// hover the tile's actions (the picture onto the board, the teacher's buttons for a student).
// Tiles are rebuilt from state on every render; the only state they write is the view's hover
// keys.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/media_diagnostics/media_state.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/workspace/room/room_state.hpp"

namespace classroom {

class ClassroomView;
using TileCx = gui::Context<ClassroomView>;

// One listed participant of the call: its picture is the session's shared frame, never a copy.
struct CameraFeed {
  std::string room_key;
  std::string user_id;
  gui::Image frame;  // null while the session holds none
};

// 0 unless the call is connected and reports a round trip; then 3, 2 or 1.
std::uint8_t call_quality(std::uint64_t phase, std::uint64_t rtt, std::uint64_t loss);

// The text on the own tile without a picture; empty while the camera is live.
const char* own_tile_text(media_diagnostics::CameraHealth health);
inline constexpr const char* kRemoteTileText = "等待对方画面…";

// What a tile shows of its participant: the member row whose media user id matches (the first),
// else the fallback name with the microphone from the call.
struct TileFacts {
  bool own = false;
  std::string name;
  bool mic_off = false;
  bool speaking = false;
  std::optional<workspace::room::LiveParticipant> member;
};
struct CallVoice {
  bool mic_on = false;
  bool remote_muted = false;
  bool local_speaking = false;
  bool remote_speaking = false;
};
TileFacts participant_tile(std::span<const workspace::room::LiveParticipant> members,
                           const std::string& own_user_id, const std::string& user_id,
                           const CallVoice& voice);

// Everything the column reads besides its feeds, gathered by the view's render.
struct TileInputs {
  std::string own_user_id;
  std::vector<workspace::room::LiveParticipant> members;
  CallVoice voice;
  media_diagnostics::CameraHealth camera_health = media_diagnostics::CameraHealth::Off;
  bool camera_on = false;
  std::uint8_t quality = 0;
  std::uint64_t rtt = 0, loss = 0;
  bool remote_screen = false;
  bool student_view = false;
  bool teacher_controls = false;
  std::optional<std::string> hovered_key, hovered_bar_key;
};

// An 18 px square badge holding a 12 px icon.
gui::Div icon_badge(const char* icon, std::uint32_t rgb);
// Three bars, those below `level` in the colour.
gui::Div signal_bars(std::uint8_t level, std::uint32_t rgb);
// The name on one line after a microphone mark that lights while the participant speaks.
gui::Div name_tag(const std::string& name, bool mic_off, bool speaking);

// The teacher's three buttons for a student: operation, microphone, a star. They only emit
// events; the room view carries them out.
std::vector<gui::AnyElement> student_grant_buttons(const std::string& participant_id, bool mic_on,
                                                   bool operation, TileCx& cx);
// The bar under a tile or over a stage window; `key` is its hover key.
gui::Div video_window_bar(const std::string& key, float top, float width,
                          std::vector<gui::AnyElement> children, TileCx& cx);

// "tile:{user id}".
std::string tile_hover_key(const std::string& user_id);
gui::Div camera_tile(const CameraFeed& feed, std::size_t index, bool on_board, const TileInputs& in,
                     TileCx& cx);
// `on_board[i]`: feed i already has a stage window.
gui::Div camera_column(std::span<const CameraFeed> feeds, const std::vector<bool>& on_board,
                       const TileInputs& in, TileCx& cx);

}  // namespace classroom
