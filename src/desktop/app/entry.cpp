#include "app/entry.hpp"

#include "app/one_shot_checks.hpp"
#include "core/base/json.hpp"
#include "core/base/version.hpp"
#include "core/media_diagnostics/recorder.hpp"

namespace app {

int main(const std::vector<std::string>& arguments) {
  media_diagnostics::set_version(std::string(base::version()));
  media_diagnostics::record("app-start", base::json::Json::object());
  if (const OneShotCheck* check = requested_check(arguments)) return run_one_shot_check(*check);
  return 0;
}

}  // namespace app
