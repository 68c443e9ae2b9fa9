#pragma once
// The media grant of this participant for the class's current media plan, checked against the
// plan, the session and the participant before the call layer may use it.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "core/base/clock.hpp"
#include "core/base/json.hpp"
#include "core/control/room/room_client.hpp"
#include "core/model/service/grant.hpp"
#include "core/model/service/grant_check.hpp"

namespace control::media {

inline constexpr std::int64_t kGrantUseSeconds = 300;

// Where the media server answers and the feeds it assigned this participant, when the service
// names them beside the grant (its own media server does; a provider's grant does not).
struct MediaServer {
  std::string signalling;
  std::string feed_main;
  std::string feed_screen;
  std::string feed_key;  // checks everyone's feeds
};

struct CheckedGrant {
  model::service::Grant grant;  // its token and privateMapKey are secrets
  model::service::CheckedGrant checked;
  // Local system clock, Unix milliseconds: ask for a new grant after this.
  std::int64_t valid_until_ms = 0;
  MediaServer server;
};

// POST "sessions/{session}/credentials". Blocks for one exchange; takes no lock. The grant's
// lifetime is measured on the service's clock (the answer's Date) when that reads, so that a
// machine clock minutes off does not refuse every grant; valid-until is on the local clock.
std::expected<CheckedGrant, std::string> credentials(const room::RoomHandle& handle,
                                                     const base::json::Json& media_plan,
                                                     std::string_view participant_id);

}  // namespace control::media
