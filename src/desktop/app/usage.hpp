#pragma once
// The options the program knows, its help and version texts, and the answer to "--help",
// "--version" or an option it does not know, given before anything needs a display.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "desktop/app/arguments.hpp"

namespace app {

struct KnownOption {
  std::string_view option;  // "--courseware-check"
  std::string_view value;   // "FILE" when the next argument is its value, else ""
  std::string_view text;    // one line of help
};

// In the order the help lists them.
std::span<const KnownOption> known_options();

// The help; its first line is the usage line.
std::string help_text();

// The first argument after the program path that begins with "--" and names no known option
// (values of options that take one are skipped). Single-dash arguments are Qt's.
std::optional<std::string> unknown_option(const Arguments& arguments);

// "--help" or "--version": the text on standard output and 0. An unknown option: the usage
// line on standard error and 2. Else none, and the program starts.
std::optional<int> answer_without_starting(const Arguments& arguments);

}  // namespace app
