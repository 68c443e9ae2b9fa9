/*
 * Finds the vendorUserId bound to a participant under mediaPlan.bindings, or nothing when part of
 * that path is absent or of another type.
 */
#include "core/control/checks/vendor_user.hpp"

namespace control::checks {
namespace {

// The static null can be returned by reference and lets lookups chain: it is no object, so a
// further lookup in it gives null again.
const base::json::Json& member_or_null(const base::json::Json& value, const char* key) {
  static const base::json::Json null;
  if (!value.is_object()) return null;
  auto found = value.find(key);
  return found == value.end() ? null : *found;
}

}  // namespace

std::optional<std::string> local_vendor_user_id(const base::json::Json& document,
                                                const base::json::Json& participant) {
  const auto& bindings = member_or_null(member_or_null(document, "mediaPlan"), "bindings");
  if (!bindings.is_array()) return std::nullopt;
  const auto& id = member_or_null(participant, "id");
  for (const auto& binding : bindings) {
    if (!(member_or_null(binding, "participantId") == id)) continue;
    const auto& vendor = member_or_null(binding, "vendorUserId");
    // The first matching binding decides; later ones are not tried.
    if (!vendor.is_string()) return std::nullopt;
    return vendor.get<std::string>();
  }
  return std::nullopt;
}

}  // namespace control::checks
