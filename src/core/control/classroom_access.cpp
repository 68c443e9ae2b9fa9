#include "core/control/classroom_access.hpp"

namespace control {

bool check_classroom_access(const ControlClient& client, std::string_view path) {
  if (path.size() < 11 || !path.starts_with("v1/tenants/") || has_dot_dot(path)) return false;
  if (!Url::parse(path, &client.base_address())) return false;
  auto outgoing = client.signed_in("GET", path, std::nullopt, ControlClient::Keys::none);
  if (!outgoing) return false;
  auto answer = client.agent().send(outgoing->request, kErrorBodyLimit);
  if (!answer || answer->status != 403 || answer->body_failed) return false;
  auto body = base::json::parse(answer->body);
  if (!body || !body->is_object()) return false;
  auto code = body->find("code");
  return code != body->end() && code->is_string() && code->get<std::string>() == "FORBIDDEN";
}

}  // namespace control
