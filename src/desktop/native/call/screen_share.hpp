#pragma once
// The screen share's own state: the listing the user picks from (screens and the other
// programs' shown windows, with thumbnails) and the target the host shares, announced to the
// whole process once per change. Entries only.
#include <cstdint>
#include <string>
#include <vector>

#include "desktop/native/call/hand_over.hpp"
#include "desktop/native/call/sdk.hpp"

namespace native::call {

struct Host;

inline constexpr std::uint32_t thumbnail_width = 384;
inline constexpr std::uint32_t thumbnail_height = 216;
inline constexpr const char* synthetic_source_name = "测试画面";

class ShareSources {
 public:
  // Lists anew: the test screen alone when `synthetic`, else the engine's screens and the shown
  // windows of other processes than `own_pid`. The listing as JSON text, kept until the next.
  const char* list(CallSdk* cloud, bool synthetic, std::int64_t own_pid);
  // The engine's source at a listed position; none without a listing or past its end.
  const ScreenSource* at(std::uint32_t position) const;
  // Copies the thumbnail at `position` into `buffer`, opaque: its byte count, 0 when there is
  // none or it does not fit.
  int thumbnail(std::uint32_t position, unsigned char* buffer, std::uint32_t capacity, int* width,
                int* height) const;

 private:
  std::vector<ScreenSource> sources_;
  bool listed_ = false;
  std::vector<std::size_t> positions_;  // the listed sources' indexes in `sources_`
  std::string text_;
};

class ShareAnnouncement {
 public:
  void choose(const ShareSource& target) { chosen_ = target; }
  // Tells the process what `host` shares now (the chosen target while `sharing`, else nothing)
  // when that changed since the last time.
  void announce(Host* host, bool sharing);

 private:
  ShareSource chosen_;
  ShareSource announced_;
};

}  // namespace native::call
