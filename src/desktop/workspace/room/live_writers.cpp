/*
 * Derives the map of permitted live writers from a class snapshot, and separately computes when a
 * media grant is due for renewal. Both are pure functions of their arguments and keep no state.
 */
#include "desktop/workspace/room/live_writers.hpp"

namespace workspace::room {

using base::json::Json;
using base::json::member_at;
using base::json::member_or_null;

std::map<std::string, std::uint64_t> live_writers(const Json& snapshot) {
  std::map<std::string, std::uint64_t> out;
  const Json& bindings = member_at(snapshot, {"mediaPlan", "bindings"});
  const Json& participants = member_or_null(snapshot, "participants");
  if (!bindings.is_array() || !participants.is_array()) return out;
  for (const Json& b : bindings) {
    const Json& vendor = member_or_null(b, "vendorUserId");
    if (!vendor.is_string()) continue;
    for (const Json& p : participants) {
      if (!base::json::strict_equal(member_or_null(p, "id"), member_or_null(b, "participantId")))
        continue;
      const Json& status = member_or_null(p, "status");
      const Json& write = member_or_null(p, "canWriteBoard");
      const Json& version = member_or_null(p, "version");
      if (!status.is_string() || status.get_ref<const std::string&>() != "present") continue;
      if (!write.is_boolean() || !write.get<bool>() || !version.is_string()) continue;
      const auto number = base::json::parse_counter(version.get_ref<const std::string&>());
      // Assignment overwrites, so when several matches pass for one vendor id the last one's
      // version stays.
      if (number) out[vendor.get<std::string>()] = *number;
    }
  }
  return out;
}

SystemTime grant_refresh_at(SystemTime expires_at, SystemTime now) {
  using namespace std::chrono_literals;
  // An expiry already past counts as zero time left, which makes the refresh due at once.
  const auto remaining = expires_at > now ? expires_at - now : SystemTime::duration::zero();
  // With 90 s left the refresh comes in 45 s; at 120 s both branches give 60 s, so the delay does
  // not jump.
  return now + (remaining < 120s ? remaining / 2 : SystemTime::duration(60s));
}

}  // namespace workspace::room
