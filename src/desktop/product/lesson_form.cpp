/*
 * Turns the form's day, start minute and length into the times to send, and into the texts that
 * show the same choice. local_start_time first resolves the wall time to an instant, then adds the
 * length and writes both ends with their UTC offsets beside the computer's zone name. The text
 * functions work on calendar fields and minutes alone and never ask the system clock.
 */
#include "desktop/product/lesson_form.hpp"

#include <time.h>

#include <array>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "desktop/product/lesson_start_text.hpp"
#include "desktop/product/lesson_times.hpp"

namespace product::schedule {

namespace {

using namespace std::chrono;

constexpr int kMinutesPerDay = 1440;

// What follows "zoneinfo/" in a path to a zone file; the text itself otherwise.
std::string zone_of_path(std::string text) {
  // "zoneinfo/" has nine characters, so "/usr/share/zoneinfo/Asia/Shanghai" gives "Asia/Shanghai".
  if (const auto at = text.find("zoneinfo/"); at != std::string::npos) return text.substr(at + 9);
  return text;
}

std::string trimmed(std::string text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// The instants whose local fields are the naive ones (none, one or two), earliest first.
std::optional<std::time_t> resolve_local(year_month_day date, int minute) {
  std::optional<std::time_t> best;
  // Tries the wall time as standard time, as summer time and as the C library decides. When clocks
  // go back from 02:00 to 01:00, 01:30 exists twice: the summer reading is an hour earlier than
  // the standard one, and the smaller instant is kept below.
  for (const int dst : {0, 1, -1}) {
    std::tm naive{};
    naive.tm_year = static_cast<int>(date.year()) - 1900;
    naive.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
    naive.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
    naive.tm_hour = minute / 60;
    naive.tm_min = minute % 60;
    naive.tm_isdst = dst;
    // mktime normalises the fields it is given, so it works on a copy and `naive` stays intact for
    // the comparison.
    std::tm probe = naive;
    const std::time_t at = ::mktime(&probe);
    std::tm back{};
    if (!::localtime_r(&at, &back)) continue;
    // mktime moves a time the clocks skip; the way back then tells another wall time.
    if (back.tm_year != naive.tm_year || back.tm_mon != naive.tm_mon ||
        back.tm_mday != naive.tm_mday || back.tm_hour != naive.tm_hour ||
        back.tm_min != naive.tm_min)
      continue;
    if (!best || at < *best) best = at;
  }
  return best;
}

// The offset is the one in force at this instant, so the start and end of a lesson that spans a
// clock change carry different offsets.
std::string rfc3339_local(std::time_t at) {
  std::tm fields{};
  ::localtime_r(&at, &fields);
  char buf[32];
  const std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &fields);
  return std::string(buf, n) + utc_offset_text(fields.tm_gmtoff);
}

}  // namespace

std::string zone_name_from(const char* tz, const std::filesystem::path& zone_file,
                           const std::filesystem::path& localtime_link) {
  if (tz && *tz) {
    // A leading colon is allowed in TZ and is not part of the name. A value of ":" alone leaves
    // nothing and falls through to the zone file.
    std::string zone = tz[0] == ':' ? std::string(tz + 1) : std::string(tz);
    if (!zone.empty()) return zone_of_path(std::move(zone));
  }
  if (std::ifstream file(zone_file); file) {
    std::string line;
    std::getline(file, line);
    if (auto zone = trimmed(std::move(line)); !zone.empty()) return zone;
  }
  std::error_code error;
  // The error_code form doesn't throw: a missing path or a plain file in place of a link simply
  // leads to "UTC".
  const auto target = std::filesystem::read_symlink(localtime_link, error);
  if (!error && target.string().find("zoneinfo/") != std::string::npos)
    return zone_of_path(target.string());
  return "UTC";
}

std::string system_zone_name() {
  return zone_name_from(std::getenv("TZ"), "/etc/timezone", "/etc/localtime");
}

std::expected<Json, std::string> local_start_time(const ScheduleForm& form) {
  // The assert stops a debug build; the check after it covers builds where asserts are compiled
  // out.
  assert(form.start_minute >= 0 && form.start_minute < kMinutesPerDay);
  // Never sent: a form holds no such minute.
  if (form.start_minute < 0 || form.start_minute >= kMinutesPerDay)
    return std::unexpected(std::string("开始时间无效"));
  const auto start = resolve_local(form.date, form.start_minute);
  if (!start) return std::unexpected(std::string(kSkippedStartText));
  // The length is added to the instant, not to the wall time. If clocks jump from 02:00 to 03:00,
  // 90 minutes from 01:00 end at 03:30.
  const std::time_t end = *start + static_cast<std::time_t>(form.duration_minutes) * 60;
  Json out = Json::object();
  out["startsAt"] = rfc3339_local(*start);
  out["endsAt"] = rfc3339_local(end);
  out["timeZone"] = system_zone_name();
  return out;
}

std::string minute_of_day_text(int minute) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d:%02d", (minute / 60) % 24, minute % 60);
  return buf;
}

std::string form_date_text(year_month_day date, year this_year) {
  std::string text;
  if (date.year() != this_year) text = std::to_string(static_cast<int>(date.year())) + "年";
  return text + std::to_string(static_cast<unsigned>(date.month())) + "月" +
         std::to_string(static_cast<unsigned>(date.day())) + "日 周" +
         std::string(weekday_name(date));
}

std::string form_summary_text(const ScheduleForm& form, year this_year, const std::string& zone) {
  // A start of 1410 and a length of 60 give 1470, shown as "00:30" with the next-day mark. An end
  // of exactly 1440 reads "00:00" and is marked too.
  const int end = form.start_minute + form.duration_minutes;
  return form_date_text(form.date, this_year) + "\u3000" + minute_of_day_text(form.start_minute) +
         "\u2013" + minute_of_day_text(end) + (end >= kMinutesPerDay ? "（次日）" : "") + "\u3000" +
         zone + " 时间";
}

}  // namespace product::schedule
