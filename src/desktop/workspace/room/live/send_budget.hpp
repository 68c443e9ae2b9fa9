#pragma once
// The room-message path carries 28 messages per rolling second for every stream together; the
// live streams must leave stream 2 (the class's events) 8 of them, or proposals and commits are
// refused and wait for the realtime client's re-send. The pump counts its own live sends and
// holds back those that would cross the line; the relay path has no such budget.
#include <chrono>
#include <cstddef>
#include <deque>

#include "desktop/workspace/room/live/remote_ink.hpp"

namespace workspace::room::live {

inline constexpr std::size_t kRoomMessagesPerSecond = 28;
inline constexpr std::size_t kKeptForEvents = 8;

class LiveSendBudget {
 public:
  static constexpr auto kWindow = std::chrono::seconds(1);
  static constexpr std::size_t kLiveShare = kRoomMessagesPerSecond - kKeptForEvents;

  // True (and the send counted) when one more live message fits; always true off the
  // room-message path.
  bool take(TimePoint now, bool room_message_path);
  std::size_t in_window(TimePoint now);

 private:
  void forget_before(TimePoint now);
  std::deque<TimePoint> sent_;
};

}  // namespace workspace::room::live
