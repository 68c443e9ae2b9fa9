/*
 * Resolves the configuration path against the client's base address, sends it anonymously and
 * reads the typed answer, with one connection text for any send failure.
 */
#include "core/control/sign_in_config.hpp"

#include "core/control/anonymous.hpp"

namespace control {

std::expected<Configuration, std::string> fetch_config(const ControlClient& client) {
  auto url = Url::parse("v1/auth/config", &client.base_address());
  if (!url) return std::unexpected("地址无效");
  auto answer = send_anonymous(client, *url, std::nullopt);
  if (!answer) return std::unexpected("无法连接课堂服务，请检查服务地址和网络");
  return read_response<Configuration>(*answer);
}

}  // namespace control
