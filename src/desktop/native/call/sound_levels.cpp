/*
 * Reduces a volume report to two levels, the own and the loudest other, which read as 0 once
 * volume_fresh_ms has passed.
 */
#include "desktop/native/call/sound_levels.hpp"

#include <algorithm>

namespace native::call {

void SoundLevels::report(std::span<const VolumeEntry> volumes, const std::string& local_user,
                         bool local_counts, std::int64_t at) {
  // Starting from 0 makes a user absent from this report silent at once, instead of keeping the
  // previous level.
  mic_ = 0;
  remote_ = 0;
  for (const auto& entry : volumes) {
    const std::uint32_t v = std::min<std::uint32_t>(entry.volume, 100);
    if (!entry.user_id.empty() && entry.user_id != local_user) {
      remote_ = std::max(remote_, v);
    } else if (local_counts) {
      mic_ = v;
    }
  }
  mic_at_ = at;
  remote_at_ = at;
}

std::uint32_t SoundLevels::microphone(std::int64_t now) const {
  return now - mic_at_ < volume_fresh_ms ? mic_ : 0U;
}

std::uint32_t SoundLevels::remote(std::int64_t now) const {
  return now - remote_at_ < volume_fresh_ms ? remote_ : 0U;
}

void SoundLevels::reset() {
  *this = SoundLevels{};
}

}  // namespace native::call
