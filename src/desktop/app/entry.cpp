#include "desktop/app/entry.hpp"

#include <QApplication>
#include <cstdlib>

#include "core/base/json.hpp"
#include "core/base/utf8.hpp"
#include "core/base/version.hpp"
#include "core/media_diagnostics/recorder.hpp"
#include "desktop/app/arguments.hpp"
#include "desktop/app/deep_links.hpp"
#include "desktop/app/diagnostics_logger.hpp"
#include "desktop/app/main_window.hpp"
#include "desktop/app/one_shot_checks.hpp"
#include "desktop/app/runtime_check.hpp"
#include "desktop/native/wexa.h"
#include "desktop/tray/tray.hpp"

namespace app {

namespace {

std::string environment_text(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !base::utf8::is_valid(value)) return {};
  return value;
}

}  // namespace

bool hand_off_to_running_instance(const std::vector<std::string>& arguments) {
  const auto link = deep_link_argument(arguments);
  const bool pass = link && link->find('\0') == std::string::npos;
  return wexa_single_instance(pass ? link->c_str() : nullptr) == 1;
}

int main(const std::vector<std::string>& arguments) {
  media_diagnostics::set_version(std::string(base::version()));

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

  DiagnosticsLogger::install();
  const StartFlags flags = read_start_flags(arguments);

  gui::App application;
  // Closing a window never ends the program by itself: the tray or the last-window rule decides.
  QApplication::setQuitOnLastWindowClosed(false);
  queue_deep_link(deep_link_argument(arguments));
  run_main_window(flags, arguments, application);
  return application.run();
}

}  // namespace app
