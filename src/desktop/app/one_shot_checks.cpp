/*
 * Runs a self-check named on the command line and turns its result into an exit code. The table
 * stores plain function pointers, so the checks that need loopback parts are wrapped in functions
 * without parameters. A lookup returns a pointer into that table, which the runner then calls.
 */
#include "desktop/app/one_shot_checks.hpp"

#include <algorithm>
#include <cstdio>

#include "core/checks/course_invitation.hpp"
#include "core/checks/live_parts.hpp"
#include "core/checks/material_smoke.hpp"
#include "core/checks/oidc_smoke.hpp"
#include "core/checks/pdf_view.hpp"
#include "core/control/auth/email_smoke.hpp"

namespace app {
namespace {

std::expected<void, std::string> material_smoke() {
  return checks::run_material_smoke(checks::loopback_parts());
}

std::expected<void, std::string> control_smoke() {
  return checks::run_course_invitation_check(checks::loopback_parts());
}

std::expected<void, std::string> oidc_provider_smoke() {
  return checks::run_oidc_provider_smoke(checks::loopback_parts());
}

}  // namespace

std::span<const OneShotCheck> one_shot_checks() {
  // Static, because the span and the pointers from requested_check refer to it after the return.
  static const OneShotCheck checks[] = {
      {"--email-auth-smoke", "EMAIL_AUTH_SMOKE_FAILED: ", &control::auth::run_email_auth_smoke},
      {"--oidc-provider-smoke", "OIDC_PROVIDER_SMOKE_FAILED: ", &oidc_provider_smoke},
      {"--material-smoke", "MATERIAL_SMOKE_FAILED: ", &material_smoke},
      {"--pdf-view-smoke", "PDF_VIEW_SMOKE_FAILED: ", &checks::pdf_view::run},
      {"--control-smoke", "CONTROL_SMOKE_FAILED: ", &control_smoke},
  };
  return checks;
}

const OneShotCheck* requested_check(const std::vector<std::string>& arguments) {
  // The table's order decides, not the command line's: "--control-smoke --material-smoke" runs the
  // material check alone.
  for (const OneShotCheck& check : one_shot_checks())
    if (std::find(arguments.begin(), arguments.end(), check.option) != arguments.end())
      return &check;
  return nullptr;
}

int run_one_shot_check(const OneShotCheck& check) {
  auto result = check.run();
  if (result) return 0;
  // Flushed first, so that the check's own output comes before the failure line when both streams
  // share a terminal.
  std::fflush(stdout);
  const std::string line = std::string(check.failure_prefix) + result.error() + "\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  return 1;
}

}  // namespace app
