#pragma once
// Codes of the engine's error and warning callbacks, as the host reads them.
#include <cstdint>

namespace native::call::webrtc::engine {

inline constexpr std::int32_t camera_start_failed = -1301;
inline constexpr std::int32_t microphone_start_failed = -1302;
inline constexpr std::int32_t camera_refused = -1314;
inline constexpr std::int32_t microphone_refused = -1317;
inline constexpr std::int32_t screen_start_failed = -1308;
// The share's stop reasons: the host's own stop, and the engine's (the shared window closed or
// the capture could not start).
inline constexpr std::int32_t share_stopped_by_host = 0;
inline constexpr std::int32_t share_stopped_by_engine = 1;
// The warning for a feed that claims an identity the service did not assign it.
inline constexpr std::int32_t feed_refused = 5101;

}  // namespace native::call::webrtc::engine
