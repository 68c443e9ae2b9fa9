/*
 * Finds a volume track by colour in a window capture. `find_track` picks the strip's middle row,
 * takes the light pixels as the knob, looks left of it for the fill and converts both back to
 * logical pixels. `bar_strip` supplies the strip from the board's zoom and pan, and `track_finder`
 * wraps the search for callers that cannot take an error.
 */
#include "desktop/classroom_volume_check/probe.hpp"

#include <fmt/format.h>

#include <cmath>

#include "desktop/scene/board.hpp"

namespace classroom_volume_check {

namespace {

// The largest float below 2^32; a float of 2^32 or more would not fit the 32-bit cast.
constexpr float kMaxIndex = 4294967040.0f;

std::string outside(const char* what, std::uint32_t at, const QImage& image) {
  return fmt::format("the volume strip's {} {} lies outside the {}×{} capture", what, at,
                     image.width(), image.height());
}

// The pixel of an RGBA8888 image: its bytes are red, green, blue, alpha in that order.
QRgb at(const QImage& image, std::uint32_t x, std::uint32_t row) {
  const uchar* p = image.constScanLine(static_cast<int>(row)) + std::size_t{x} * 4;
  return qRgb(p[0], p[1], p[2]);
}

}  // namespace

bool light_pixel(QRgb p) {
  return qRed(p) >= 217 && qGreen(p) >= 221 && qBlue(p) >= 225;
}

bool fill_pixel(QRgb p) {
  const int r = qRed(p), g = qGreen(p), b = qBlue(p);
  return r >= 135 && r <= 183 && g >= 169 && g <= 217 && b >= 200 && b <= 248;
}

std::uint32_t pixel_index(float value) {
  if (!(value > 0)) return 0;  // NaN too
  if (value >= kMaxIndex) return static_cast<std::uint32_t>(kMaxIndex);
  return static_cast<std::uint32_t>(value);
}

std::expected<std::vector<std::uint32_t>, std::string> light_pixel_columns(const QImage& image,
                                                                           std::uint32_t row,
                                                                           std::uint32_t first,
                                                                           std::uint32_t end) {
  std::vector<std::uint32_t> found;
  // Tested before the bounds, so an empty range gives an empty list even on a row outside the
  // image.
  if (first >= end) return found;
  if (row >= static_cast<std::uint32_t>(image.height()))
    return std::unexpected(outside("row", row, image));
  // `end` is exclusive: it may equal the width, and the column named in the refusal is the last
  // one that would be read.
  if (end > static_cast<std::uint32_t>(image.width()))
    return std::unexpected(outside("column", end - 1, image));
  for (std::uint32_t x = first; x < end; ++x)
    if (light_pixel(at(image, x, row))) found.push_back(x);
  return found;
}

std::expected<std::optional<VolumeTrack>, std::string> find_track(
    const native::WindowCapture& capture, native::LogicalRect strip) {
  const QImage image = capture.image.format() == QImage::Format_RGBA8888
                           ? capture.image
                           : capture.image.convertToFormat(QImage::Format_RGBA8888);
  const float s = capture.scale;
  // With inset 56, strip y 100, height 32 and scale 2, the row is 56 + 232 = 288.
  const std::uint32_t row = pixel_index(static_cast<float>(capture.top_inset)) +
                            pixel_index((strip.y + strip.height * 0.5f) * s);
  const std::uint32_t lo = pixel_index((strip.x + kStripMargin) * s);
  const std::uint32_t hi = pixel_index((strip.x + strip.width - kStripMargin) * s);
  auto columns = light_pixel_columns(image, row, lo, hi);
  if (!columns) return std::unexpected(columns.error());
  if (columns->empty()) return std::optional<VolumeTrack>();
  // The outermost light pixels count as the knob's edges, whatever lies between them.
  const std::uint32_t first = columns->front(), last = columns->back();
  // The fill ends within four pixels of the knob's left edge.
  std::uint32_t fill_start = first;
  // With `first` at 200 this tries 199 down to 196, skipping pixels that are neither knob nor
  // fill. `back <= first` keeps the unsigned subtraction from wrapping.
  for (std::uint32_t back = 1; back <= kFillLookBack && back <= first; ++back) {
    std::uint32_t x = first - back;
    if (!fill_pixel(at(image, x, row))) continue;
    while (x > lo && fill_pixel(at(image, x - 1, row))) --x;
    fill_start = x;
    break;
  }
  const float mid = (static_cast<float>(first) + static_cast<float>(last)) / 2;
  // Without a fill the track starts at the knob's centre and has no length. With fill from 100,
  // knob 196 to 208 and scale 2, the result is 50 to 101.
  const float start = fill_start < first ? static_cast<float>(fill_start) : mid;
  return VolumeTrack{start / s, mid / s};
}

std::optional<native::LogicalRect> bar_strip(const scene::Board& board, const scene::Id& object) {
  const scene::SceneObject* o = board.model.doc.get(object);
  if (!o) return std::nullopt;
  return classroom::volume_bar_rect(o->frame, board.model.zoom, board.model.pan,
                                    board.bounds.origin);
}

// The finder keeps a reference, so `refusal` must outlive it. A later good read does not clear an
// earlier refusal.
classroom::TrackFinder track_finder(std::optional<std::string>& refusal) {
  return [&refusal](const native::WindowCapture& capture,
                    native::LogicalRect strip) -> std::optional<VolumeTrack> {
    auto track = find_track(capture, strip);
    if (!track) {
      refusal = track.error();
      return std::nullopt;
    }
    return *track;
  };
}

}  // namespace classroom_volume_check
