#pragma once
// Whether the service has definitely refused the signed-in user a class they are in.
#include <string_view>

#include "core/control/control_client.hpp"

namespace control {

// One GET of `path` (under "v1/tenants/") with the bearer token: true only for a 403 whose body
// is an object with "code" exactly "FORBIDDEN". Every failure (bad path, no login, no answer,
// any other status or body) is false, so an outage alone never ends a class.
bool check_classroom_access(const ControlClient& client, std::string_view path);

enum class ClassroomAccess {
  kept,
  forbidden,
  // The service closed this connection (a 410 with "code" "CONNECTION_CLOSED"): the client
  // joins again with its device; the class goes on.
  connection_closed,
  // No answer at all: the service is away. Access is kept; the class says so.
  unanswered,
};

// The same probe naming the client's connection (as "connectionId" in the query, when not
// empty), so that the service can tell it that it closed that connection.
ClassroomAccess probe_classroom_access(const ControlClient& client, std::string_view path,
                                       std::string_view connection_id);

}  // namespace control
