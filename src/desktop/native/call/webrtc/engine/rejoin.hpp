#pragma once
// The way into the room and back into it: the link opened (retried 100 ms apart), the session
// made or claimed again, our publication joined; after a lost link the session is claimed and
// the media kept, after a lost session (a restarted server) everything is made anew. The host
// hears of the entry once, of a failure when the retries run out. A join refused because our
// feed id is still held (a stale session of ours, which the service removes) is tried again on
// the same handle for a while. Loop thread.
#include <cstdint>
#include <string>

#include "desktop/native/call/sdk.hpp"
#include "desktop/native/call/webrtc/engine/call_sinks.hpp"
#include "desktop/native/call/webrtc/engine/call_statistics.hpp"
#include "desktop/native/call/webrtc/engine/event_loop.hpp"
#include "desktop/native/call/webrtc/engine/publication.hpp"
#include "desktop/native/call/webrtc/engine/screen_share.hpp"
#include "desktop/native/call/webrtc/engine/signalling.hpp"
#include "desktop/native/call/webrtc/engine/subscriptions.hpp"

namespace native::call::webrtc::engine {

class Rejoin {
 public:
  struct Parts {
    EventLoop& loop;
    Signalling& signalling;
    CallSinks& sinks;
    Publication& publication;
    Subscriptions& subscriptions;
    ScreenShare& share;
    CallStatistics& statistics;
  };
  // `params`: the room's, written by `enter`; `url`: the server's when the room names none.
  Rejoin(Parts parts, EnterParams& params, std::string url, std::uint32_t max_retries)
      : parts_(parts), params_(params), url_(std::move(url)), max_retries_(max_retries) {}

  void enter(const EnterParams& params);
  // The exit is answered to the host with `report`, in the room or not.
  void leave(bool report);
  bool in_room() const { return in_room_; }

  // The link closed unasked: open it again and claim the session.
  void link_closed();
  // The server's side is gone: make everything anew, at once or after the retry delay.
  void now();
  void later();
  // Every leg and its timers, at a rejoin or at the end.
  void drop_media();

 private:
  bool active() const { return entering_ || in_room_; }
  void connect();
  void retry_connect();
  void link_open();
  void create_session();
  void failed(const JanusMessage& m);
  void joined(const JanusMessage& m);
  void join_again();

  Parts parts_;
  EnterParams& params_;
  const std::string url_;
  const std::uint32_t max_retries_;

  bool entering_ = false;
  bool in_room_ = false;
  std::int64_t enter_started_ = 0;
  std::uint32_t attempts_ = 0;
  guint retry_timer_ = 0;
  std::uint32_t held_retries_ = 0;
  guint join_timer_ = 0;
};

}  // namespace native::call::webrtc::engine
