#pragma once
// The call's session with Janus over one link: made, claimed again after a lost link, kept
// alive and destroyed; VideoRoom handles attached and detached; requests to a handle; our
// candidates trickled. Loop thread, but for `trickle`.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "desktop/native/call/sdk.hpp"
#include "desktop/native/call/webrtc/engine/event_loop.hpp"
#include "desktop/native/call/webrtc/janus_link.hpp"
#include "desktop/native/call/webrtc/janus_records.hpp"

namespace native::call::webrtc::engine {

// A publisher's join to the room under `display`, or under the feed the service assigned when
// it assigned one.
Json publisher_join(const EnterParams& params, const std::string& display,
                    const std::string& assignment);

class Signalling {
 public:
  using Answer = JanusLink::Answer;
  struct Events {
    std::function<void(const JanusMessage&)> event;  // what answers no request of ours
    std::function<void()> closed;                    // the link closed unasked
    std::function<void()> session_gone;              // the server no longer knows our session
  };

  explicit Signalling(EventLoop& loop) : loop_(loop) {}

  // On the loop thread, before and after everything else.
  void start(Events events);
  void stop();

  void connect(const std::string& url, const std::string& token, std::function<void(bool)> done);
  bool open() const { return link_ && link_->open(); }
  bool has_session() const { return link_ && link_->session_id != 0; }
  // Takes the session over on a new link: `done(true)` when the server still holds it.
  void claim(std::function<void(bool)> done);
  // A new session, kept alive from now on.
  void create_session(Answer done);
  // A new VideoRoom handle (its id in the answer's `id`).
  void attach(Answer done);
  void detach(std::uint64_t handle);
  // A message to a handle's plugin, with an SDP of `jsep_type` when that is given. With
  // `wants_event` the later event answers, not the "ack".
  void request(std::uint64_t handle, Json body, Answer answer = {}, bool wants_event = true,
               const char* jsep_type = nullptr, const std::string& sdp = {});
  // Our candidate for a handle, empty when gathering is complete. Any thread.
  void trickle(std::uint64_t handle, int mline, const std::string& candidate);
  // Destroys the session on the server.
  void destroy_session();
  // Forgets the session and closes the link.
  void close();
  void stop_keepalive() { loop_.stop_timer(keepalive_timer_); }

 private:
  void start_keepalive();

  EventLoop& loop_;
  std::unique_ptr<JanusLink> link_;
  Events events_;
  guint keepalive_timer_ = 0;
};

}  // namespace native::call::webrtc::engine
