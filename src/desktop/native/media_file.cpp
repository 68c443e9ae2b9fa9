/*
 * Wraps the C entries for recording and media files in C++ types; a path that c_string does not
 * accept ends the call before the entry is reached.
 */
#include "desktop/native/media_file.hpp"

#include <limits>

#include "desktop/native/wexa.h"

namespace native {

bool recording_start(std::intptr_t window, const std::string& path, RecordingRegion region,
                     std::int32_t lines) {
  const auto text = c_string(path);
  if (!text) return false;
  return wexa_recording_start(window, text->c_str(), region.x, region.y, region.width,
                              region.height, lines) == 1;
}

Json recording_status() {
  return json_text(wexa_recording_status());
}

std::optional<MediaFrame> media_read_frame(const std::string& path, std::uint64_t time_ms) {
  const auto text = c_string(path);
  if (!text) return std::nullopt;
  // Capped at 922'337'203'685'477 so that the time multiplied by 10'000 still fits in 64 signed
  // bits.
  const auto at = static_cast<std::int64_t>(
      std::min<std::uint64_t>(time_ms, std::numeric_limits<std::int64_t>::max() / 10'000));
  MediaFrame frame;
  // Allocates the full 33'177'600 bytes for each call, whatever the picture's size.
  frame.pixels.assign(static_cast<std::size_t>(kMediaFrameCapacity), 0);
  const int n = wexa_media_read_frame(text->c_str(), at, frame.pixels.data(), kMediaFrameCapacity,
                                      &frame.width, &frame.height);
  if (n < 1) return std::nullopt;
  // Cut to the bytes reported, never grown; the vector keeps its large allocation, which matters
  // when many frames are held.
  frame.pixels.resize(std::min<std::size_t>(static_cast<std::size_t>(n), frame.pixels.size()));
  return frame;
}

Json media_probe(const std::string& path) {
  const auto text = c_string(path);
  if (!text) return nullptr;
  return json_text(wexa_media_probe(text->c_str()));
}

}  // namespace native
