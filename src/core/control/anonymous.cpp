#include "core/control/anonymous.hpp"

namespace control {

std::optional<Url> resolve_anonymous(const ControlClient& client, std::string_view path) {
  return Url::parse(path, &client.base_address());
}

std::optional<HttpAnswer> send_anonymous(const ControlClient& client, const Url& url,
                                         const std::optional<Json>& body) {
  HttpRequest request;
  request.url = url.href();
  request.method = body ? "POST" : "GET";
  if (body) {
    request.headers.emplace_back("Content-Type", "application/json; charset=utf-8");
    request.body = base::json::dump(*body);
  }
  return client.agent().send(request, kSuccessBodyLimit);
}

}  // namespace control
