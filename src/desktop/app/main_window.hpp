#pragma once
// The application's run step: key bindings, the one main window, and then the tray, the
// quit-on-last-window rule and the application menu as the command line decides.
#include "desktop/app/arguments.hpp"
#include "desktop/gui/gui.hpp"

namespace app {

GUI_UNIT_ACTION(workbench, NextFocus)
GUI_UNIT_ACTION(workbench, PreviousFocus)

inline constexpr const char* kWorkbenchContext = "Workbench";

std::string main_window_title(const StartFlags& flags);
gui::WindowOptions main_window_options(const StartFlags& flags);

// Quits the application once no window of it is left open.
void quit_when_last_window_closed(gui::AnyWindowHandle window, gui::App& app);

// What the run step installed, for the checks that look.
struct MainWindowRun {
  gui::WindowHandle<struct WindowRoot> window;
  bool tray = false;
  bool menus = false;
  // The smoke runs' watchdog, held for the run so that an app that ends first lets it go.
  gui::Task<void> watchdog;
};

MainWindowRun run_main_window(const StartFlags& flags, const Arguments& arguments, gui::App& app);

}  // namespace app
