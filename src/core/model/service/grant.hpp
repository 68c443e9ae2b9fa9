#pragma once
#include <optional>
#include <string>

#include "core/model/wire/front_end.hpp"

// The media credentials of one participant of one class session (POST "sessions/{}/credentials"
// under the tenant's path), with the session's event relay when it has one. Reading checks JSON
// types only; check_grant (grant_check.hpp) checks the values. `token`, `private_map_key` and
// the relay's `ticket` and `key` are secrets: never log or show them.
namespace model::service {

struct RelayFields : wire::Readable<RelayFields> {
  std::string address;  // "a.b.c.d:port" or "[v6]:port"
  std::string ticket;   // standard Base64
  std::string key;      // standard Base64 of 32 bytes

  static const wire::Schema& schema();
  bool operator==(const RelayFields&) const = default;
};

struct Grant : wire::Readable<Grant> {
  std::string provider;
  std::string class_session_id;
  std::string participant_id;
  std::string media_epoch;  // a JSON string, never a number
  std::string app_id;       // decimal text, never a number
  std::string vendor_user_id;
  std::string provider_room_id;
  std::string token;
  std::string private_map_key;
  std::string expires_at;  // time text
  std::string room_protection;
  std::optional<RelayFields> relay;  // may be left off the end of the array form

  static const wire::Schema& schema();
  static std::optional<std::size_t> field_from_str(std::string_view key);
  bool operator==(const Grant&) const = default;
};

}  // namespace model::service
