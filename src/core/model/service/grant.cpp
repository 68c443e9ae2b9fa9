/*
 * Lays out the JSON form of a participant's media credentials and the optional relay part nested
 * in them. Reading settles only presence and types; the values still have to go through
 * check_grant before use.
 */
#include "core/model/service/grant.hpp"

#include "core/model/service/key_table.hpp"

namespace model::service {

using wire::FieldDesc;

const wire::Schema& RelayFields::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&RelayFields::address>("address"),
      wire::required<&RelayFields::ticket>("ticket"),
      wire::required<&RelayFields::key>("key"),
  };
  static constexpr wire::Schema schema{"struct RelayFields", fields};
  return schema;
}

const wire::Schema& Grant::schema() {
  // Table order is also the place order of the array form, so relay must stay last: an optional
  // trailing field can be left off only at the end.
  static constexpr FieldDesc fields[] = {
      wire::required<&Grant::provider>("provider"),
      wire::required<&Grant::class_session_id>("classSessionId"),
      wire::required<&Grant::participant_id>("participantId"),
      wire::required<&Grant::media_epoch>("mediaEpoch"),
      wire::required<&Grant::app_id>("appId"),
      wire::required<&Grant::vendor_user_id>("vendorUserId"),
      wire::required<&Grant::provider_room_id>("providerRoomId"),
      wire::required<&Grant::token>("token"),
      wire::required<&Grant::private_map_key>("privateMapKey"),
      wire::required<&Grant::expires_at>("expiresAt"),
      wire::required<&Grant::room_protection>("roomProtection"),
      wire::optional_trailing<&Grant::relay>("relay"),
  };
  static constexpr wire::Schema schema{"struct Grant", fields};
  return schema;
}

// Uses the schema's own keys; the prefix avoids finding this member itself.
std::optional<std::size_t> Grant::field_from_str(std::string_view key) {
  return service::field_from_str(schema(), key);
}

}  // namespace model::service
