#include "core/control/quick/quick_class.hpp"

#include "core/base/rfc3339.hpp"
#include "core/control/anonymous.hpp"
#include "core/control/service_address.hpp"
#include "core/control/studio_path.hpp"

namespace control::quick {
namespace {

std::string class_path(std::string_view code, std::string_view tail = {}) {
  return "v1/quick-classes/" + path_segment(code) + std::string(tail);
}

bool token_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~' || c == '+' || c == '/';
}

}  // namespace

std::expected<QuickClass, std::string> create_quick_class(const ControlClient& client,
                                                          std::string_view tenant) {
  auto path = studio_path(tenant, "quick-class");
  if (!path) return std::unexpected(path.error());
  return client.request<QuickClass>("POST", *path, Json::object());
}

std::expected<Entry, std::string> join_quick_class(const ControlClient& client,
                                                   std::string_view code) {
  return client.request<Entry>("POST", class_path(code, "/join"), Json::object());
}

std::expected<About, std::string> get_quick_class(const ControlClient& client,
                                                  std::string_view code) {
  return public_get<About>(client, class_path(code));
}

bool usable_access_token(std::string_view token) {
  if (token.empty() || token.size() > kMaxAccessToken) return false;
  std::size_t end = token.size();
  while (end > 0 && token[end - 1] == '=') --end;
  if (end == 0) return false;
  for (std::size_t i = 0; i < end; ++i)
    if (!token_char(token[i])) return false;
  return true;
}

std::optional<std::int64_t> guest_expiry_seconds(std::string_view text) {
  auto time = base::rfc3339::parse(text);
  if (!time || time->seconds < 0) return std::nullopt;
  return time->seconds;
}

std::expected<GuestLogin, std::string> join_as_guest(const ControlClient& client,
                                                     std::string_view code, std::string_view name,
                                                     std::string_view device_id) {
  auto url = resolve_anonymous(client, class_path(code, "/guest"));
  if (!url) return std::unexpected("课堂链接无效");
  Json body = Json::object();
  body["name"] = std::string(name);
  body["deviceId"] = std::string(device_id);
  auto answer = send_anonymous(client, *url, body);
  if (!answer) return std::unexpected("无法连接课堂服务，请检查网络");
  auto entry = read_response<GuestEntry>(*answer);
  if (!entry) return std::unexpected(entry.error());
  // The token becomes a header of every later request: nothing but token characters may pass.
  const auto expiry = guest_expiry_seconds(entry->expires_at);
  if (!expiry || !usable_access_token(entry->access_token))
    return std::unexpected(std::string(kBadAnswerText));
  LoginSession session;
  session.access_token = std::move(entry->access_token);
  session.expires_at_ms = *expiry * 1000;
  session.persist = false;
  return GuestLogin{client.with_own_login(std::move(session)), std::move(entry->entry)};
}

}  // namespace control::quick
