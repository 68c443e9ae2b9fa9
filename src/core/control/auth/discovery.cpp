#include "core/control/auth/discovery.hpp"

#include "core/control/service_address.hpp"

namespace control::auth {

std::expected<Discovery, std::string> discover(const ControlClient& client,
                                               const Configuration& config) {
  if (config.development_only || config.client_id.empty() || config.client_id == config.audience)
    return std::unexpected("身份服务配置无效");
  auto issuer = normalize_service_address(config.issuer);
  if (!issuer) return std::unexpected(issuer.error());
  if (issuer->scheme() == "http" && !is_loopback_host(client.base_address()))
    return std::unexpected("远程身份服务必须使用 HTTPS");

  std::string address = config.issuer;
  while (!address.empty() && address.back() == '/') address.pop_back();
  address += "/.well-known/openid-configuration";
  // Sent in the form the checks above read, so that the HTTP client cannot find another host in
  // the text (it reads "http://a\@b/" as host b, the URL rules as host a).
  auto fetch = Url::parse(address);
  if (!fetch) return std::unexpected("无法连接登录服务");
  auto answer = client.agent().send(ControlClient::identity_provider(*fetch, std::nullopt),
                                    kSuccessBodyLimit);
  if (!answer) return std::unexpected("无法连接登录服务");
  auto discovery = read_response<Discovery>(*answer);
  if (!discovery) return std::unexpected(discovery.error());

  if (discovery->issuer != config.issuer) return std::unexpected("登录服务的身份不匹配");
  for (const std::string* endpoint :
       {&discovery->authorization_endpoint, &discovery->token_endpoint}) {
    auto url = normalize_service_address(*endpoint);
    if (!url) return std::unexpected(url.error());
    if (!url->same_origin(*issuer)) return std::unexpected("登录服务端点来源不匹配");
  }
  // Only sign-out uses these, so one that fails the same rule is dropped rather than refusing the
  // sign-in: the refresh token is never sent, nor the browser sent, to another origin.
  for (std::optional<std::string>* endpoint :
       {&discovery->revocation_endpoint, &discovery->end_session_endpoint}) {
    if (!*endpoint) continue;
    auto url = normalize_service_address(**endpoint);
    if (!url || !url->same_origin(*issuer)) endpoint->reset();
  }
  return discovery;
}

}  // namespace control::auth
