/*
 * Decides which typed service addresses the client takes and builds the tenant paths requested
 * from them. An address is trimmed, parsed and checked in turn, and the first check that fails
 * gives the error text. tenant_path checks only the tenant id and copies the rest as given, so a
 * caller puts an outside id through path_segment first.
 */
#include "core/control/service_address.hpp"

#include "core/base/utf8.hpp"
#include "core/base/uuid.hpp"

namespace control {

std::expected<Url, std::string> normalize_service_address(std::string_view address) {
  address = base::utf8::trim_white_space(address);
  auto url = Url::parse(address);
  if (!url) return std::unexpected("请输入有效服务地址");
  if (!url->host() || url->host()->empty() || !url->username().empty() ||
      !url->password().empty() || url->query() || url->fragment())
    return std::unexpected("服务地址格式无效");
  if (url->scheme() == "https") return *url;
  if (url->scheme() == "http" && is_loopback_host(*url)) return *url;
  return std::unexpected("远程服务必须使用 HTTPS");
}

std::expected<std::string, std::string> tenant_path(std::string_view tenant,
                                                    std::string_view path) {
  if (!base::Uuid::parse(tenant)) return std::unexpected("机构编号无效");
  std::string out = "v1/tenants/";
  out += tenant;
  out += '/';
  out += path;
  return out;
}

std::string path_segment(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Reading as unsigned char keeps c >> 4 within 0 to 15 for bytes above 0x7F: 0xE7 becomes "%E7".
  // Each byte of a multi-byte character is encoded separately.
  for (unsigned char c : text) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  // An empty, "." or ".." segment would change the path's shape whatever its encoding (the URL
  // rules read %2E as a dot); ".." makes the executor refuse the path instead.
  if (out.empty() || out == "." || out == "..") return "..";
  return out;
}

}  // namespace control
