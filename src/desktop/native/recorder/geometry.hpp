#pragma once
// Where the recorded picture comes from and where it goes: the crop inside the window's
// picture, the fitted rectangle inside the output frame, the output sizes tried at start, and
// the constant 15-frames-per-second clock.
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace native::recorder {

// Left, top, right, bottom in pixels.
struct PixelRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// In 96-dpi units from the client area's top-left corner; a width or height not above 0 means
// the whole client area.
struct Crop {
  double x = 0, y = 0, width = 0, height = 0;
};

// The rectangle of a picture of the window's client area (scale = device pixels per 96-dpi
// unit) to record: the crop, clamped to the picture; the whole picture when the crop leaves
// less than 2 pixels either way.
PixelRect source_rect(const Crop& crop, double scale, int picture_width, int picture_height);

// Where a picture of sw x sh goes in an output frame: scaled to fit, both sides even, centred on
// even coordinates.
PixelRect fit_rect(int sw, int sh, int out_width, int out_height);

struct OutputSize {
  int lines;
  int bit_rate;  // bit/s
  bool software_allowed;
};
inline constexpr OutputSize kOutputSizes[] = {
    {2160, 5'000'000, false},
    {1440, 2'500'000, false},
    {1080, 1'200'000, true},
    {720, 800'000, true},
};
inline int output_width(int lines) {
  return lines * 16 / 9;
}

// One attempt to open the file at a size: the empty text on success, else the reason.
using SizeAttempt = std::function<std::string(const OutputSize& size, bool hardware_allowed)>;
struct SizeChoice {
  int lines = 0;  // 0 when no attempt succeeded
  std::string error;
};
// Tries the sizes from the top, each first with hardware encoders allowed, then without: rows
// above `max_lines` are skipped, and so are software attempts above 1080 lines.
SizeChoice choose_size(int max_lines, const SizeAttempt& attempt);

// Frame times in 100-ns units since the start: frame i at i x 10,000,000 / 15.
class FrameClock {
 public:
  static constexpr std::int64_t time_of(std::int64_t index) { return index * 10'000'000 / 15; }
  // How many frames are due at `now` (those not yet written whose time is not after now); the
  // index moves past them.
  std::int64_t take_due(std::int64_t now) {
    std::int64_t n = 0;
    while (time_of(index_) <= now) {
      ++index_;
      ++n;
    }
    return n;
  }
  std::int64_t index() const { return index_; }
  // The end of the last frame written.
  std::int64_t end_time() const { return time_of(index_); }

 private:
  std::int64_t index_ = 0;
};

}  // namespace native::recorder
