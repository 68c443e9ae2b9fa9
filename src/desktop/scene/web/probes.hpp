#pragma once
// Small pixel probes the self-checks run on captured window images, and the overlay marker's
// step that keeps floating elements cut out of the page windows below them.
#include <cstdint>
#include <optional>
#include <vector>

#include <QImage>

#include "desktop/gui/gui.hpp"
#include "desktop/native/capture.hpp"

namespace scene::web {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr int kProbeTolerance = 24;

// The colour at a logical point of the window; none when the capture fails or the point lies
// outside the image.
std::optional<Rgb> window_pixel(gui::Window& window, float x, float y);
std::optional<Rgb> capture_pixel(const native::WindowCapture& capture, float x, float y);

// Pixels of row `row` from `first` up to `end` whose every channel is within 24 of `reference`
// (0xRRGGBB); 0 when the band does not lie inside the image.
std::uint64_t count_color_pixels(int first, int end, int row, const QImage& image,
                                 std::uint32_t reference);

// The overlay marker's layout step: the element's bounds inside the window's current content
// mask, added when not empty.
void register_overlay_rect(std::vector<gui::Bounds>& rects, gui::Bounds bounds,
                           const gui::Window& window);

}  // namespace scene::web
