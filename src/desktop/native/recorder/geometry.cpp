/*
 * Works out the geometry of a recording as plain calculations without state. A crop in window
 * units becomes a pixel rectangle of the source picture, that picture is fitted into the output
 * frame, and the output size is found by calling an attempt function until one succeeds.
 */
#include "desktop/native/recorder/geometry.hpp"

#include <algorithm>
#include <cmath>

namespace native::recorder {

PixelRect source_rect(const Crop& crop, double scale, int picture_width, int picture_height) {
  const PixelRect whole{0, 0, picture_width, picture_height};
  if (!(scale > 0)) return whole;
  double x = crop.x, y = crop.y, w = crop.width, h = crop.height;
  if (!(w > 0) || !(h > 0)) {
    // Dividing by the scale here cancels the multiplication below, so the edges come out at the
    // full picture size.
    x = y = 0;
    w = picture_width / scale;
    h = picture_height / scale;
  }
  const double ox = x * scale, oy = y * scale;
  auto clamp = [](double v, int hi) {
    const double r = std::round(v);  // halves away from zero
    if (!(r > 0)) return 0;
    return r >= hi ? hi : static_cast<int>(r);
  };
  // Edges are clamped one by one, not the size: at scale 1.5, x = -10 and width 100 give left 0
  // and right 135.
  const PixelRect r{clamp(ox, picture_width), clamp(oy, picture_height),
                    clamp(ox + w * scale, picture_width), clamp(oy + h * scale, picture_height)};
  if (r.width() < 2 || r.height() < 2) return whole;
  return r;
}

PixelRect fit_rect(int sw, int sh, int out_width, int out_height) {
  if (sw <= 0 || sh <= 0) return {0, 0, out_width, out_height};
  const double k =
      std::min(static_cast<double>(out_height) / sh, static_cast<double>(out_width) / sw);
  // Rounding half the size and doubling it keeps the sides even: 1000 x 700 in 1920 x 1080 gives
  // 1542 x 1080, with left at 378 / 4 * 2 = 188.
  const int fw = std::min(2 * static_cast<int>(std::round(k * sw * 0.5)), out_width);
  const int fh = std::min(2 * static_cast<int>(std::round(k * sh * 0.5)), out_height);
  const int left = (out_width - fw) / 4 * 2;
  const int top = (out_height - fh) / 4 * 2;
  return {left, top, left + fw, top + fh};
}

SizeChoice choose_size(int max_lines, const SizeAttempt& attempt) {
  SizeChoice choice;
  for (const OutputSize& size : kOutputSizes) {
    for (const bool hardware : {true, false}) {
      if (choice.lines != 0 || size.lines > max_lines) continue;
      if (!hardware && size.lines > 1080) continue;
      std::string error = attempt(size, hardware);
      if (error.empty())
        choice.lines = size.lines;
      else
        choice.error = std::move(error);
    }
  }
  // Failed attempts overwrite each other's reason, so the last one is reported; this text covers a
  // limit below every size.
  if (choice.lines == 0 && choice.error.empty()) choice.error = "no size to record at";
  if (choice.lines != 0) choice.error.clear();
  return choice;
}

}  // namespace native::recorder
