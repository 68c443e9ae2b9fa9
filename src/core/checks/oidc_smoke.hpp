#pragma once
// The identity-provider sign-in self-check ("--oidc-provider-smoke"): a teacher and a student
// sign in through the configured OpenID Connect service with the test browser, each login is
// renewed once, the teacher sets up a studio, a course and a lesson, invites the student, and
// both meet in the live room check.
#include <expected>
#include <string>

#include "core/checks/live_parts.hpp"
#include "core/control/control_client.hpp"

namespace checks {

// Prints its result line on success (the live room check's lines before it); the failure text
// otherwise.
std::expected<void, std::string> run_oidc_provider_smoke(const LiveParts& live);

// One role's sign-in with the test browser, then a forced renewal proven by GET "v1/account".
std::expected<void, std::string> sign_in_with_test_browser(const control::ControlClient& client,
                                                           const std::string& role);

// The steps after the studio exists: course, invitation and its acceptance, lesson and the
// live room check.
std::expected<void, std::string> run_studio_steps(const LiveParts& live,
                                                  const control::ControlClient& teacher,
                                                  const control::ControlClient& student,
                                                  const std::string& studio_id);

}  // namespace checks
