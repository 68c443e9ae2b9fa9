#pragma once
// Frames handed to the desktop are at most 1280 pixels on their longer side, never enlarged,
// even-sided and at least 2 x 2.
#include <algorithm>
#include <cstdint>

namespace native::video {

struct FrameSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

constexpr FrameSize frame_size(std::uint32_t cx, std::uint32_t cy) {
  const std::uint32_t longer = std::max(cx, cy);
  if (longer == 0) return {};
  const double s = std::min(1.0, 1280.0 / longer);
  auto side = [s](std::uint32_t v) {
    const auto scaled = static_cast<std::uint32_t>(v * s) & ~1u;
    return std::max<std::uint32_t>(scaled, 2);
  };
  return {side(cx), side(cy)};
}

}  // namespace native::video
