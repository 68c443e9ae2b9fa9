#pragma once
// The self-checks' settings from the environment.
#include <optional>
#include <string>

namespace checks {

// The variable's value when it is set and valid UTF-8 (an empty value counts as set).
std::optional<std::string> setting(const char* name);
// WEXA_CONTROL_DISCONNECT_TEST is exactly "1".
bool disconnect_test_on();
// One result line on standard output, flushed.
void print_line(const char* line);

}  // namespace checks
