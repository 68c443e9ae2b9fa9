/*
 * Parses a transfer address and returns it only when its parts and scheme pass; https is accepted
 * before the loopback exception is considered.
 */
#include "core/materials/transfer_url.hpp"

namespace materials {

std::expected<base::Url, std::string> check_transfer_url(const base::Url& service,
                                                         std::string_view text) {
  auto url = base::Url::parse(text);
  if (!url || !url->username().empty() || !url->password().empty() || url->fragment() ||
      !url->host() || url->host()->empty())
    return std::unexpected("文件链接无效");
  if (url->scheme() == "https") return *url;
  // Both ends must be loopback: a remote service address rules out plain http even to 127.0.0.1.
  if (url->scheme() == "http" && base::is_loopback_host(service)) {
    const std::string& host = *url->host();
    if (host == "127.0.0.1" || host == "::1" || host == "[::1]") return *url;
  }
  return std::unexpected("文件传输必须使用 HTTPS");
}

}  // namespace materials
