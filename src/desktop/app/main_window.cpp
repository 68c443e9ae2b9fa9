/*
 * Opens the main window and decides what ends the program once that window closes. Fonts are
 * registered before it opens, because building its root view probes them and aborts on failure.
 * The tray and the quit rule follow, since both need the window's handle. The quit rule is set
 * only where no tray was installed.
 */
#include "desktop/app/main_window.hpp"

#include <cstdio>
#include <cstdlib>

#include "core/base/version.hpp"
#include "desktop/app/board_fonts.hpp"
#include "desktop/app/diagnostics_logger.hpp"
#include "desktop/app/root_view.hpp"
#include "desktop/app/watchdogs.hpp"
#include "desktop/gui/platform/menus.hpp"
#include "desktop/tray/tray.hpp"
#include "desktop/workspace/input/actions.hpp"

namespace app {

std::string main_window_title(const StartFlags& flags) {
  if (flags.studio) return "PeluClass · 原生媒体实验室";
  return "PeluClass · 佩露中文 " + std::string(base::version());
}

gui::WindowOptions main_window_options(const StartFlags& flags) {
  gui::WindowOptions options;
  options.size = {1300, 900};
  options.min_size = gui::Size{1000, 720};
  options.title = main_window_title(flags);
  return options;
}

void quit_when_last_window_closed(gui::AnyWindowHandle window, gui::App& app) {
  (void)app.update_window(window, [](gui::Window& w, gui::App&) {
    w.on_closed([](gui::App& a) {
      // Looks at the whole application: if another window is still open when this one closes, the
      // program goes on.
      if (a.windows().empty()) a.quit();
    });
  });
}

namespace {

// The start-up benchmark's mark: one line once the main window has drawn its first frame, then
// the program quits.
void report_first_frame(gui::AnyWindowHandle window, gui::App& app) {
  app.foreground()
      .spawn([&app, window]() -> gui::Task<void> {
        for (;;) {
          auto frames =
              app.update_window(window, [](gui::Window& w, gui::App&) { return w.frame_count(); });
          // The window is gone: the task ends without the mark and without asking to quit.
          if (!frames) co_return;
          if (*frames > 0) break;
          // Waiting hands the UI thread back so that the frame can be drawn; a plain loop would
          // hold it and the count would stay at zero.
          co_await app.foreground().timer(std::chrono::milliseconds(1));
        }
        std::fputs("FIRST_FRAME\n", stderr);
        std::fflush(stderr);
        app.quit();
      })
      .detach();
}

}  // namespace

MainWindowRun run_main_window(const StartFlags& flags, const Arguments& arguments, gui::App& app) {
  if (const auto fonts = register_board_fonts(app.text_system(), board_font_folder()); !fonts) {
    std::fprintf(stderr, "%s\n", fonts.error().c_str());
    std::abort();
  }
  workspace::input::bind_keys(app);
  app.bind_keys({gui::KeyBinding("tab", NextFocus{}, kWorkbenchContext),
                 gui::KeyBinding("shift-tab", PreviousFocus{}, kWorkbenchContext)});
  MainWindowRun run;
  if (flags.smoke || flags.classroom_ui) run.watchdog = smoke_timeout(app);
  run.window = app.open_window<WindowRoot>(main_window_options(flags),
                                           [&](gui::Window& window, gui::App& a) {
                                             return build_root_view(flags, arguments, window, a);
                                           });

  // Tested before the general option case, which "--tray-smoke" satisfies as well; the other way
  // round, this run would never install a tray.
  if (has_argument(arguments, "--tray-smoke")) {
    run.tray = tray::install(run.window, app);
    if (!run.tray) quit_when_last_window_closed(run.window, app);
    // The error count is passed as a function, so the check reads its value when it asks rather
    // than the one at this moment.
    tray::run_tray_check(
        app, run.tray, [] { return logged_errors.load(); },
        [](const std::string& reason) {
          std::fprintf(stderr, "%s\n", reason.c_str());
          std::fflush(stderr);
          std::abort();
        });
  } else if (has_option_argument(arguments)) {
    quit_when_last_window_closed(run.window, app);
  } else {
    // Reached by a plain start and by one whose only argument is a deep link, as neither has an
    // argument beginning with "--".
    run.tray = tray::install(run.window, app);
    // Without a tray icon nothing could bring a hidden window back: closing it quits.
    if (!run.tray) quit_when_last_window_closed(run.window, app);
  }

  (void)app.update_window(run.window, [](gui::Window& w, gui::App&) { w.activate(); });
  // Being set is enough: even "0" or an empty value turns the benchmark on.
  if (std::getenv("WEXA_BENCH_FIRST_FRAME")) report_first_frame(run.window, app);

  if (!skips_application_menu(arguments)) {
    tray::install_menus(app);
    run.menus = true;
  }
  return run;
}

}  // namespace app
