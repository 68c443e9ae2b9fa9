#pragma once
// The lesson form's times: the local start and end it sends, the computer's zone name, and the
// texts the form shows for a day, a minute of the day and the whole choice.
#include <chrono>
#include <expected>
#include <filesystem>
#include <string>

#include "core/base/json.hpp"
#include "desktop/product/product_root.hpp"

namespace product::schedule {

inline constexpr const char* kSkippedStartText = "这个时间因夏令时调整不存在，请换一个开始时间";

// The computer's IANA zone name: from TZ, else /etc/timezone, else the /etc/localtime link;
// "UTC" when none reads.
std::string system_zone_name();
// The same from the given TZ value (may be null), zone file and link.
std::string zone_name_from(const char* tz, const std::filesystem::path& zone_file,
                           const std::filesystem::path& localtime_link);

// {"startsAt", "endsAt", "timeZone"} of the form's day and start in local time, the end the
// exact length later. A start the clocks repeat is the earlier instant; one they skip fails
// with kSkippedStartText. A start minute above 1439 is the caller's fault.
std::expected<Json, std::string> local_start_time(const ScheduleForm& form);

// "09:00" of a minute of the day, the hour taken modulo 24 (1470 gives "00:30").
std::string minute_of_day_text(int minute);
// "3月14日 周五", with "2027年" before it when the year is not this local year.
std::string form_date_text(std::chrono::year_month_day date, std::chrono::year this_year);
// "{date}　{start}–{end}{（次日）}　{zone} 时间".
std::string form_summary_text(const ScheduleForm& form, std::chrono::year this_year,
                              const std::string& zone);

}  // namespace product::schedule
