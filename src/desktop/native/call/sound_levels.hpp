#pragma once
// What a call hears: the loudness of the own microphone and of the others (0 to 100, as the
// engine last reported, stale after half a second) and the counts of sound frames captured and
// decoded. Not locked itself: the host keeps it under its lock.
#include <cstdint>
#include <span>
#include <string>

#include "desktop/native/call/sdk.hpp"

namespace native::call {

inline constexpr std::int64_t volume_fresh_ms = 500;

class SoundLevels {
 public:
  // One volume report at `at`: the loudest other user, and the own level when `local_counts`
  // (in the room with the microphone on); entries without a user id are the own.
  void report(std::span<const VolumeEntry> volumes, const std::string& local_user,
              bool local_counts, std::int64_t at);
  std::uint32_t microphone(std::int64_t now) const;
  std::uint32_t remote(std::int64_t now) const;
  // The microphone went off or was lost: its level is gone now, not after it goes stale.
  void silence_microphone() { mic_ = 0; }
  void forget_microphone() {
    mic_ = 0;
    mic_at_ = 0;
  }
  void reset();

  void count_captured() { ++captured_; }
  void count_decoded() { ++decoded_; }
  std::uint64_t captured() const { return captured_; }
  std::uint64_t decoded() const { return decoded_; }

 private:
  std::uint32_t mic_ = 0;
  std::int64_t mic_at_ = 0;
  std::uint32_t remote_ = 0;
  std::int64_t remote_at_ = 0;
  std::uint64_t captured_ = 0;
  std::uint64_t decoded_ = 0;
};

}  // namespace native::call
