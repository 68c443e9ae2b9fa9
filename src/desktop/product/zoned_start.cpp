/*
 * Turns an RFC 3339 time into a month, day and clock time in a named zone, going through seconds
 * since the epoch so that the offset written in the text does not matter: 2025-01-09T16:30:00Z in
 * Asia/Shanghai reads 01 月 10 日, 00:30.
 */
#include "desktop/product/zoned_start.hpp"

#include <QDateTime>
#include <QTimeZone>
#include <cstdio>

#include "core/base/rfc3339.hpp"
#include "desktop/workspace/ui/time_label.hpp"

namespace product::schedule {

std::string zoned_start_text(std::string_view rfc3339, const std::string& zone) {
  const auto parsed = base::rfc3339::parse(rfc3339);
  if (!parsed) return std::string(rfc3339);
  const QTimeZone time_zone(QByteArray::fromStdString(zone));
  if (zone.empty() || !time_zone.isValid()) return workspace::ui::time_label::date(rfc3339);
  const QDateTime at = QDateTime::fromSecsSinceEpoch(parsed->seconds, time_zone);
  // The text takes 21 bytes in UTF-8 plus the terminator, as each of the three wide characters is
  // three bytes.
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02d 月 %02d 日\u3000%02d:%02d", at.date().month(),
                at.date().day(), at.time().hour(), at.time().minute());
  return buf;
}

}  // namespace product::schedule
