#include "core/control/service_address.hpp"

#include "core/base/uuid.hpp"

namespace control {
namespace {

// Unicode white space (White_Space property) at the start of `text`: its length in bytes, or 0.
std::size_t white_space_at(std::string_view text) {
  if (text.empty()) return 0;
  const auto c = static_cast<unsigned char>(text[0]);
  if (c == ' ' || (c >= 0x09 && c <= 0x0d)) return 1;
  auto starts = [&](std::string_view prefix) {
    return text.starts_with(prefix) ? prefix.size() : 0;
  };
  for (std::string_view space : {"\xc2\x85", "\xc2\xa0", "\xe1\x9a\x80", "\xe2\x80\xa8",
                                 "\xe2\x80\xa9", "\xe2\x80\xaf", "\xe2\x81\x9f", "\xe3\x80\x80"})
    if (auto n = starts(space)) return n;
  // U+2000 to U+200A
  if (text.size() >= 3 && c == 0xe2 && static_cast<unsigned char>(text[1]) == 0x80 &&
      static_cast<unsigned char>(text[2]) <= 0x8a && static_cast<unsigned char>(text[2]) >= 0x80)
    return 3;
  return 0;
}

std::size_t white_space_before_end(std::string_view text) {
  for (std::size_t n = 1; n <= 3 && n <= text.size(); ++n)
    if (white_space_at(text.substr(text.size() - n)) == n) return n;
  return 0;
}

}  // namespace

std::expected<Url, std::string> normalize_service_address(std::string_view address) {
  while (auto n = white_space_at(address)) address.remove_prefix(n);
  while (auto n = white_space_before_end(address)) address.remove_suffix(n);
  auto url = Url::parse(address);
  if (!url) return std::unexpected("请输入有效服务地址");
  if (!url->host() || url->host()->empty() || !url->username().empty() || !url->password().empty() ||
      url->query() || url->fragment())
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
