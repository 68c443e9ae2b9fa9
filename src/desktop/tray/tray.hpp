#pragma once
// Running in the background: the tray icon, hiding the main window instead of closing it, the
// once-per-process notice, bringing the window back, quitting (asking first while a recording
// upload runs), and the application menu.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "desktop/gui/gui.hpp"

namespace tray {

GUI_UNIT_ACTION(updates, CheckForUpdates)
GUI_UNIT_ACTION(updates, Quit)

inline constexpr const char* kBackgroundNotice = "PeluClass 仍在后台运行，可在托盘中退出";
inline constexpr const char* kMenuName = "PeluClass · 佩露中文";

// The one way these operations find the main window (an app global).
struct MainWindow {
  std::optional<gui::AnyWindowHandle> window;
};

struct UploadProgress {
  bool active = false;
  std::uint64_t sent = 0;
  std::uint64_t total = 0;
};
// Replaces the recording upload's own state (an app global), for checks that need an upload in
// progress; without it the background upload of finished recordings is asked.
struct UploadState {
  std::function<bool()> running;
  std::function<UploadProgress()> progress;
};

// Records the main window; with a tray icon, closing the window hides it. False when no tray
// icon could be made: then nothing hides the window, so the caller lets the close quit.
bool install(gui::AnyWindowHandle main_window, gui::App& app);
void install_menus(gui::App& app);
void show_main_window(gui::App& app);
void quit_app(gui::App& app);
void background_notice();
// The should-close hook of the main window: hide, notice once, refuse.
bool hide_on_close(gui::Window& window);

// sent × 100 / total (a total of 0 counts as 1), 0 when not active, at most 100.
std::uint32_t quit_percentage(const UploadProgress& progress);
std::string quit_message(std::uint32_t percentage);

// The tray self-check: hide on close, open from the tray, no logged errors, then quit. Without
// a tray icon (a session with no tray) it checks the other path: the window shows, and closing
// it quits instead of leaving a hidden process. Calls `fail` with the reason on failure.
void run_tray_check(gui::App& app, bool has_tray, std::function<std::uint64_t()> logged_errors,
                    std::function<void(const std::string&)> fail);

}  // namespace tray
