/*
 * Converts RFC 3339 text to local time fields and prints them. The public functions share one
 * conversion, whose empty result selects the fallback: date and clock hand the input back,
 * clock_of_text gives an empty string.
 */
#include "desktop/workspace/ui/time_label.hpp"

#include <cstdio>
#include <ctime>
#include <optional>

#include "core/base/rfc3339.hpp"

namespace workspace::ui::time_label {

namespace {

std::optional<std::tm> local(std::string_view text) {
  const auto parsed = base::rfc3339::parse(text);
  if (!parsed) return std::nullopt;
  const std::time_t seconds = static_cast<std::time_t>(parsed->seconds);
  std::tm out{};
  if (!::localtime_r(&seconds, &out)) return std::nullopt;
  return out;
}

}  // namespace

std::string date(std::string_view rfc3339) {
  const auto t = local(rfc3339);
  if (!t) return std::string(rfc3339);
  // Seconds east of UTC for the local zone at that moment, not the offset written in the input.
  const long offset = t->tm_gmtoff;
  // The sign is removed first so that quotient and remainder are both positive: -12600 becomes 210
  // minutes and prints as -03:30.
  const long minutes = (offset < 0 ? -offset : offset) / 60;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02d 月 %02d 日\u3000%02d:%02d %c%02ld:%02ld", t->tm_mon + 1,
                t->tm_mday, t->tm_hour, t->tm_min, offset < 0 ? '-' : '+', minutes / 60,
                minutes % 60);
  return buf;
}

std::string clock(std::string_view rfc3339) {
  const auto t = local(rfc3339);
  if (!t) return std::string(rfc3339);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d", t->tm_hour, t->tm_min);
  return buf;
}

std::string clock_of_text(const nlohmann::ordered_json& value) {
  if (!value.is_string()) return {};
  const auto& text = value.get_ref<const std::string&>();
  // Checked before calling clock, which would otherwise echo text that does not parse.
  if (!local(text)) return {};
  return clock(text);
}

}  // namespace workspace::ui::time_label
