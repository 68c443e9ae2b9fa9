#pragma once
// The desktop's wrappers of the recorder and the media-file entries.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "desktop/native/boundary.hpp"

namespace native {

struct RecordingRegion {
  float x = 0, y = 0, width = 0, height = 0;
};

// Yes when the recorder started; the reason for a no is in the status's "error".
bool recording_start(std::intptr_t window, const std::string& path, RecordingRegion region,
                     std::int32_t lines);
Json recording_status();

struct MediaFrame {
  std::vector<std::uint8_t> pixels;  // 4 bytes per pixel: blue, green, red, alpha
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

inline constexpr std::int32_t kMediaFrameCapacity = 3840 * 2160 * 4;

// The picture on screen at that time; none when the file has none or it is over 3840 x 2160.
std::optional<MediaFrame> media_read_frame(const std::string& path, std::uint64_t time_ms);
// Duration, picture size, frame count, sound duration and loudness, or {"error": text}.
Json media_probe(const std::string& path);

}  // namespace native
