/*
 * Follows the class document from a transport sender to a participant: the sender's binding gives
 * a participant id, and the present participant with that id gives the identity. The connection
 * and lease term are passed through as given, without a check here. A failure at any step gives no
 * identity.
 */
#include "desktop/workspace/room/live/reading_sender.hpp"

#include <algorithm>

#include "core/control/scene_replica/replica.hpp"

namespace workspace::room::live {

using base::json::Json;
using base::json::member_or_null;

std::optional<model::pdf_view::LeaseIdentity> reading_sender(const Json& document,
                                                             std::string_view sender,
                                                             std::string_view local_vendor_user_id,
                                                             const base::Uuid& connection_id,
                                                             std::uint64_t lease_term) {
  if (sender == local_vendor_user_id) return std::nullopt;
  const Json& bindings = member_or_null(member_or_null(document, "mediaPlan"), "bindings");
  const Json& participants = member_or_null(document, "participants");
  if (!bindings.is_array() || !participants.is_array()) return std::nullopt;
  // Only the first match counts: if its participant is not present, later bindings for the same
  // sender are not tried.
  const auto binding = std::ranges::find_if(bindings, [&](const Json& b) {
    const Json& vendor = member_or_null(b, "vendorUserId");
    return vendor.is_string() && vendor.get_ref<const std::string&>() == sender;
  });
  if (binding == bindings.end()) return std::nullopt;
  const Json& participant_id = member_or_null(*binding, "participantId");
  // A null id would compare equal to the missing id of a malformed participant row, so it is
  // refused before the search.
  if (participant_id.is_null()) return std::nullopt;
  const auto row = std::ranges::find_if(participants, [&](const Json& p) {
    // Presence is part of the search, so an absent row with the same id does not hide a present
    // one further down.
    return member_or_null(p, "id") == participant_id && member_or_null(p, "status") == "present";
  });
  if (row == participants.end()) return std::nullopt;
  const Json& id = member_or_null(*row, "id");
  const Json& version = member_or_null(*row, "version");
  // The ids were compared as JSON values, which may be equal without being strings, and get_ref
  // below needs strings.
  if (!id.is_string() || !version.is_string()) return std::nullopt;
  const auto uuid = base::Uuid::parse(id.get_ref<const std::string&>());
  const auto number = control::scene_replica::read_revision(version.get_ref<const std::string&>());
  if (!uuid || !number) return std::nullopt;
  return model::pdf_view::LeaseIdentity{*uuid, connection_id, *number, lease_term};
}

}  // namespace workspace::room::live
