#pragma once
// The video object check ("--video-object-smoke") on a bare board: two objects of one file play,
// pause, seek and sound apart; frames arrive while one plays and stop while it is paused; a pen
// stroke on a video belongs to it; deleting a video releases its player; undo brings it back
// paused; playing one pauses the other and the board's stop pauses all; a path that is not a
// video changes nothing; a player closed while it loads is let go at once. One result line on
// standard error, then the application quits; a failure ends the process with its sentence.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "desktop/call_session/media_session.hpp"
#include "desktop/check_support/failure.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/scene/board.hpp"

namespace scene::video_checks {

inline constexpr std::chrono::seconds kVideoSmokeLimit{50};

// "WEXA_VIDEO_TEST_PATH", else the test build's own video; empty when neither is there.
std::filesystem::path test_video_path();

class VideoSmoke {
 public:
  VideoSmoke(std::filesystem::path path, gui::Entity<call_session::MediaSession> media,
             gui::TimePoint now)
      : path_(std::move(path)), media_(std::move(media)), step_started_(now) {}
  // True once the result line is written.
  bool step(Board& board, Board::Cx& cx);
  std::uint32_t stage() const { return stage_; }

 private:
  bool waited(Board::Cx& cx, std::chrono::milliseconds ms) const;
  void restart_clock(Board::Cx& cx);
  void finish(Board& b, Board::Cx& cx);

  std::filesystem::path path_;
  gui::Entity<call_session::MediaSession> media_;
  gui::TimePoint step_started_;
  std::uint32_t stage_ = 0;
  Id first_, second_;
  std::uint64_t frames_at_play_ = 0;
  std::optional<std::uint64_t> image_at_play_;
  double paused_at_ = 0;
};

gui::AnyView start_video_smoke(gui::Window& window, gui::App& app, check_support::Ending end);

}  // namespace scene::video_checks
