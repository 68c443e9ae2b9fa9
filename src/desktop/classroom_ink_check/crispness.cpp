/*
 * Measures how far each pixel differs from the background and uses that as its amount of ink.
 * compare_looks reduces two pictures of one rectangle to centre shift, ink ratio and soft edge
 * counts, and finished_as_drawn judges them. The result is then worded by crisp_line on success or
 * changed_sentence on failure. Input that cannot be measured becomes NaN, which the judgement
 * rejects.
 */
#include "desktop/classroom_ink_check/crispness.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace classroom_ink_check {

namespace {

// The largest difference in one channel, so background pixels weigh 0; differences of 5, 40 and 10
// give 40.
int weight(Rgb p, Rgb background) {
  return std::max(
      {std::abs(p.r - background.r), std::abs(p.g - background.g), std::abs(p.b - background.b)});
}

struct Ink {
  double total = 0, x = 0, y = 0;  // x, y: the centre
};

// The centre is the mean pixel position weighted by ink. With a row of 340, index 345 is column 5
// of row 1; row must not be 0.
Ink ink_of(const std::vector<Rgb>& pixels, Rgb background, std::uint64_t row) {
  Ink ink;
  double sx = 0, sy = 0;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const double w = weight(pixels[i], background);
    ink.total += w;
    sx += w * static_cast<double>(i % row);
    sy += w * static_cast<double>(i / row);
  }
  ink.x = sx / ink.total;  // no ink: NaN, which fails
  ink.y = sy / ink.total;
  return ink;
}

std::uint64_t soft_pixels(const std::vector<Rgb>& pixels, Rgb background, double low, double high) {
  return static_cast<std::uint64_t>(std::ranges::count_if(pixels, [&](Rgb p) {
    const double w = weight(p, background);
    return w >= low && w < high;
  }));
}

std::string fixed3(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", v);
  return text;
}

// Gives the fewest digits that read back as the same double. to_chars writes no terminating zero,
// so the string is bounded by the returned end.
std::string shortest(double v) {
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, v).ptr;
  return std::string(text, end);
}

}  // namespace

std::uint64_t row_length(float scale) {
  const double w = 340.0 * static_cast<double>(scale);
  // Scale 1.5 gives 510. A negative or NaN width becomes 0 because converting it to an unsigned
  // integer is undefined.
  return w > 0 ? static_cast<std::uint64_t>(w) : 0;
}

StrokeLook compare_looks(const std::vector<Rgb>& live, const std::vector<Rgb>& finished,
                         std::uint64_t row) {
  StrokeLook look;
  const double nan = std::nan("");
  if (live.empty() || row == 0) {
    look.shift_x = look.shift_y = look.ink_ratio = nan;
    return look;
  }
  // Both pictures use the live one's background, so a background that changed in the finished
  // picture counts as ink.
  const Rgb background = live.front();
  const Ink a = ink_of(live, background, row), b = ink_of(finished, background, row);
  look.shift_x = std::abs(a.x - b.x);
  look.shift_y = std::abs(a.y - b.y);
  look.ink_ratio = b.total / a.total;
  int peak = 0;
  for (Rgb p : live) peak = std::max(peak, weight(p, background));
  // The limits come from the live peak and serve both pictures: a peak of 200 counts weights from
  // 40 up to, but not including, 160.
  const double low = peak / 5.0, high = 0.8 * peak;
  look.soft_live = soft_pixels(live, background, low, high);
  look.soft_finished = soft_pixels(finished, background, low, high);
  return look;
}

// The soft edge limit is kept in integers: with 100 soft pixels live, 160 finished pass (320 <=
// 320) and 161 do not.
bool finished_as_drawn(const StrokeLook& look) {
  // Written so that a NaN makes every comparison, and so the whole, false.
  return look.shift_x <= 0.25 && look.shift_y <= 0.25 && std::abs(look.ink_ratio - 1) <= 0.05 &&
         2 * look.soft_finished <= 3 * look.soft_live + 20;
}

std::string crisp_line(int zoom, const StrokeLook& look) {
  return "INK_CRISP_OK zoom=" + std::to_string(zoom) + " shift=" + fixed3(look.shift_x) + "," +
         fixed3(look.shift_y) + " ink=" + fixed3(look.ink_ratio) +
         " soft_edge=" + std::to_string(look.soft_live) + "/" + std::to_string(look.soft_finished) +
         " tiled=true";
}

std::string changed_sentence(const StrokeLook& look) {
  // Shifts are printed in full because three decimals could hide the failure: 0.2503 would read as
  // 0.250, which is within the limit.
  return "a finished stroke shows as it was drawn: centre moved (" + shortest(look.shift_x) + ", " +
         shortest(look.shift_y) + ") pixels, ink ×" + fixed3(look.ink_ratio) + ", soft edge " +
         std::to_string(look.soft_live) + " while drawn, " + std::to_string(look.soft_finished) +
         " finished";
}

}  // namespace classroom_ink_check
