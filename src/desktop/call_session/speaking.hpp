#pragma once
// Who is speaking: a side counts as speaking from a status with its level at kSpeakingLevel or
// above until kSpeakingHold has passed without one, so that the marks do not flicker between
// words. The own side counts only with the microphone on, and both only in the room.
#include <chrono>
#include <cstdint>
#include <optional>

#include "core/base/json.hpp"
#include "desktop/gui/app/clock.hpp"

namespace call_session {

inline constexpr std::uint64_t kSpeakingLevel = 13;
inline constexpr auto kSpeakingHold = std::chrono::milliseconds(800);

class SpeakingMarks {
 public:
  // Reads the levels of `status` (the last one read) at `now`; whether a mark changed.
  bool update(const base::json::Json& status, gui::TimePoint now);
  bool local() const { return local_; }
  bool remote() const { return remote_; }
  bool any() const { return local_ || remote_; }
  // Forgets when each side was last loud; the marks follow at the next update.
  void forget_loudness() {
    local_loud_at_.reset();
    remote_loud_at_.reset();
  }

 private:
  std::optional<gui::TimePoint> local_loud_at_;
  std::optional<gui::TimePoint> remote_loud_at_;
  bool local_ = false;
  bool remote_ = false;
};

}  // namespace call_session
