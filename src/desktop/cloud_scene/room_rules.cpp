/*
 * Turns loosely typed room records into typed values. A missing or wrongly typed field becomes
 * null, none, zero or false instead of an exception, so callers can chain the readers without
 * checking each level. video_bindings and lease_identity are built from these small readers, and
 * no changing state is kept.
 */
#include "desktop/cloud_scene/room_rules.hpp"

#include "core/control/scene_replica/replica.hpp"

namespace cloud_scene {

using base::json::Json;

std::optional<std::uint64_t> decimal(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  return control::scene_replica::read_revision(value.get_ref<const std::string&>());
}

// The reference points into value or to the static null, so value must outlive it.
const Json& member(const Json& value, std::string_view key) {
  static const Json kNull;
  if (!value.is_object()) return kNull;
  const auto found = value.find(key);
  return found == value.end() ? kNull : *found;
}

std::uint64_t revision_or_zero(const Json& record, std::string_view key) {
  return decimal(member(record, key)).value_or(0);
}

std::optional<base::Uuid> uuid_text(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  return base::Uuid::parse(value.get_ref<const std::string&>());
}

bool flag(const Json& value, std::string_view key) {
  const Json& found = member(value, key);
  return found.is_boolean() && found.get<bool>();
}

VideoBindings video_bindings(const Json& participants, const Json& media_plan) {
  VideoBindings out;
  const Json& room = member(media_plan, "providerRoomId");
  const Json& bindings = member(media_plan, "bindings");
  if (!room.is_string() || room.get_ref<const std::string&>().empty() || !bindings.is_array() ||
      !participants.is_array())
    return out;
  for (const Json& binding : bindings) {
    const auto id = uuid_text(member(binding, "participantId"));
    const Json& vendor = member(binding, "vendorUserId");
    if (!id || !vendor.is_string() || vendor.get_ref<const std::string&>().empty()) continue;
    for (const Json& p : participants) {
      // Compares the raw JSON values, not parsed ids: two spellings of one UUID do not match here,
      // though both would give the same key.
      if (member(p, "id") != member(binding, "participantId")) continue;
      if (member(p, "status") != "present" || !flag(p, "canPublishVideo")) continue;
      // When several bindings name one participant, the last valid one wins.
      out.insert_or_assign(*id, std::pair{room.get<std::string>(), vendor.get<std::string>()});
      break;
    }
  }
  return out;
}

bool same_bindings(const VideoBindings& a, const VideoBindings& b) {
  if (a.size() != b.size()) return false;
  // Keys are unique and the sizes equal, so looking up one way is enough.
  for (const auto& [id, names] : b) {
    const auto found = a.find(id);
    if (found == a.end() || found->second != names) return false;
  }
  return true;
}

std::optional<model::pdf_view::LeaseIdentity> lease_identity(
    const Json& participant, const control::room::RoomHandle& room) {
  const auto id = uuid_text(member(participant, "id"));
  const auto version = decimal(member(participant, "version"));
  const auto connection = base::Uuid::parse(room.connectionId);
  const auto term = control::scene_replica::read_revision(room.leaseTerm);
  // All four parts are needed; a partial identity could not be compared with a lease holder.
  if (!id || !version || !connection || !term) return std::nullopt;
  return model::pdf_view::LeaseIdentity{*id, *connection, *version, *term};
}

}  // namespace cloud_scene
