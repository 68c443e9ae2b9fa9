#pragma once
// The call's figures for the host: each participant's loudness at the volume interval, and
// every 2 s our leg's and every subscription's rates, loss and round trip. Loop thread, but for
// `hear_local`.
#include <atomic>
#include <cstdint>
#include <functional>

#include "desktop/native/call/webrtc/engine/call_sinks.hpp"
#include "desktop/native/call/webrtc/engine/event_loop.hpp"
#include "desktop/native/call/webrtc/engine/publication.hpp"
#include "desktop/native/call/webrtc/engine/subscriptions.hpp"

namespace native::call::webrtc::engine {

class CallStatistics {
 public:
  // `mic_sending`: whether our sound goes out; `each_tick`: watchers that run on the volume
  // interval before the volumes are reported.
  CallStatistics(EventLoop& loop, CallSinks& sinks, Publication& publication,
                 Subscriptions& subscriptions, const std::atomic<bool>& mic_sending,
                 std::function<void()> each_tick)
      : loop_(loop),
        sinks_(sinks),
        publication_(publication),
        subscriptions_(subscriptions),
        mic_sending_(mic_sending),
        each_tick_(std::move(each_tick)) {}

  void start();
  void stop();
  // Takes effect at the next start.
  void set_volume_interval(std::uint32_t ms);
  // Our own sound as it goes out. Any thread.
  void hear_local(const std::int16_t* pcm, std::size_t n);

 private:
  void report_volumes();
  void report_statistics();

  EventLoop& loop_;
  CallSinks& sinks_;
  Publication& publication_;
  Subscriptions& subscriptions_;
  const std::atomic<bool>& mic_sending_;
  const std::function<void()> each_tick_;

  guint volume_interval_ = 100;
  guint volume_timer_ = 0;
  guint stats_timer_ = 0;
  std::atomic<std::int32_t> local_peak_{0};
};

}  // namespace native::call::webrtc::engine
