/*
 * Paces a check by sleeping in cycles and entering the window between them. `wait_until` sleeps
 * through `pause`, `pause` through `waits`, and both reach the window by `in_window`. The tasks
 * keep `this`, so the Pace must outlive them.
 */
#include "desktop/classroom_volume_check/pace.hpp"

#include <utility>

#include "desktop/check_support/shots.hpp"

namespace classroom_volume_check {

std::int64_t pause_cycles(std::chrono::milliseconds pause) {
  // Integer division drops the rest: 360 ms gives 6 cycles, 100 ms gives 1.
  return pause.count() < 0 ? 0 : pause / kCycle;
}

gui::Task<void> Pace::pause(std::chrono::milliseconds pause) {
  return app.foreground().spawn([this, pause]() -> gui::Task<void> {
    for (std::int64_t cycle = 0; cycle < pause_cycles(pause); ++cycle) {
      co_await waits.pause(kCycle);
      in_window([](gui::Window& w, gui::App&) { w.refresh(); });
    }
  });
}

gui::Task<void> Pace::wait_until(std::string message,
                                 std::function<bool(gui::Window&, gui::App&)> condition) {
  return app.foreground().spawn(
      [this, message = std::move(message), condition = std::move(condition)]() -> gui::Task<void> {
        for (int attempt = 0; attempt < kWaitTries; ++attempt) {
          // The sleep comes first, so even a condition that already holds costs one cycle; 160
          // failed tries sleep 9.6 s.
          co_await pause(kCycle);
          bool held = false;
          in_window([&](gui::Window& w, gui::App& a) { held = condition(w, a); });
          if (held) {
            co_await pause(kSettle);
            co_return;
          }
        }
        check_support::fail(message);
      });
}

void save_shot(gui::Window& window, std::string_view name) {
  (void)check_support::save_shot(window, name);
}

}  // namespace classroom_volume_check
