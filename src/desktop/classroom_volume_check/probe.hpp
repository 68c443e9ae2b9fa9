#pragma once
// Where a material's volume track shows in the window: the strip under the material window, the
// light knob and the filled part left of it on the strip's middle row of a capture, read from
// memory. A row or column outside the capture is refused with a sentence that names it.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include <QImage>

#include "core/scene/types.hpp"
#include "desktop/classroom/volume_drags.hpp"
#include "desktop/native/capture.hpp"

namespace scene {
class Board;
}

namespace classroom_volume_check {

using classroom::VolumeTrack;

inline constexpr float kStripHeight = 32;
inline constexpr float kStripMargin = 4;  // logical pixels left out at each side
inline constexpr std::uint32_t kFillLookBack = 4;

// The knob: R ≥ 217, G ≥ 221, B ≥ 225; alpha is not looked at.
bool light_pixel(QRgb pixel);
// The filled track: R in [135, 183], G in [169, 217], B in [200, 248].
bool fill_pixel(QRgb pixel);

// A coordinate as a pixel index: the fraction dropped, negatives as 0, at most 4294967040.
std::uint32_t pixel_index(float value);

// Every light x of [first, end) on the row, ascending; an empty or reversed range gives none.
std::expected<std::vector<std::uint32_t>, std::string> light_pixel_columns(const QImage& image,
                                                                           std::uint32_t row,
                                                                           std::uint32_t first,
                                                                           std::uint32_t end);

// The track on the strip's middle row (logical pixels), none without a light pixel there.
std::expected<std::optional<VolumeTrack>, std::string> find_track(
    const native::WindowCapture& capture, native::LogicalRect strip);

// The strip under the object's window: its bottom-left corner on, at least 120 wide, 32 high.
// None for an object not on the board.
std::optional<native::LogicalRect> bar_strip(const scene::Board& board, const scene::Id& object);

// `find_track` as the window steps' finder: a refused read is kept in `refusal` (the steps run
// inside the window's update, where a failure must not unwind) and reads as no track.
classroom::TrackFinder track_finder(std::optional<std::string>& refusal);

}  // namespace classroom_volume_check
