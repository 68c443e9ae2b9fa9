/*
 * Runs two repeating timers on the event loop, one for volumes and one for statistics, which
 * gather figures from the publication and subscriptions and hand them to the listener. Their
 * callbacks capture this object, so stop must run before it is destroyed.
 */
#include "desktop/native/call/webrtc/engine/call_statistics.hpp"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "desktop/native/call/webrtc/engine/loudness.hpp"
#include "desktop/native/call/webrtc/engine/statistics_period.hpp"

namespace native::call::webrtc::engine {

void CallStatistics::start() {
  // Stopping the old timer first lets a repeated start apply a new interval without doubling the
  // reports.
  loop_.stop_timer(volume_timer_);
  volume_timer_ = loop_.every(volume_interval_, [this] {
    if (each_tick_) each_tick_();
    report_volumes();
    return true;
  });
  loop_.stop_timer(stats_timer_);
  stats_timer_ = loop_.every(statistics_period_ms, [this] {
    report_statistics();
    return true;
  });
}

void CallStatistics::stop() {
  loop_.stop_timer(volume_timer_);
  loop_.stop_timer(stats_timer_);
}

void CallStatistics::set_volume_interval(std::uint32_t ms) {
  // Shorter intervals are raised to 20 ms: 5 becomes 20, 100 stays.
  volume_interval_ = std::max<std::uint32_t>(ms, 20);
}

void CallStatistics::hear_local(const std::int16_t* pcm, std::size_t n) {
  // Keeps the loudest block since the last report: peaks of 300, 1200 and 800 leave 1200.
  local_peak_.store(std::max(local_peak_.load(), peak_of(pcm, n)));
}

void CallStatistics::report_volumes() {
  std::vector<VolumeEntry> volumes;
  // Our own entry has the empty name and comes first, with 0 while the microphone is not sending.
  // The exchange clears the peak for the next interval.
  volumes.push_back({"", mic_sending_.load() ? volume_of(local_peak_.exchange(0)) : 0U});
  std::map<std::string, std::uint32_t> loudest;
  subscriptions_.loudness(loudest);
  for (const auto& [user, v] : loudest) volumes.push_back({user, v});
  sinks_.with_listener([&](CallEvents& l) { l.on_user_volumes(volumes, 0); });
}

void CallStatistics::report_statistics() {
  Statistics st;
  publication_.statistics(st);
  subscriptions_.statistics(st);
  sinks_.with_listener([&](CallEvents& l) { l.on_statistics(st); });
}

}  // namespace native::call::webrtc::engine
