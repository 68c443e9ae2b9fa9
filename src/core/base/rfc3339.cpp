/*
 * Converts between instants and RFC 3339 text. A Timestamp holds UTC seconds, the nanoseconds
 * counted forward from them, and the offset its text is written in. parse() reads the fields in
 * order through Reader, checks their ranges once the whole text is read, and subtracts the offset
 * from the local time; format() adds it back and finds the date again. Both go through day counts
 * from 1970, and rounding down keeps the times before it right.
 */
#include "core/base/rfc3339.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>

namespace base::rfc3339 {
namespace {

constexpr std::int64_t kSecondsPerDay = 86'400;

// Rounds down where / rounds toward zero: -1 / 1000 is 0, but this gives -1, the second that holds
// the last millisecond before 1970.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Taken directly, not as a - floor_div(a, b) * b: that product overflows within b of INT64_MIN.
std::int64_t floor_mod(std::int64_t a, std::int64_t b) {
  const std::int64_t r = a % b;
  return r != 0 && ((r < 0) != (b < 0)) ? r + b : r;
}

bool is_leap_year(std::int64_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must be 1 to 12, as it indexes the table; parse() checks it first.
int days_in_month(std::int64_t year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's civil calendar algorithm).
std::int64_t days_from_civil(std::int64_t y, int m, int d) {
  // January and February count with the year before, which puts the leap day at the year's end,
  // where it shifts no other month.
  y -= m <= 2;
  const std::int64_t era = floor_div(y, 400);
  const std::int64_t yoe = y - era * 400;
  // Counting months from March as 0, (153 * month + 2) / 5 is the number of days before that
  // month: 0 for March, 31 for April, 61 for May.
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 146'097 days make 400 years, and 719'468 lie between 0000-03-01 and 1970-01-01. For 1970-03-01
  // the sum is 584'388 + 135'139 - 719'468 = 59.
  return era * 146'097 + doe - 719'468;
}

struct Civil {
  std::int64_t year;
  int month;
  int day;
};

// The inverse of days_from_civil(), with the same years starting in March.
Civil civil_from_days(std::int64_t z) {
  z += 719'468;
  const std::int64_t era = floor_div(z, 146'097);
  const std::int64_t doe = z - era * 146'097;
  // The corrections take out leap days so that a year's last day stays in it: day 1460, a 29
  // February, gives 1459 / 365 = 3, where 1460 / 365 would already give 4.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February go back to the calendar year they belong to.
  return {yoe + era * 400 + (m <= 2), m, d};
}

// A cursor over text it does not own; pos_ never passes the end, and a failed read leaves it where
// it was.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // Exactly `count` decimal digits.
  std::optional<int> digits(int count) {
    // Compared as what is left, which cannot wrap because pos_ is at most the size.
    if (text_.size() - pos_ < static_cast<std::size_t>(count)) return std::nullopt;
    int value = 0;
    for (int i = 0; i < count; ++i) {
      const char c = text_[pos_ + i];
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
    }
    pos_ += count;
    return value;
  }
  bool take(char c) {
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  std::optional<char> next() {
    if (pos_ == text_.size()) return std::nullopt;
    return text_[pos_++];
  }
  bool at_digit() const { return pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9'; }
  bool done() const { return pos_ == text_.size(); }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// Cuts, never rounds: 5'000'000 nanoseconds become "005000000", and 3 digits of that give ".005".
// The padding keeps the leading zeros.
std::string fraction_text(std::uint32_t nanos, int digits) {
  if (digits <= 0) return {};
  std::string all = fmt::format("{:09}", nanos);
  return "." + all.substr(0, static_cast<std::size_t>(digits));
}

std::string date_time_text(std::int64_t local_seconds) {
  const std::int64_t days = floor_div(local_seconds, kSecondsPerDay);
  const std::int64_t second_of_day = local_seconds - days * kSecondsPerDay;
  const Civil date = civil_from_days(days);
  // Other years get a sign and at least five digits, as in "+12345" or "-00001"; parse() does not
  // read these back, since it takes exactly four digits.
  const std::string year = date.year >= 0 && date.year <= 9999 ? fmt::format("{:04}", date.year)
                                                               : fmt::format("{:+06}", date.year);
  return fmt::format("{}-{:02}-{:02}T{:02}:{:02}:{:02}", year, date.month, date.day,
                     second_of_day / 3600, second_of_day / 60 % 60, second_of_day % 60);
}

}  // namespace

Timestamp Timestamp::from_unix_ms(std::int64_t unix_ms, std::int32_t offset_seconds) {
  const std::int64_t seconds = floor_div(unix_ms, 1000);
  // The remainder is never negative: -1 ms becomes second -1 and 999'000'000 nanoseconds.
  const auto nanos = static_cast<std::uint32_t>(floor_mod(unix_ms, 1000) * 1'000'000);
  return {seconds, nanos, offset_seconds};
}

Timestamp Timestamp::from_unix_ns(std::int64_t unix_ns, std::int32_t offset_seconds) {
  const std::int64_t seconds = floor_div(unix_ns, 1'000'000'000);
  const auto nanos = static_cast<std::uint32_t>(floor_mod(unix_ns, 1'000'000'000));
  return {seconds, nanos, offset_seconds};
}

std::int64_t Timestamp::unix_ms() const {
  // Before 1970 the whole seconds are taken one short, so that the earliest millisecond a
  // 64-bit count holds is reached without passing below it.
  const std::int64_t ms = nanos / 1'000'000;
  // Second -1 with 999 ms gives 0 * 1000 + (999 - 1000) = -1.
  if (seconds < 0) return (seconds + 1) * 1000 + (ms - 1000);
  return seconds * 1000 + ms;
}

Timestamp Timestamp::plus_seconds(std::int64_t delta) const {
  return {seconds + delta, nanos, offset_seconds};
}

std::optional<Timestamp> parse(std::string_view text) {
  Reader r(text);
  const auto year = r.digits(4);
  if (!year || !r.take('-')) return std::nullopt;
  const auto month = r.digits(2);
  if (!month || !r.take('-')) return std::nullopt;
  const auto day = r.digits(2);
  if (!day) return std::nullopt;
  const auto separator = r.next();
  // At the end of the text the optional is empty and equals none of these, so that is refused too.
  if (separator != 'T' && separator != 't' && separator != ' ') return std::nullopt;
  const auto hour = r.digits(2);
  if (!hour || !r.take(':')) return std::nullopt;
  const auto minute = r.digits(2);
  if (!minute || !r.take(':')) return std::nullopt;
  const auto second = r.digits(2);
  if (!second) return std::nullopt;

  std::uint32_t nanos = 0;
  if (r.take('.')) {
    if (!r.at_digit()) return std::nullopt;
    int count = 0;
    while (r.at_digit()) {
      const char c = *r.next();
      // Digits past the ninth are read but dropped, without rounding.
      if (count < 9) nanos = nanos * 10 + static_cast<std::uint32_t>(c - '0');
      ++count;
    }
    // Scales a short fraction up to nanoseconds: ".5" leaves 5 after one digit, and eight more
    // steps make it 500'000'000.
    for (; count < 9; ++count) nanos *= 10;
  }

  std::int32_t offset = 0;
  const auto zone = r.next();
  if (zone == 'Z' || zone == 'z') {
    offset = 0;
  } else if (zone == '+' || zone == '-') {
    const auto offset_hours = r.digits(2);
    if (!offset_hours || !r.take(':')) return std::nullopt;
    const auto offset_minutes = r.digits(2);
    if (!offset_minutes || *offset_hours > 23 || *offset_minutes > 59) return std::nullopt;
    // East of UTC is positive: "+02:00" gives 7200, "-01:30" gives -5400.
    offset = (*offset_hours * 3600 + *offset_minutes * 60) * (zone == '-' ? -1 : 1);
  } else {
    return std::nullopt;
  }
  if (!r.done()) return std::nullopt;

  // The month is tested before days_in_month() uses it. Second 60 is let through for leap seconds
  // and counts as the first second of the next minute.
  if (*month < 1 || *month > 12 || *day < 1 || *day > days_in_month(*year, *month) || *hour > 23 ||
      *minute > 59 || *second > 60) {
    return std::nullopt;
  }
  const std::int64_t local =
      days_from_civil(*year, *month, *day) * kSecondsPerDay + *hour * 3600 + *minute * 60 + *second;
  return Timestamp{local - offset, nanos, offset};
}

std::optional<std::int64_t> parse_ms(std::string_view text) {
  const auto time = parse(text);
  if (!time) return std::nullopt;
  return time->unix_ms();
}

std::string format(const Timestamp& time) {
  // Picks the shortest of 0, 3, 6 or 9 digits that loses nothing: 500'000'000 is written ".500",
  // 1'500 as ".000001500".
  int digits = 9;
  if (time.nanos == 0) {
    digits = 0;
  } else if (time.nanos % 1'000'000 == 0) {
    digits = 3;
  } else if (time.nanos % 1'000 == 0) {
    digits = 6;
  }
  const std::int32_t offset = time.offset_seconds;
  // Split without the sign, which is written apart: -5400 gives 90 minutes, so "-01:30".
  const std::int32_t offset_minutes = std::abs(offset) / 60;
  return fmt::format("{}{}{}{:02}:{:02}", date_time_text(time.seconds + offset),
                     fraction_text(time.nanos, digits), offset < 0 ? '-' : '+', offset_minutes / 60,
                     offset_minutes % 60);
}

std::string format_utc(std::int64_t unix_ms) {
  return format(Timestamp::from_unix_ms(unix_ms));
}

std::string format_utc_ms(std::int64_t unix_ms, int fraction_digits) {
  const Timestamp time = Timestamp::from_unix_ms(unix_ms);
  // The digit count is fixed here, unlike in format(): a whole second with 3 digits still ends in
  // ".000Z".
  return date_time_text(time.seconds) +
         fraction_text(time.nanos, std::clamp(fraction_digits, 0, 9)) + "Z";
}

}  // namespace base::rfc3339
