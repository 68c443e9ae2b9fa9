#include "core/control/classroom_access.hpp"

namespace control {

bool check_classroom_access(const ControlClient& client, std::string_view path) {
  constexpr std::string_view kPrefix = "v1/tenants/";
  constexpr std::size_t kBodyLimit = 16 * 1024;
  if (path.size() < 11 || !path.starts_with(kPrefix) || has_dot_dot(path)) return false;
  const auto url = client.base_address().resolve(path);
  if (!url) return false;
  const auto token = client.bearer_token();
  if (!token) return false;
  HttpRequest request;
  request.method = "GET";
  request.url = url->href();
  request.headers.emplace_back("Authorization", "Bearer " + *token);
  const auto answer = client.agent().send(request, kBodyLimit);
  if (!answer || answer->status != 403 || answer->body_failed || answer->body.size() > kBodyLimit)
    return false;
  const auto body = base::json::parse(answer->body);
  if (!body || !body->is_object()) return false;
  const base::json::Json& code = base::json::member_or_null(*body, "code");
  return code.is_string() && code.get_ref<const std::string&>() == "FORBIDDEN";
}

}  // namespace control
