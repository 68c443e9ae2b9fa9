/*
 * Asks the service with one signed-in GET whether the user still has access to a class and sorts
 * the answer into a ClassroomAccess. What is not a clear refusal, a closed connection or a missing
 * answer comes out as kept.
 */
#include "core/control/classroom_access.hpp"

#include "core/base/url.hpp"

namespace control {

bool check_classroom_access(const ControlClient& client, std::string_view path) {
  return probe_classroom_access(client, path, {}) == ClassroomAccess::forbidden;
}

ClassroomAccess probe_classroom_access(const ControlClient& client, std::string_view path,
                                       std::string_view connection_id) {
  if (path.size() < 11 || !path.starts_with("v1/tenants/") || has_dot_dot(path))
    return ClassroomAccess::kept;
  std::string target(path);
  if (!connection_id.empty()) {
    // With connection "c1", "v1/tenants/a" becomes "v1/tenants/a?connectionId=c1"; a path that
    // already has a query gets "&".
    target += path.find('?') == std::string_view::npos ? "?connectionId=" : "&connectionId=";
    target += base::form::encode_component(connection_id);
  }
  if (!Url::parse(target, &client.base_address())) return ClassroomAccess::kept;
  auto outgoing = client.signed_in("GET", target, std::nullopt, ControlClient::Keys::none);
  // A missing login or a failed renewal ends here as kept; unanswered is for the probe itself
  // getting no answer.
  if (!outgoing) return ClassroomAccess::kept;
  auto answer = client.agent().send(outgoing->request, kErrorBodyLimit);
  if (!answer) return ClassroomAccess::unanswered;
  if ((answer->status != 403 && answer->status != 410) || answer->body_failed)
    return ClassroomAccess::kept;
  auto body = base::json::parse(answer->body);
  if (!body || !body->is_object()) return ClassroomAccess::kept;
  auto code = body->find("code");
  if (code == body->end() || !code->is_string()) return ClassroomAccess::kept;
  // Status and code must agree: a 410 with "FORBIDDEN" is kept.
  if (answer->status == 403 && code->get<std::string>() == "FORBIDDEN")
    return ClassroomAccess::forbidden;
  if (answer->status == 410 && code->get<std::string>() == "CONNECTION_CLOSED")
    return ClassroomAccess::connection_closed;
  return ClassroomAccess::kept;
}

}  // namespace control
