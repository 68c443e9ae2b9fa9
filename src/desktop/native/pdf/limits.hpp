#pragma once
// The sizes a page may be rendered at: both sides between 1 and kMaxRenderSide, and the whole
// raster (computed in 64 bits) within the caller's buffer.
#include <cstdint>

namespace native::pdf {

inline constexpr std::uint32_t kMaxRenderSide = 16384;

constexpr bool render_size_allowed(std::uint32_t width, std::uint32_t height,
                                   std::uint64_t capacity) {
  if (width == 0 || height == 0 || width > kMaxRenderSide || height > kMaxRenderSide) return false;
  return std::uint64_t{width} * height * 4 <= capacity;
}

}  // namespace native::pdf
