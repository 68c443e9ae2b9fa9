#pragma once
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/clock.hpp"
#include "core/model/service/grant.hpp"

// What the media credentials operation requires of a grant that has read: it must belong to this
// session, participant and media plan, carry usable provider values and relay credentials, and
// expire 15 to 310 whole seconds after the local clock.
namespace model::service {

// The values of the request and of the session's current media plan that the grant must match.
struct GrantExpectation {
  std::string_view class_session_id;
  std::string_view participant_id;
  std::string_view media_epoch;
  std::string_view vendor_user_id;    // of the participant's binding in the media plan
  std::string_view provider_room_id;  // of the media plan
};

struct CheckedRelay {
  std::string address;
  std::vector<std::uint8_t> ticket;  // 74 to 512 bytes
  std::array<std::uint8_t, 32> key{};
};

// The grant's values in the forms its users need.
struct CheckedGrant {
  std::uint32_t app_id = 0;
  std::int64_t expires_at_ms = 0;  // Unix milliseconds
  std::optional<CheckedRelay> relay;
};

inline constexpr std::int64_t kGrantMinLifetimeSeconds = 15;
inline constexpr std::int64_t kGrantMaxLifetimeSeconds = 310;

// The checks in their order; a refusal gives the user's message:
// "媒体凭证与当前课堂不一致", "事件中转地址无效", "事件中转票据无效", "媒体凭证期限无效",
// "媒体凭证已过期或期限异常".
std::expected<CheckedGrant, std::string> check_grant(const Grant& grant,
                                                     const GrantExpectation& expected,
                                                     const base::Clock& clock);

// "a.b.c.d:port" or "[v6 address]:port"; host names are not socket addresses.
bool is_socket_address(std::string_view text);

}  // namespace model::service
