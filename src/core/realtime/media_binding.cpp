/*
 * Compares two media plans as one participant sees them: first four plan-wide fields, then that
 * participant's own binding record. Other participants' bindings are never compared, so a change
 * to theirs leaves the plans equal.
 */
#include "core/realtime/media_binding.hpp"

namespace realtime {
namespace {

using base::json::Json;
using base::json::member_or_null;

// Points into plan; null when "bindings" is no array or no record carries the id.
const Json* binding_of(const Json& plan, std::string_view participant_id) {
  const Json& bindings = member_or_null(plan, "bindings");
  if (!bindings.is_array()) return nullptr;
  for (const Json& record : bindings) {
    const Json& id = member_or_null(record, "participantId");
    if (id.is_string() && id.get_ref<const std::string&>() == participant_id) return &record;
  }
  return nullptr;
}

}  // namespace

bool same_media_binding(const Json& a, const Json& b, std::string_view participant_id) {
  for (const char* key : {"mediaEpoch", "provider", "providerRoomId", "status"}) {
    // A missing field reads as null here, so absent in one plan and null in the other still match.
    if (!base::json::strict_equal(member_or_null(a, key), member_or_null(b, key))) return false;
  }
  const Json* first = binding_of(a, participant_id);
  const Json* second = binding_of(b, participant_id);
  if (first == nullptr) return second == nullptr;
  if (second == nullptr) return false;
  return base::json::strict_equal(member_or_null(*first, "vendorUserId"),
                                  member_or_null(*second, "vendorUserId"));
}

}  // namespace realtime
