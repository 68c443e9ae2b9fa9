#pragma once
// The scene import checks ("--scene-smoke") on a bare board: PDF import (a failed one, then the
// same file twice), ink bound to PDF pages through page turns, undo, redo, delete and undo, call
// window records that start no call, a hundred strokes, a picture, free reading of a PDF in
// continuous pages, the return to the classroom page and fitting that moves only the view. Four
// result lines on standard error, then the application quits; a failure ends the process with
// its sentence and status 1.
#include <optional>
#include <string>
#include <vector>

#include "desktop/call_session/media_session.hpp"
#include "desktop/check_support/failure.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/scene/board.hpp"
#include "desktop/scene/checks/fixtures.hpp"

namespace scene::checks {

inline constexpr std::chrono::seconds kSceneSmokeLimit{25};

// The step machine, one step per call inside an update of the window and the board.
class SceneSmoke {
 public:
  SceneSmoke(SceneFixtures& files, gui::Entity<call_session::MediaSession> media)
      : files_(&files), media_(std::move(media)) {}
  // True once the last step passed.
  bool step(Board& board, Board::Cx& cx);
  int step_number() const { return step_; }

 private:
  bool import_missing(Board& b, Board::Cx& cx);
  bool import_real(Board& b, Board::Cx& cx);
  bool import_twice(Board& b, Board::Cx& cx);
  bool pages_and_history(Board& b, Board::Cx& cx);
  bool many_strokes(Board& b, Board::Cx& cx);
  bool strokes_ready(Board& b, Board::Cx& cx);
  bool first_line(Board& b, Board::Cx& cx);
  bool picture_and_reading(Board& b, Board::Cx& cx);
  bool draw_while_reading(Board& b, Board::Cx& cx);
  bool return_and_fit(Board& b, Board::Cx& cx);

  SceneFixtures* files_;
  gui::Entity<call_session::MediaSession> media_;
  int step_ = 10;
  std::vector<Id> ids_;
};

// The window content: a bare board over a new media session, the check started on it.
gui::AnyView start_scene_smoke(gui::Window& window, gui::App& app, check_support::Ending end);

}  // namespace scene::checks
