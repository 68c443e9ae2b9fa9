/*
 * Reads settings from environment variables and prints result lines.
 */
#include "core/checks/settings.hpp"

#include <cstdio>
#include <cstdlib>

#include "core/base/utf8.hpp"

namespace checks {

std::optional<std::string> setting(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  std::string text(value);
  // Text that is not valid UTF-8 is reported like an unset variable, so callers cannot tell the
  // two apart.
  if (!base::utf8::is_valid(text)) return std::nullopt;
  return text;
}

bool disconnect_test_on() {
  const auto value = setting("WEXA_CONTROL_DISCONNECT_TEST");
  return value && *value == "1";
}

void print_line(const char* line) {
  std::fputs(line, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace checks
