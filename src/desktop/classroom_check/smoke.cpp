/*
 * Builds the check window's classroom view and drives it from one coroutine. open_window makes the
 * media session and the view, then starts run_smoke, which runs the numbered UI steps and after
 * them the volume, paste and ink stages on the same window and view. One WindowCheckState lives in
 * the coroutine and carries what earlier steps recorded to later ones. Failures travel as
 * exceptions out of the coroutine.
 */
#include "desktop/classroom_check/smoke.hpp"

#include <chrono>
#include <utility>

#include "desktop/check_support/fault_points.hpp"
#include "desktop/classroom/alert_beep.hpp"
#include "desktop/classroom_check/window_check.hpp"
#include "desktop/classroom_ink_check/stage.hpp"
#include "desktop/classroom_volume_check/volume_check.hpp"
#include "desktop/native/wexa.h"
#include "desktop/native/window_handle.hpp"
#include "desktop/paste_check/paste_check.hpp"

namespace classroom_check {

namespace {

using check_support::caught;
using check_support::fail;

constexpr std::string_view kWindowClosed = "classroom UI window closed";
// The first step that posts real input to the window.
constexpr int kFirstPostingStep = 10;

// Asks the native window whether it is visible. A window that can no longer be updated fails the
// run here instead of counting as not yet mapped, so the polling does not wait for one that is
// gone.
bool window_mapped(gui::App& app, gui::AnyWindowHandle window) {
  const auto mapped = app.update_window(window, [](gui::Window& w, gui::App&) {
    return wexa_window_is_visible(native::window_native_handle(w)) == 1;
  });
  if (!mapped) fail(std::string(kWindowClosed));
  return *mapped;
}

}  // namespace

gui::Entity<classroom::ClassroomView> new_check_view(gui::Entity<call_session::MediaSession> media,
                                                     gui::App& app) {
  return app.new_entity<classroom::ClassroomView>([&](classroom::ClassroomView::Cx& cx) {
    return classroom::ClassroomView("课堂界面检查", std::move(media), cx);
  });
}

gui::AnyView open_window(gui::Window& window, gui::App& app, check_support::Ending end) {
  auto media = app.new_entity<call_session::MediaSession>([](call_session::MediaSession::Cx& cx) {
    // Only the beep is filled in; the other services keep their defaults.
    call_session::MediaServices services;
    services.beep = [] { classroom::alert_beep(1); };
    return call_session::MediaSession(cx, std::move(services));
  });
  auto view = new_check_view(std::move(media), app);
  const gui::AnyWindowHandle handle = window.handle();
  // The task outlives this call, so it captures the window's handle and a copy of the view, not
  // the window reference. The application is captured by reference and must outlive the task.
  check_support::start_check(app, std::move(end), [&app, handle, view](check_support::Waits& w) {
    return run_smoke(handle, view, app, w);
  });
  return gui::AnyView(view);
}

gui::Task<void> run_smoke(gui::AnyWindowHandle window, gui::Entity<classroom::ClassroomView> view,
                          gui::App& app, check_support::Waits& waits) {
  // Test builds: a run that never gets going, for the watchdog to end.
  if (PELU_FAULT("classroom_smoke_stalls")) co_await waits.pause(std::chrono::hours(1));
  WindowCheckState state;
  for (int step = 0; step < kWindowSteps; ++step) {
    // Suspending between steps gives the event loop a turn, so input posted by one step has
    // arrived when the next one looks for it.
    co_await waits.pause(kStepWait);
    if (step == kFirstPostingStep) {
      // Input posted before the window is mapped goes nowhere.
      for (int poll = 0; poll < kMappedPolls && !window_mapped(app, window); ++poll)
        co_await waits.pause(kMappedPoll);
    }
    // Two failures are kept apart: an empty outcome means the window could not be updated, while a
    // step's own exception is caught inside the callback, brought out as a value and thrown again
    // once update_window has returned.
    auto outcome = app.update_window(window, [&](gui::Window& w, gui::App& a) {
      return caught([&] { run_classroom_ui_check(state, step, w, a, view); });
    });
    if (!outcome) fail(std::string(kWindowClosed));
    check_support::thrown_again(std::move(*outcome));
  }
  waits.mark("window check ends");
  // Then the volume, paste and ink stages.
  co_await classroom_volume_check::run(app, window, view, waits);
  co_await paste_check::run_classroom_paste(app, window, view, waits);
  co_await classroom_ink_check::run_stage(window, view, app, waits);
}

std::expected<gui::Entity<scene::Board>, std::string> check_board(
    gui::App& app, gui::AnyWindowHandle window, const gui::Entity<classroom::ClassroomView>& view) {
  auto board =
      app.update_window(window, [&](gui::Window&, gui::App& a) { return a.read(view).board; });
  // A window that cannot be updated comes back as the error text, leaving it to the caller whether
  // that ends the run.
  if (!board) return std::unexpected(std::string(board.error()));
  return *board;
}

}  // namespace classroom_check
