/*
 * Keeps the app running behind a tray icon while its main window is hidden. install records the
 * window as an app global, and the other functions look it up again through main_window. Tray
 * requests arrive as numbers that a foreground loop polls and turns into show_main_window or
 * quit_app. The Quit menu action also ends in quit_app, so both routes ask first while an upload
 * runs.
 */
#include "desktop/tray/tray.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <mutex>

#include "core/control/recordings/pending.hpp"
#include "desktop/gui/platform/menus.hpp"
#include "desktop/gui/platform/prompts.hpp"
#include "desktop/native/updater.hpp"
#include "desktop/native/wexa.h"
#include "desktop/native/window_handle.hpp"
#include "desktop/tray/icon_images.hpp"

namespace tray {

using namespace std::chrono_literals;

namespace {

// Empty both before install has set the global and when the global holds no window, so callers
// need one test.
std::optional<gui::AnyWindowHandle> main_window(gui::App& app) {
  auto* global = app.try_global<MainWindow>();
  return global ? global->window : std::nullopt;
}

// UploadState wins here only if its progress callback is set; uploading tests the running callback
// separately, so a check may replace either one alone.
UploadProgress progress_now(gui::App& app) {
  if (auto* state = app.try_global<UploadState>(); state && state->progress)
    return state->progress();
  const auto p = control::recordings::upload_progress();
  return {p.active, p.sent, p.total};
}

bool uploading(gui::App& app) {
  auto* state = app.try_global<UploadState>();
  const bool running =
      state && state->running ? state->running() : control::recordings::upload_running();
  return running || progress_now(app).active;
}

// The loop has no exit of its own, so app must outlive the detached task. A request waits about
// 250 ms at most before it is picked up.
void poll_tray(gui::App& app) {
  app.foreground()
      .spawn([&app]() -> gui::Task<void> {
        for (;;) {
          co_await app.foreground().timer(250ms);
          switch (wexa_tray_take_request()) {
            case 2:
              quit_app(app);
              break;
            case 1:
              show_main_window(app);
              break;
            default:
              break;
          }
        }
      })
      .detach();
}

}  // namespace

bool install(gui::AnyWindowHandle window, gui::App& app) {
  // Set before the icon is tried, so quit_app and show_main_window find the window even when
  // install returns false.
  app.set_global(MainWindow{window});
  if (wexa_tray_create(kIcon18.data(), kIcon18.size(), kIcon36.data(), kIcon36.size()) != 1)
    return false;
  // Only with an icon: a hidden window without one would leave a process nobody can quit.
  (void)app.update_window(window, [](gui::Window& w, gui::App&) {
    w.on_should_close([](gui::Window& self, gui::App&) { return hide_on_close(self); });
  });
  app.on_quit([](gui::App&) { wexa_tray_remove(); });
  poll_tray(app);
  return true;
}

// Returning false refuses the close, so the window survives hidden and show_main_window can bring
// it back. The static flag lets only the first hide in the process show the notice.
bool hide_on_close(gui::Window& window) {
  wexa_window_hide(native::window_native_handle(window));
  static std::once_flag noticed;
  std::call_once(noticed, background_notice);
  return false;
}

void background_notice() {
  wexa_tray_notify(kBackgroundNotice);
}

void show_main_window(gui::App& app) {
  if (auto window = main_window(app)) native::show_window(*window, app);
}

std::uint32_t quit_percentage(const UploadProgress& progress) {
  if (!progress.active) return 0;
  // With total 0 and sent 5, sent is cut to 1 and the result is 100. Otherwise the division rounds
  // down: 199 of 200 gives 99.
  const std::uint64_t total = progress.total == 0 ? 1 : progress.total;
  // Sizes of an upload in progress could still disagree (a total not yet known): never past 100.
  const std::uint64_t sent = std::min(progress.sent, total);
  return static_cast<std::uint32_t>(sent * 100 / total);
}

std::string quit_message(std::uint32_t percentage) {
  return fmt::format("录像还在上传（{}%）", percentage);
}

void quit_app(gui::App& app) {
  auto window = main_window(app);
  // Without a recorded window there is nothing to attach a question to, so the app quits even
  // during an upload.
  if (!window || !uploading(app)) {
    app.quit();
    return;
  }
  // The prompt belongs to this window, which may be hidden, so it is shown first. The percentage
  // is read once and stays fixed while the prompt is open.
  show_main_window(app);
  const std::string message = quit_message(quit_percentage(progress_now(app)));
  auto prompt = app.update_window(*window, [&](gui::Window& w, gui::App& a) {
    return gui::prompt_warning(a, &w, message, "退出后，下次打开 PeluClass 会接着传。仍要退出吗？",
                               {"仍要退出", "取消"});
  });
  if (!prompt) return;
  app.foreground()
      .spawn([&app, task = std::move(*prompt)]() mutable -> gui::Task<void> {
        // Button 0 is the first label, 仍要退出; any other answer leaves the app running.
        if (co_await std::move(task) == 0) app.quit();
      })
      .detach();
}

void install_menus(gui::App& app) {
  app.on_action<CheckForUpdates>(
      [](const CheckForUpdates&, gui::App&) { wexa_update_check_with_ui(); });
  app.on_action<Quit>([](const Quit&, gui::App& a) { quit_app(a); });
  gui::set_menus(app,
                 {gui::Menu{kMenuName,
                            {gui::MenuItem::action_item("检查更新…", CheckForUpdates{}),
                             gui::MenuItem::separator(),
                             gui::MenuItem::action_item("退出 PeluClass · 佩露中文", Quit{})}}});
  app.on_quit([](gui::App&) { wexa_update_cleanup(); });
  wexa_update_start();
}

void run_tray_check(gui::App& app, bool has_tray, std::function<std::uint64_t()> logged_errors,
                    std::function<void(const std::string&)> fail) {
  app.foreground()
      .spawn([&app, has_tray, logged_errors = std::move(logged_errors),
              fail = std::move(fail)]() -> gui::Task<void> {
        auto window = main_window(app);
        if (!window) {
          fail("the home window starts shown");
          co_return;
        }
        co_await app.foreground().timer(800ms);
        if (!native::window_is_visible(*window, app)) {
          fail("the home window starts shown");
          co_return;
        }
        if (!has_tray) {
          if (const auto errors = logged_errors(); errors != 0) {
            fail(fmt::format("showing the window logged {} Qt errors", errors));
            co_return;
          }
          std::fprintf(stderr, "TRAY_OK tray=none close=quit\n");
          std::fflush(stderr);
          native::close_window(*window, app);  // the last window: the program ends
          co_return;
        }
        std::uint32_t width = 0;
        const bool own = wexa_tray_icon_size(&width) == 1;
        if (!own || width < 16 || width > 48) {
          fail(fmt::format("the tray shows {} at {}", own ? "the app's icon" : "another icon",
                           width));
          co_return;
        }
        // hide_on_close is expected to refuse this close, which keeps the handle usable for the
        // visibility tests below.
        native::close_window(*window, app);
        co_await app.foreground().timer(400ms);
        if (native::window_is_visible(*window, app)) {
          fail("closing the home window did not hide it");
          co_return;
        }
        // Takes the same path as a request from the tray; 800 ms spans about three polls of
        // poll_tray.
        wexa_tray_set_request(1);
        co_await app.foreground().timer(800ms);
        if (!native::window_is_visible(*window, app)) {
          fail("打开 did not bring the home window back");
          co_return;
        }
        if (const auto errors = logged_errors(); errors != 0) {
          fail(fmt::format("hiding or showing the window logged {} Qt errors", errors));
          co_return;
        }
        std::fprintf(stderr, "TRAY_OK hide=true open=true own_icon=%u\n", width);
        std::fflush(stderr);
        // Ends through quit_app, so the app exits without a question only if no upload is
        // reported.
        wexa_tray_set_request(2);
      })
      .detach();
}

}  // namespace tray
