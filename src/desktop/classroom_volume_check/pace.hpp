#pragma once
// The volume check's pace on the check window: pauses of whole 60 ms cycles that have the window
// redrawn, waits for a condition tried in an update of the window, and its screenshots. Every
// sleep goes through the check's `Waits`, so the bench can set the check's run against them.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "desktop/check_support/waits.hpp"
#include "desktop/gui/gui.hpp"

namespace classroom_volume_check {

inline constexpr std::chrono::milliseconds kCycle{60};
inline constexpr std::chrono::milliseconds kSettle{240};  // after a condition held
inline constexpr int kWaitTries = 160;
inline constexpr std::string_view kWindowGone = "classroom UI window closed";

// Whole 60 ms cycles in the pause: 59 ms is none, 119 ms one.
std::int64_t pause_cycles(std::chrono::milliseconds pause);

struct Pace {
  gui::App& app;
  gui::AnyWindowHandle window;
  check_support::Waits& waits;

  // Both are started at once, to be awaited. Each cycle sleeps 60 ms and then marks the window for
  // redrawing; a closed window fails.
  gui::Task<void> pause(std::chrono::milliseconds pause);
  // Up to 160 tries of a 60 ms cycle and the condition, then `message` as the failure; a held
  // condition is followed by 240 ms for its effects to show.
  gui::Task<void> wait_until(std::string message,
                             std::function<bool(gui::Window&, gui::App&)> condition);

  // The body in one update of the window: its failure is thrown again outside the update. What
  // it finds it hands out through its captures.
  // A step's coroutine started on the foreground executor, to be awaited.
  template <class F>
  auto start(F factory) {
    return app.foreground().spawn(std::move(factory));
  }

  template <class F>
  void in_window(F&& body) {
    auto outcome = app.update_window(window, [&](gui::Window& w, gui::App& a) {
      return check_support::caught([&] { body(w, a); });
    });
    if (!outcome) check_support::fail(std::string(kWindowGone));
    check_support::thrown_again(std::move(*outcome));
  }
};

// "{WEXA_UI_SHOT_DIR}/{name}.png" of the window with its "UI_SHOT" line; nothing without the
// folder, and a failed shot never fails the check.
void save_shot(gui::Window& window, std::string_view name);

}  // namespace classroom_volume_check
