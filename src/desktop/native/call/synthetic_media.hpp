#pragma once
// A test call's own media: the moving-bar camera, the gliding tone and the test screen, sent
// into the engine at their own pace. The desktop's status reads send what is due, and on the
// system clock a thread of its own does too, so that a window busy for a while (which reads no
// status meanwhile) does not stop them.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "desktop/native/call/sdk.hpp"

namespace native::call {

// The synthetic media of a test call: the moving-bar camera picture (I420, 640 × 360; picture n
// has its bar at n mod 640 and n mod 2^20 in its bottom 16 rows) and the 20 ms chunks of the
// gliding tone (16 kHz mono).
inline constexpr int synthetic_number_bits = 20;
std::vector<std::uint8_t> synthetic_camera_picture(std::uint64_t n);
std::vector<std::int16_t> synthetic_sound_chunk(std::uint64_t c);
// The test screen of a synthetic share: I420, 1280 × 720, a bar moving 8 columns per picture.
std::vector<std::uint8_t> synthetic_screen_picture(std::uint64_t n);

class SyntheticMedia {
 public:
  // What is switched on; the camera and sound read as each picture or chunk falls due.
  struct Wanted {
    const std::atomic<bool>& camera;
    bool screen = false;
    const std::atomic<bool>& sound;
  };

  SyntheticMedia() = default;
  SyntheticMedia(const SyntheticMedia&) = delete;
  SyntheticMedia& operator=(const SyntheticMedia&) = delete;
  ~SyntheticMedia() { stop_pump(); }

  // Held while sending, and by whoever must be sure no picture goes out after a switch-off.
  std::mutex& pace() { return pace_; }
  // Sends the pictures and chunks due at `now` (15 camera and 5 screen pictures a second, a
  // 20 ms chunk every 20 ms, at most 200 ms of sound caught up). Under pace().
  void send_due(CallSdk& cloud, const Wanted& wanted, std::int64_t now);

  // Runs `step` every 10 ms (half a sound chunk) on a thread of its own until stop_pump.
  void start_pump(std::function<void()> step);
  void stop_pump();

 private:
  std::mutex pace_;
  std::thread pump_;
  std::atomic<bool> pumping_{false};
  std::int64_t camera_at_ = 0;
  std::uint64_t camera_count_ = 0;
  std::int64_t screen_at_ = 0;
  std::uint64_t screen_count_ = 0;
  std::int64_t sound_clock_ = 0;
  std::uint64_t sound_count_ = 0;
};

}  // namespace native::call
