/*
 * Looks up the local participant's media user id in the room document, giving nothing when the
 * plan, the binding or a text id is absent.
 */
#include "core/transport/loopback/vendor_user.hpp"

namespace transport::loopback {

using base::json::member_or_null;

std::optional<std::string> local_vendor_user_id(const base::json::Json& document,
                                                const base::json::Json& participant) {
  const auto& bindings = member_or_null(member_or_null(document, "mediaPlan"), "bindings");
  if (!bindings.is_array()) return std::nullopt;
  const auto& id = member_or_null(participant, "id");
  for (const auto& binding : bindings) {
    if (!(member_or_null(binding, "participantId") == id)) continue;
    const auto& vendor = member_or_null(binding, "vendorUserId");
    // The first matching binding decides; later ones for the same participant are not tried.
    if (!vendor.is_string()) return std::nullopt;
    return vendor.get<std::string>();
  }
  return std::nullopt;
}

}  // namespace transport::loopback
