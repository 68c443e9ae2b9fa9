#include "desktop/app/entry.hpp"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "core/base/json.hpp"
#include "core/base/utf8.hpp"
#include "core/base/version.hpp"
#include "core/media_diagnostics/recorder.hpp"
#include "desktop/app/arguments.hpp"
#include "desktop/app/assets.hpp"
#include "desktop/app/deep_links.hpp"
#include "desktop/app/diagnostics_logger.hpp"
#include "desktop/app/main_window.hpp"
#include "desktop/app/one_shot_checks.hpp"
#include "desktop/app/quit_signals.hpp"
#include "desktop/app/runtime_check.hpp"
#include "desktop/app/usage.hpp"
#include "desktop/native/web/engine.hpp"
#include "desktop/native/wexa.h"

namespace app {

namespace {

// While the UI runs, a quit signal quits it on the UI thread, so the quit observers run.
std::mutex running_mutex;
gui::App* running_app = nullptr;  // guarded by running_mutex
int quit_signal = 0;              // guarded by running_mutex

std::function<void()>& start_preparation() {
  static std::function<void()> prepare;
  return prepare;
}

struct RunningApp {
  explicit RunningApp(gui::App& app) {
    std::lock_guard lock(running_mutex);
    running_app = &app;
  }
  ~RunningApp() {
    std::lock_guard lock(running_mutex);
    running_app = nullptr;
  }
};

bool quit_running_app(int signal) {
  std::lock_guard lock(running_mutex);
  if (!running_app) return false;
  quit_signal = signal;
  gui::App* app = running_app;
  app->foreground().post([app] { app->quit(); });
  return true;
}

std::string environment_text(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !base::utf8::is_valid(value)) return {};
  return value;
}

int run(const std::vector<std::string>& arguments) {
  if (has_argument(arguments, "--windows-update-smoke")) {
    const std::string feed = environment_text("WEXA_UPDATE_TEST_URL");
    const std::string key = environment_text("WEXA_UPDATE_TEST_PUBLIC_KEY");
    return wexa_update_self_test(feed.c_str(), key.c_str());
  }
  if (has_argument(arguments, "--windows-runtime-smoke")) {
    const auto checked = runtime_self_check(installed_probes());
    auto data = base::json::Json::object();
    data["ok"] = checked.has_value();
    data["error"] = checked ? base::json::Json(nullptr) : base::json::Json(checked.error());
    media_diagnostics::record("runtime-smoke", std::move(data));
    return checked ? 0 : 1;
  }

  media_diagnostics::record("app-start", base::json::Json::object());
  if (const OneShotCheck* check = requested_check(arguments)) return run_one_shot_check(*check);

  if (!has_option_argument(arguments) && !hand_off_to_running_instance(arguments)) return 0;
  const StartFlags flags = read_start_flags(arguments);
  // The board's unattended run joins no call: the preparation would only compete with it.
  if (start_preparation() && !(flags.smoke && !flags.rtc && !flags.embed)) start_preparation()();

  DiagnosticsLogger::install();

  native::web::prepare_engine();  // the courseware scheme exists before the application
  gui::App application;
  application.set_assets(assets());
  // Closing a window never ends the program by itself: the tray or the last-window rule decides.
  QApplication::setQuitOnLastWindowClosed(false);
  queue_deep_link(deep_link_argument(arguments));
  const MainWindowRun run = run_main_window(flags, arguments, application);
  RunningApp running(application);
  return application.run();
}

}  // namespace

bool hand_off_to_running_instance(const std::vector<std::string>& arguments) {
  const auto link = deep_link_argument(arguments);
  const bool pass = link && link->find('\0') == std::string::npos;
  return wexa_single_instance(pass ? link->c_str() : nullptr) == 1;
}

void set_start_preparation(std::function<void()> prepare) {
  start_preparation() = std::move(prepare);
}

int main(const std::vector<std::string>& arguments) {
  // Before anything that may need a display or writes the diagnostics log.
  if (const auto answered = answer_without_starting(arguments)) return *answered;
  media_diagnostics::set_version(std::string(base::version()));
  // Before any thread starts, so that none of them takes the signals. Nothing that runs before
  // the UI can be stopped half-way, so a signal ends the process here, with the log complete
  // and the shell's exit code for that signal.
  QuitSignals quit([](int signal) {
    if (quit_running_app(signal)) return;
    media_diagnostics::flush_and_close();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(128 + signal);
  });
  int code = run(arguments);
  media_diagnostics::flush_and_close();
  {
    std::lock_guard lock(running_mutex);
    if (quit_signal) code = 128 + quit_signal;  // as the shell reports a signal's end
  }
  return code;
}

}  // namespace app
