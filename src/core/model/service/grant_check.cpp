/*
 * Decides whether media credentials that have been read fit the current class, and converts them
 * to the forms their users need. check_grant compares identities first, then the relay, then the
 * expiry, and returns at the first failure, so the user sees one message and no half-filled result
 * leaves it. The small helpers each judge one text by its shape.
 */
#include "core/model/service/grant_check.hpp"

#include <arpa/inet.h>

#include <algorithm>

#include "core/base/base64.hpp"
#include "core/base/decimal.hpp"
#include "core/base/rfc3339.hpp"

namespace model::service {
namespace {

constexpr std::string_view kMismatch = "媒体凭证与当前课堂不一致";
constexpr std::string_view kBadRelayAddress = "事件中转地址无效";
constexpr std::string_view kBadRelayTicket = "事件中转票据无效";
constexpr std::string_view kBadExpiry = "媒体凭证期限无效";
constexpr std::string_view kExpired = "媒体凭证已过期或期限异常";
constexpr std::size_t kMaxSecretBytes = 8192;

bool is_vendor_id(std::string_view text) {
  if (text.empty() || text.size() > 32) return false;
  for (const char c : text) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

bool is_secret_size(std::string_view text) {
  return !text.empty() && text.size() <= kMaxSecretBytes;
}

// At most five digits keep the value at 99999 or below, so it cannot overflow before the
// comparison; 0 and leading zeros pass, as in "00080".
bool is_port(std::string_view text) {
  if (text.empty() || text.size() > 5) return false;
  std::uint32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return value <= 65535;
}

}  // namespace

bool is_socket_address(std::string_view text) {
  // The last colon is the split, since an IPv6 host has its own: "[::1]:443" gives "[::1]" and
  // "443".
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || !is_port(text.substr(colon + 1))) return false;
  std::string_view host = text.substr(0, colon);
  int family = AF_INET;
  if (!host.empty() && host.front() == '[') {
    if (host.size() < 2 || host.back() != ']') return false;
    host = host.substr(1, host.size() - 2);
    family = AF_INET6;
  }
  // inet_pton needs a terminated string, which a view does not promise; the 16 bytes below hold an
  // IPv6 address, and IPv4 fills 4 of them.
  const std::string host_text(host);
  unsigned char address[16];
  return inet_pton(family, host_text.c_str(), address) == 1;
}

std::expected<CheckedGrant, std::string> check_grant(const Grant& grant,
                                                     const GrantExpectation& expected,
                                                     const base::Clock& clock) {
  const auto refuse = [](std::string_view message) {
    return std::unexpected(std::string(message));
  };
  CheckedGrant checked;

  const auto app_id = base::parse_u32(grant.app_id);
  // The vendor ids are checked for form even though they equal the expected ones, so a malformed
  // expectation fails as well.
  if (grant.provider != "trtc" || grant.class_session_id != expected.class_session_id ||
      grant.participant_id != expected.participant_id ||
      grant.media_epoch != expected.media_epoch ||
      grant.vendor_user_id != expected.vendor_user_id ||
      grant.provider_room_id != expected.provider_room_id || !is_vendor_id(grant.vendor_user_id) ||
      !is_vendor_id(grant.provider_room_id) || !app_id || *app_id == 0 ||
      !is_secret_size(grant.token) || !is_secret_size(grant.private_map_key)) {
    return refuse(kMismatch);
  }
  checked.app_id = *app_id;

  if (grant.relay) {
    if (!is_socket_address(grant.relay->address)) return refuse(kBadRelayAddress);
    auto ticket = base::decode_base64(grant.relay->ticket);
    const auto key = base::decode_base64(grant.relay->key);
    // The null tests come first so that size() is not called on a failed decode; the key's exact
    // length lets the copy below fill relay.key.
    if (!ticket || ticket->size() < 74 || ticket->size() > 512 || !key || key->size() != 32) {
      return refuse(kBadRelayTicket);
    }
    CheckedRelay relay;
    relay.address = grant.relay->address;
    relay.ticket = std::move(*ticket);
    std::copy(key->begin(), key->end(), relay.key.begin());
    checked.relay = std::move(relay);
  }

  const auto expires = base::rfc3339::parse(grant.expires_at);
  if (!expires) return refuse(kBadExpiry);
  checked.expires_at_ms = expires->unix_ms();
  // Whole seconds, rounded toward zero.
  const std::int64_t lifetime = (checked.expires_at_ms - clock.unix_ms()) / 1000;
  // Rounding shapes the limits: 14,999 ms left counts as 14 and is refused, 310,999 ms counts as
  // 310 and passes, 311,000 ms is refused.
  if (lifetime < kGrantMinLifetimeSeconds || lifetime > kGrantMaxLifetimeSeconds) {
    return refuse(kExpired);
  }
  return checked;
}

}  // namespace model::service
