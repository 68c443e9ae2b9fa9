#pragma once
// The class recording session: one recording per process, started with a window and a file,
// its status as JSON, and its stop, which finishes the file and joins every thread.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/base/clock.hpp"
#include "desktop/native/call/hand_over.hpp"
#include "desktop/native/recorder/app_sound.hpp"
#include "desktop/native/recorder/capture.hpp"

struct AudioProcessor;

namespace native::recorder {

class Encoder;

// The recording clock and how long a start may take; the entries use the defaults.
struct StartOptions {
  const base::Clock* clock = &base::system_clock();
  std::chrono::milliseconds start_limit{5000};
};

class Recording {
 public:
  Recording(std::intptr_t window, std::string path, Crop crop, int max_lines,
            const StartOptions& options);
  ~Recording();
  Recording(const Recording&) = delete;
  Recording& operator=(const Recording&) = delete;

  // A running recording, or null with the reason in `error`.
  static std::shared_ptr<Recording> start(std::intptr_t window, const std::string& path, Crop crop,
                                          int max_lines, std::string& error,
                                          const StartOptions& options = {});
  // The seven status keys, compact, keys in order.
  std::string status_json();
  // Asks the capture thread to finish the file and joins it.
  void stop_and_join();
  void set_crop(Crop crop);
  // The first error is kept.
  void set_error(const std::string& text);

  // --- hand-over from the call host
  // The newest picture of a share that hands over its own (I420); one of no size is skipped.
  void hand_shared_frame(const std::uint8_t* i420, std::uint32_t width, std::uint32_t height);
  // The microphone track lent to the call host while this recording is current.
  static call::MicrophoneInput microphone(const std::shared_ptr<Recording>& recording);
  // Where the call host hands the pictures of a share that makes its own, while current.
  static call::SharedScreenInput shared_screen(const std::shared_ptr<Recording>& recording);

  // Writes every whole 20 ms block of sound that ends at or before `until` (100-ns units).
  void write_sound(std::int64_t until);
  // Sound frames written so far.
  std::int64_t sound_frames() const { return sound_position_.load(); }

 private:
  void run_capture(std::promise<std::string> ready);
  void prepare();
  void finish();
  void sound_loop();
  std::int64_t now() const;

  std::mutex sound_lock_;
  call::SoundTrack mic_sound_;
  AudioProcessor* processor_ = nullptr;
  std::intptr_t window_;
  std::string path_;
  CaptureInbox inbox_;  // its lock also guards error_
  std::string error_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> active_{false};
  std::atomic<std::int64_t> frames_{0};
  std::atomic<std::int64_t> restarts_{0};
  int max_lines_;
  std::atomic<int> start_state_{0};  // 0 starting, 1 started, 2 given up
  std::atomic<unsigned> lines_{0};
  std::thread capture_thread_;
  std::thread sound_write_thread_;
  AppSound app_sound_;
  StartOptions options_;
  std::int64_t start_ms_ = 0;
  std::atomic<std::int64_t> sound_position_{0};
  std::unique_ptr<Encoder> encoder_;
  std::unique_ptr<Capture> capture_;
  std::shared_ptr<std::atomic<bool>> ended_ = std::make_shared<std::atomic<bool>>(false);
};

// --- the process-wide slot (under the call's recording lock)
std::shared_ptr<Recording> current_recording();
// Capture threads of starts that were given up, joined once they end (tests wait for them).
void join_abandoned();

// The entries' work, with options for tests.
int start_recording(std::intptr_t window, const char* path, Crop crop, int max_lines,
                    const StartOptions& options = {});

}  // namespace native::recorder
