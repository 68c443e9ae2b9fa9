/*
 * Decides which addresses a page may open. A PageRules is built once, by for_kind or for_app, and
 * its navigation checks then rest on allows() plus a few inline schemes. The address helpers
 * reduce text to an origin or a base folder, so those checks come down to string comparisons.
 */
#include "desktop/native/web/rules.hpp"

#include <algorithm>
#include <cctype>

namespace native::web {

namespace {

std::string lowered(std::string_view text) {
  std::string out(text);
  // The unsigned char parameter matters: tolower is undefined for negative values other than EOF.
  std::ranges::transform(out, out.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool starts_with_any(std::string_view address, std::initializer_list<std::string_view> heads) {
  return std::ranges::any_of(heads, [&](std::string_view h) { return address.starts_with(h); });
}

}  // namespace

bool is_plain_https(std::string_view address) {
  const std::string lower = lowered(address);
  if (!std::string_view(lower).starts_with("https://")) return false;
  const std::string_view rest = std::string_view(lower).substr(8);
  const std::string_view authority = rest.substr(0, rest.find('/'));
  return !authority.empty() && authority.find('@') == std::string_view::npos;
}

std::string origin_of(std::string_view address) {
  const std::string lower = lowered(address);
  std::string_view text = lower;
  std::string_view scheme;
  if (text.starts_with("https://"))
    scheme = "https";
  else if (text.starts_with("http://"))
    scheme = "http";
  else
    return {};
  text.remove_prefix(scheme.size() + 3);
  const std::string_view authority = text.substr(0, text.find_first_of("/?#"));
  if (authority.empty() || authority.find('@') != std::string_view::npos) return {};
  std::string_view host = authority;
  std::string_view port;
  const auto colon = authority.rfind(':');
  // A colon with "]" after it belongs to an IPv6 address: "[::1]" has no port, "[::1]:8080" has
  // 8080.
  if (colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  if (host.empty()) return {};
  // Plain http is accepted for loopback hosts only.
  if (scheme == "http" && host != "127.0.0.1" && host != "localhost" && host != "[::1]") return {};
  if ((scheme == "https" && port == "443") || (scheme == "http" && port == "80")) port = {};
  std::string out = std::string(scheme) + "://" + std::string(host);
  if (!port.empty()) out += ":" + std::string(port);
  return out;
}

std::string hosted_base(std::string_view address) {
  if (!is_plain_https(address)) return {};
  // The authority ends at the first "/", "?" or "#" behind "https://".
  const auto path_at = address.find_first_of("/?#", 8);
  if (path_at == std::string_view::npos || address[path_at] != '/')
    return std::string(address.substr(0, path_at)) + "/";
  const std::string_view path =
      address.substr(path_at, address.find_first_of("?#", path_at) - path_at);
  return std::string(address.substr(0, path_at)) + std::string(path.substr(0, path.rfind('/') + 1));
}

PageRules PageRules::for_kind(int kind, bool has_html, std::string_view address) {
  PageRules r;
  // Kind 3 follows the same rules as kind 2.
  const int k = kind == 3 ? 2 : kind;
  r.bridge = k == 1 || k == 2;
  r.package = k == 2;
  r.has_html = has_html;
  if (k == 1) r.base = hosted_base(address);
  return r;
}

PageRules PageRules::for_app(std::string origin) {
  PageRules r;
  r.app = true;
  // Must already be in origin_of's form, since allows() compares the two exactly.
  r.origin = std::move(origin);
  return r;
}

bool PageRules::allows(std::string_view address) const {
  // Without the empty test, an empty origin would equal the empty result origin_of gives for a
  // refused address.
  if (app) return !origin.empty() && origin_of(address) == origin;
  if (package) return address.starts_with(kPackageStart) || address == kPackageRoot;
  if (!base.empty()) return is_plain_https(address) && address.starts_with(base);
  return is_plain_https(address);
}

bool PageRules::top_navigation_allowed(std::string_view address) const {
  if (app) return allows(address);
  if (bridge) return allows(address) || starts_with_any(address, {"about:", "data:", "blob:"});
  if (has_html)
    return is_plain_https(address) || starts_with_any(address, {"about:", "data:text/html"});
  return is_plain_https(address);
}

bool PageRules::frame_navigation_allowed(std::string_view address) const {
  // Frames in an app page may also use inline documents, which its top level may not; other pages
  // treat both alike.
  if (app) return allows(address) || starts_with_any(address, {"about:", "data:", "blob:"});
  return top_navigation_allowed(address);
}

}  // namespace native::web
