#pragma once
// The classroom UI smoke ("--classroom-ui-smoke"): the check window's content, a real classroom
// view titled "课堂界面检查" over a media session that joins no call, and the one task that drives
// it through its stages in order, 180 ms before every step, then quits the application. The
// first failed condition ends the run with its sentence and status 1.
#include <chrono>
#include <expected>
#include <string>

#include "desktop/call_session/media_session.hpp"
#include "desktop/check_support/failure.hpp"
#include "desktop/check_support/waits.hpp"
#include "desktop/classroom/classroom_view.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/scene/board.hpp"

namespace classroom_check {

inline constexpr std::chrono::milliseconds kStepWait{180};
// Before the first step that posts real input: the window must be mapped.
inline constexpr std::chrono::milliseconds kMappedPoll{50};
inline constexpr int kMappedPolls = 400;

// The classroom view of the check window over the media session.
gui::Entity<classroom::ClassroomView> new_check_view(gui::Entity<call_session::MediaSession> media,
                                                     gui::App& app);

// The window's root view; the driver is started on it and left to run. `end` gets a failure.
gui::AnyView open_window(gui::Window& window, gui::App& app, check_support::Ending end);

// The driver's stages on the window and its view (a coroutine of its caller's task); throws the
// first failure.
gui::Task<void> run_smoke(gui::AnyWindowHandle window, gui::Entity<classroom::ClassroomView> view,
                          gui::App& app, check_support::Waits& waits);

// The board the view holds, read in one update of the window.
std::expected<gui::Entity<scene::Board>, std::string> check_board(
    gui::App& app, gui::AnyWindowHandle window, const gui::Entity<classroom::ClassroomView>& view);

}  // namespace classroom_check
