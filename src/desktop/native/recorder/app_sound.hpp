#pragma once
// The sound the application itself plays, for the recording: every playback stream of this
// process and its descendants is recorded once from the monitor of that stream alone (other
// programs' sound stays out), each into its own track. Without a sound server nothing is
// captured and the recording's sound is silence.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace native::recorder {

class AppSound {
 public:
  AppSound() = default;
  ~AppSound();
  AppSound(const AppSound&) = delete;
  AppSound& operator=(const AppSound&) = delete;

  // Starts the capture thread and the process watcher; `restarts` counts captures started
  // again after a lost server.
  void start(std::atomic<std::int64_t>* restarts);
  // Ends and joins both threads.
  void stop();
  // Adds the next sample of every captured stream to each of out[0..count) (interleaved
  // stereo), each stream clipped to [-1, 1].
  void mix_into(float* out, std::size_t count);
  // Milliseconds captured by the longest-running stream.
  double ms() const;

  struct Stream;

 private:
  void capture_loop();
  bool capture_session(bool restart);
  void watch_processes();
  bool wait_stop(int ms);

  std::atomic<std::int64_t>* restarts_ = nullptr;
  mutable std::mutex stop_lock_;
  std::condition_variable stop_wake_;
  bool stop_ = false;
  std::thread loopback_thread_, process_watch_thread_;

  std::mutex process_lock_;
  std::set<std::uint32_t> processes_;  // this process and its descendants

  mutable std::mutex streams_lock_;
  std::map<std::uint32_t, std::shared_ptr<Stream>> streams_;  // by sink input
  double retired_ms_ = 0;
};

}  // namespace native::recorder
