#pragma once
// Whether a received picture of the synthetic camera is whole. Picture n of that camera has a
// 43-pixel bright bar at n mod 640 over dark and mid bands 80 pixels wide, and n in 20 blocks of
// its bottom 16 rows. A whole picture matches the pattern its own number names; one decoded
// against a lost or wrong reference shows its bar at another place, or parts smeared.
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace testing_support {

namespace picture_check {

inline int level_of(std::uint8_t green) {
  return green < 79 ? 0 : (green < 170 ? 1 : 2);
}

inline int pattern_level(int x, int phase) {
  return std::abs(x - phase) < 22 ? 2 : ((x / 80) % 2 == 0 ? 0 : 1);
}

}  // namespace picture_check

// True when the BGRA `picture` is not 640 × 360, or some 16 × 16 block above the number differs
// from the pattern the number names in more than 16 pixels, not counting the pixel either side
// of an edge of the pattern (the codec softens those).
inline bool pattern_picture_damaged(const std::uint8_t* bgra, int width, int height) {
  using picture_check::level_of;
  using picture_check::pattern_level;
  if (width != 640 || height != 360) return true;
  std::uint64_t number = 0;
  for (int bit = 0; bit < 20; ++bit) {
    const std::size_t at = (static_cast<std::size_t>(height - 8) * width + bit * 32 + 16) * 4 + 1;
    number = (number << 1) | (level_of(bgra[at]) == 2 ? 1U : 0U);
  }
  const int phase = static_cast<int>(number % 640);
  std::vector<int> expected(width);
  std::vector<bool> edge(width, false);
  for (int x = 0; x < width; ++x) expected[x] = pattern_level(x, phase);
  for (int x = 1; x < width; ++x) {
    if (expected[x] != expected[x - 1]) edge[x] = edge[x - 1] = true;
  }
  for (int by = 0; by + 16 <= height - 16; by += 16) {
    for (int bx = 0; bx < width; bx += 16) {
      int wrong = 0;
      for (int y = by; y < by + 16; ++y) {
        const std::uint8_t* row = bgra + static_cast<std::size_t>(y) * width * 4;
        for (int x = bx; x < bx + 16; ++x)
          wrong += !edge[x] && level_of(row[x * 4 + 1]) != expected[x];
      }
      if (wrong > 16) return true;
    }
  }
  return false;
}

}  // namespace testing_support
