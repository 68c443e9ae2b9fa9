#pragma once
// A reader for .env files: KEY=VALUE lines, "#" comments, blank lines and quoted values. Values
// are taken literally: no variable expansion, no command substitution.
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace rtc_auth {

using KeyMap = std::map<std::string, std::string, std::less<>>;

// The keys and values of the text, a later line winning over an earlier one; nothing when a line
// is not valid .env syntax. Keys are letters, digits, "_" and "." not starting with a digit, with
// an optional "export " in front. A value is bare (trimmed, ended by " #"), in single quotes
// (literal) or in double quotes (the escapes \n, \t, \r, \", \\ and \$ read; a quote may span
// lines).
std::optional<KeyMap> parse_dotenv(std::string_view text);

}  // namespace rtc_auth
