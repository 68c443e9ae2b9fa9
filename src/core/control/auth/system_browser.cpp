#include "core/control/auth/system_browser.hpp"

#include "core/base/url.hpp"
#include "core/control/auth/child_process.hpp"

namespace control::auth {

std::expected<void, std::string> open_system_browser(const std::string& address) {
  if (address.find('\0') != std::string::npos) return std::unexpected("登录地址无效");
  // Parsed, so that only a web address reaches the opener: never a file, another scheme, or
  // text it could take for an option; plain http only on this machine's loopback address.
  // No user name or password either: "http://127.0.0.1@evil.example/" names another host.
  auto url = base::Url::parse(address);
  const bool web =
      url && url->host() && !url->host()->empty() && url->username().empty() &&
      url->password().empty() &&
      (url->scheme() == "https" || (url->scheme() == "http" && *url->host() == "127.0.0.1"));
  if (!web) return std::unexpected("无法打开系统浏览器");
  auto child = spawn_program({"xdg-open", url->href()}, false);
  if (!child) return std::unexpected("无法打开系统浏览器");
  reap_in_background(child->pid);
  return {};
}

}  // namespace control::auth
