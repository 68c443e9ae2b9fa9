#pragma once
// The media SDK's credentials for entering a named room directly (the studio test window and the
// self-checks), from a local .env file and the process environment, which wins. The secret key is
// read when needed and dropped; it is never stored, logged or shown.
#include <cstdint>
#include <expected>
#include <string>

#include "core/base/clock.hpp"
#include "core/rtc_auth/dotenv.hpp"

namespace rtc_auth {

inline constexpr std::size_t kMaxCredentialsFile = 65'536;
// The prefix of user ids made here; the SDK takes it as part of a user id.
inline constexpr std::string_view kLocalUserPrefix = "pelu_";

struct RtcCredentials {
  std::string user_id;
  std::string user_sig;         // secret: never log or show
  std::string private_map_key;  // secret; empty when none
  std::uint32_t sdk_app_id = 0;
};

// Read afresh on every call, so that a corrected file or environment counts at the next join.
std::expected<RtcCredentials, std::string> load_credentials(
    const base::Clock& clock = base::system_clock());

// TRTC_PRIVATE_MAP_KEY, when present.
std::optional<std::string> private_map_key(const KeyMap& keys);

}  // namespace rtc_auth
