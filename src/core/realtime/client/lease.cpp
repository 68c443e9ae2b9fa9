/*
 * Reads the participant id out of the identity payload, giving an empty string when it is missing
 * or not text.
 */
#include "core/realtime/client/lease.hpp"

namespace realtime::client {

std::string Lease::own_participant_id() const {
  const base::json::Json& id =
      base::json::member_or_null(base::json::member_or_null(identity, "participant"), "id");
  return id.is_string() ? id.get<std::string>() : std::string();
}

}  // namespace realtime::client
