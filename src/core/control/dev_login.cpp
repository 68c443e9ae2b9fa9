/*
 * Signs the client in under a test role without a password. The host is checked before anything is
 * sent, then the service's configuration and the role; only after that is the login requested and
 * the token from its answer installed as the session.
 */
#include "core/control/dev_login.hpp"

#include "core/control/anonymous.hpp"
#include "core/control/service_address.hpp"
#include "core/control/sign_in_config.hpp"

namespace control {

std::expected<void, std::string> dev_login(const ControlClient& client, std::string_view role) {
  static const std::string refused = "此服务不允许本机测试身份";
  if (!is_loopback_host(client.base_address())) return std::unexpected(refused);
  auto config = fetch_config(client);
  if (!config) return std::unexpected(config.error());
  if (!config->development_only || (role != "teacher" && role != "student"))
    return std::unexpected(refused);
  auto url = Url::parse("dev/login", &client.base_address());
  if (!url) return std::unexpected("登录服务不可用");
  auto answer = send_anonymous(client, *url, Json{{"role", role}});
  if (!answer) return std::unexpected("登录服务不可用");
  auto value = read_response<Json>(*answer);
  if (!value) return std::unexpected(value.error());
  // end() stands for an answer that is no object as well as for a missing key, so one comparison
  // covers both.
  auto token = value->is_object() ? value->find("accessToken") : value->end();
  if (token == value->end() || !token->is_string() || token->get_ref<const std::string&>().empty())
    return std::unexpected("登录响应缺少凭证");
  // Cleared before the new session goes in: if this fails, the session stays as it was.
  if (!client.pending().clear()) return std::unexpected(std::string(kNoPendingStateText));
  return client.set_session(
      LoginSession::for_access_token(token->get<std::string>(), client.clock().unix_ms()));
}

}  // namespace control
