#pragma once
// How loud a block of 16-bit sound is, as the host's volume callback reports it.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace native::call::webrtc::engine {

// Loudness of a peak as 0..100 over a 60 dB range.
inline std::uint32_t volume_of(std::int32_t peak) {
  if (peak <= 0) return 0;
  const double db = 20.0 * std::log10(static_cast<double>(peak) / 32768.0);
  return static_cast<std::uint32_t>(std::clamp((db + 60.0) * 100.0 / 60.0, 0.0, 100.0));
}

inline std::int32_t peak_of(const std::int16_t* pcm, std::size_t n) {
  std::int32_t peak = 0;
  for (std::size_t i = 0; i < n; ++i)
    peak = std::max(peak, std::abs(static_cast<std::int32_t>(pcm[i])));
  return peak;
}

}  // namespace native::call::webrtc::engine
