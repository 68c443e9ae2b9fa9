#pragma once
// The statistics are read every 2 s; the legs count bytes and frames over that period.
#include <cstdint>

namespace native::call::webrtc::engine {

inline constexpr std::uint32_t statistics_period_ms = 2000;

inline std::uint32_t kbps_in_period(std::uint64_t bytes) {
  return static_cast<std::uint32_t>(bytes * 8 / statistics_period_ms);
}

// Frames per second over the period.
inline std::uint32_t fps_in_period(std::uint64_t frames) {
  return static_cast<std::uint32_t>(frames * 1000 / statistics_period_ms);
}

}  // namespace native::call::webrtc::engine
