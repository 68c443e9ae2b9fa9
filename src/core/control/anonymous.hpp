#pragma once
// The two plain requests made without a sign-in: a GET of a test endpoint and a POST to the
// sign-in endpoints. Neither carries Authorization or an Idempotency-Key.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/control/control_client.hpp"

namespace control {

// The request URL of `path` on the client's base address, or nothing when it does not resolve.
std::optional<Url> resolve_anonymous(const ControlClient& client, std::string_view path);
// The answer of an anonymous exchange; nothing when none arrived.
std::optional<HttpAnswer> send_anonymous(const ControlClient& client, const Url& url,
                                         const std::optional<Json>& body);

template <class Answer>
std::expected<Answer, std::string> public_get(const ControlClient& client, std::string_view path) {
  auto url = resolve_anonymous(client, path);
  if (!url) return std::unexpected("地址无效");
  auto answer = send_anonymous(client, *url, std::nullopt);
  if (!answer) return std::unexpected("无法连接课堂服务，请检查服务地址和网络");
  return read_response<Answer>(*answer);
}

// Sign-in calls carry passwords and refresh tokens, so they stay on the service's origin: an
// absolute address elsewhere is refused like one that does not resolve.
template <class Answer>
std::expected<Answer, std::string> login_service_post(const ControlClient& client,
                                                      std::string_view path, const Json& body) {
  auto url = resolve_anonymous(client, path);
  if (!url || !url->same_origin(client.base_address())) return std::unexpected("登录地址无效");
  auto answer = send_anonymous(client, *url, body);
  if (!answer) return std::unexpected("登录服务暂时无法连接");
  return read_response<Answer>(*answer);
}

}  // namespace control
