#pragma once
// The latest of the times that a list of service records carries as RFC 3339 text.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/rfc3339.hpp"

namespace checks {

// Texts that do not parse are skipped; of equal instants the later one in the list wins. The
// result is in UTC. Nothing when no text parses.
template <class Record, class TimeOf>
std::optional<base::rfc3339::Timestamp> latest_time(const std::vector<Record>& records,
                                                    TimeOf time_of) {
  std::optional<base::rfc3339::Timestamp> best;
  for (const auto& record : records) {
    auto parsed = base::rfc3339::parse(std::string_view(time_of(record)));
    if (!parsed) continue;
    parsed->offset_seconds = 0;
    if (!best || *parsed >= *best) best = *parsed;
  }
  return best;
}

inline std::optional<base::rfc3339::Timestamp> latest_time(const std::vector<std::string>& texts) {
  return latest_time(texts, [](const std::string& text) { return std::string_view(text); });
}

}  // namespace checks
