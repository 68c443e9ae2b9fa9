#pragma once
// The board's live-call check ("--scene-rtc-smoke") on a bare board: a real call with synthetic
// media, three call windows (two of the other participant, one of our own camera) beside a
// playing video, one closed, one resized, then every window and object removed, and the call
// left. At every stage the call must stay up, pictures keep arriving and the other's sound keep
// being decoded; after the leave the session must hold no picture. Two result lines on standard
// error, then the application quits; a failure leaves the call and ends the process with its
// sentence and status 1.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "desktop/call_session/media_session.hpp"
#include "desktop/check_support/failure.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/scene/board.hpp"

namespace scene_checks {

inline constexpr std::chrono::seconds kSceneRtcLimit{70};
inline constexpr std::chrono::milliseconds kSceneRtcTick{60};
// How long a failed check waits for its leave to end the call before the process ends.
inline constexpr std::chrono::seconds kSceneRtcLeaveLimit{10};
inline constexpr const char* kSceneRtcCallId = "scene-test";

// The step machine, one evaluation per tick inside an update of the window and the board.
class SceneRtcSmoke {
 public:
  SceneRtcSmoke(gui::Entity<call_session::MediaSession> media, std::filesystem::path video,
                std::intptr_t window, gui::TimePoint now)
      : media_(std::move(media)), video_(std::move(video)), window_(window), step_started_(now) {}
  // True once the last result line is written.
  bool step(scene::Board& b, scene::Board::Cx& cx);
  std::uint32_t step_number() const { return step_; }
  // Leaves the call when the check entered one and has not left it (on a failure); whether it
  // asked to leave.
  bool leave_if_joined(gui::App& app);
  // Whether the session's call has ended (its phase back to none).
  bool call_ended(gui::App& app) const;

 private:
  bool join(scene::Board::Cx& cx);
  bool open_windows(scene::Board& b, scene::Board::Cx& cx);
  bool close_and_resize(scene::Board& b, scene::Board::Cx& cx);
  bool remove_all(scene::Board& b, scene::Board::Cx& cx);
  bool leave(scene::Board::Cx& cx);
  bool left(scene::Board::Cx& cx);
  bool dwelt(scene::Board::Cx& cx, std::chrono::milliseconds ms) const;
  const call_session::MediaSession& session(scene::Board::Cx& cx) const;

  gui::Entity<call_session::MediaSession> media_;
  std::filesystem::path video_;
  std::intptr_t window_;
  std::uint32_t step_ = 0;
  bool joined_ = false;
  std::optional<scene::Id> second_;
  gui::TimePoint step_started_;
  std::uint64_t frames_mark_ = 0;
  std::uint64_t audio_mark_ = 0;
};

// The window content: a bare board over a new media session, the check started on it.
gui::AnyView start_scene_rtc_smoke(gui::Window& window, gui::App& app, check_support::Ending end);

}  // namespace scene_checks
