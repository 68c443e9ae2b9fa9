#pragma once
// What the call host and the recorder share: the source of the running screen share, which the
// recording follows.
#include <cstdint>

namespace native::recorder {

struct ShareSource {
  std::int64_t monitor = 0;  // the shared screen
  std::int64_t window = 0;   // the shared window
  bool shared_frames = false;  // the share hands over its own I420 pictures
  bool none() const { return monitor == 0 && window == 0 && !shared_frames; }
  friend bool operator==(const ShareSource&, const ShareSource&) = default;
};

}  // namespace native::recorder
