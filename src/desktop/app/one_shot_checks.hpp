#pragma once
// The one-shot service self-checks that a command-line option runs before any window opens.
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace app {

struct OneShotCheck {
  std::string_view option;          // "--email-auth-smoke"
  std::string_view failure_prefix;  // "EMAIL_AUTH_SMOKE_FAILED: "
  std::expected<void, std::string> (*run)();
};

// In the order in which they are looked for.
std::span<const OneShotCheck> one_shot_checks();

// The first check whose option is among the arguments (all of them, the program path included).
const OneShotCheck* requested_check(const std::vector<std::string>& arguments);

// Runs the check: exit code 0 on success; on failure its prefix, the text and a line feed on
// standard error, and exit code 1.
int run_one_shot_check(const OneShotCheck& check);

}  // namespace app
