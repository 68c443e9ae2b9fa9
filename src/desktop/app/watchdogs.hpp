#pragma once
// The timers that drive and bound the unattended self-check runs. Lines go to standard error;
// the exits end the process at once, without the quit observers.
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "desktop/gui/gui.hpp"

namespace app {

// Writes the line (when not empty) and ends the process with the code; tests hand in their own.
using EndProcess = std::function<void(std::string_view line, int code)>;
EndProcess end_process();

// "SMOKE_TIMEOUT", exit code 2, 30 s after it starts, unless the task is dropped first.
[[nodiscard]] gui::Task<void> smoke_timeout(gui::App& app, EndProcess end = end_process());
// The same, never cancelled.
void smoke_timeout_watchdog(gui::App& app, EndProcess end = end_process());

// One smoke step: true when done, false to retry it.
using SmokeStep = std::function<bool(gui::Window& window, gui::App& app, std::uint8_t step)>;
// Steps 0 to 15, every 32 ms after a fresh frame; stops when the window or app is gone.
void run_smoke_steps(gui::App& app, gui::AnyWindowHandle window, SmokeStep step);
// The same steps, stopped when the task is dropped.
[[nodiscard]] gui::Task<void> smoke_steps(gui::App& app, gui::AnyWindowHandle window,
                                          SmokeStep step);

// One live-call check step: true when the check is finished, or the step's error text.
using MediaCheckStep =
    std::function<std::expected<bool, std::string>(gui::Window& window, gui::App& app)>;
// Every 200 ms after a fresh frame: an error ends with "MEDIA_CHECK_FAILED: …" and 1, a finished
// check quits, and past 65 whole seconds an unfinished one ends with "MEDIA_CHECK_TIMEOUT" and 2.
void media_check_driver(gui::App& app, gui::AnyWindowHandle window, MediaCheckStep step,
                        EndProcess end = end_process());

}  // namespace app
