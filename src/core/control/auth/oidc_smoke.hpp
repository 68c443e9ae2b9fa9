#pragma once
// The identity-provider sign-in self-check ("--oidc-provider-smoke"): a teacher and a student
// sign in through the configured OpenID Connect service with the test browser, each login is
// renewed once, and the teacher sets up a studio.
#include <expected>
#include <string>

#include "core/control/control_client.hpp"

namespace control::auth {

// Prints its result line on success; the failure text otherwise.
std::expected<void, std::string> run_oidc_provider_smoke();

// One role's sign-in with the test browser, then a forced renewal proven by GET "v1/account".
std::expected<void, std::string> sign_in_with_test_browser(const ControlClient& client,
                                                           const std::string& role);

// The steps after the studio exists: course, invitation, lesson and the live-room check.
// Stands in until the account operations and the live-room check exist; it fails with
// kStudioStepsMissing.
std::expected<void, std::string> run_studio_steps(const ControlClient& teacher,
                                                  const ControlClient& student,
                                                  const std::string& studio_id);
inline constexpr std::string_view kStudioStepsMissing =
    "course, invitation, lesson and live-room steps are not available in this build";

}  // namespace control::auth
