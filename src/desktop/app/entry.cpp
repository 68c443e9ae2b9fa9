#include "app/entry.hpp"

#include <cstdio>
#include <cstdlib>

#include "app/one_shot_checks.hpp"
#include "app/quit_signals.hpp"
#include "core/base/json.hpp"
#include "core/base/version.hpp"
#include "core/media_diagnostics/recorder.hpp"

namespace app {
namespace {

int run(const std::vector<std::string>& arguments) {
  media_diagnostics::record("app-start", base::json::Json::object());
  if (const OneShotCheck* check = requested_check(arguments)) return run_one_shot_check(*check);
  return 0;
}

}  // namespace

int main(const std::vector<std::string>& arguments) {
  media_diagnostics::set_version(std::string(base::version()));
  // Before any thread starts, so that none of them takes the signals. Nothing that runs before
  // the UI can be stopped half-way, so a signal ends the process here, with the log complete
  // and the shell's exit code for that signal.
  QuitSignals quit([](int signal) {
    media_diagnostics::flush_and_close();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(128 + signal);
  });
  const int code = run(arguments);
  media_diagnostics::flush_and_close();
  return code;
}

}  // namespace app
