#pragma once
// The sub stream: the shared screen, window or host-fed pictures as a second publisher of
// ours in the room, on a handle of its own. A share kept on comes back after a rejoin. Loop
// thread, but for `push`.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "desktop/native/call/sdk.hpp"
#include "desktop/native/call/webrtc/engine/call_sinks.hpp"
#include "desktop/native/call/webrtc/engine/event_loop.hpp"
#include "desktop/native/call/webrtc/engine/signalling.hpp"
#include "desktop/native/call/webrtc/peer.hpp"
#include "desktop/native/call/webrtc/x11_display.hpp"

namespace native::call::webrtc::engine {

class ScreenShare {
 public:
  ScreenShare(EventLoop& loop, Signalling& signalling, CallSinks& sinks, const EnterParams& params,
              std::uint32_t jitter_ms, std::string x11_display)
      : loop_(loop),
        signalling_(signalling),
        sinks_(sinks),
        params_(params),
        jitter_ms_(jitter_ms),
        x11_display_(std::move(x11_display)) {}

  // The host's requests.
  void set_target(const ShareTarget& target) { target_ = target; }
  void set_encoder(const EncoderParams& encoder) { encoder_ = encoder; }
  void start_capture(const EncoderParams& encoder, bool in_room);
  void stop_capture();
  // Pictures from the host instead of a capture, or not.
  void feed_by_host(bool enable, bool in_room);
  // Windows cut out of a shared screen. Any thread.
  void exclude_window(std::uint64_t window);
  void clear_excluded_windows();
  std::vector<std::uint64_t> excluded_windows();
  // A host-fed picture. Any thread.
  void push(const VideoFrame& frame);

  // The room was joined (again): a share kept on publishes again.
  void resume(bool in_room) {
    if (on_) start(in_room);
  }
  // The server's events for our share's handle; false when `sender` is not it.
  bool take_candidate(std::uint64_t sender, int mline, const std::string& candidate);
  bool take_hangup(std::uint64_t sender, bool in_room);
  // Our share's feed, empty without one.
  const std::string& feed() const { return feed_; }
  // On the volume tick: a shared window that closed ends the share.
  void check_window();
  // The server's side is gone (a rejoin) or the call is left (`forget`: the share ends).
  void drop(bool forget);

 private:
  void start(bool in_room);
  void on_joined(std::uint64_t handle, const JanusMessage& m);
  void failed();
  void stop();

  static constexpr std::uint64_t attaching = ~std::uint64_t{0};

  EventLoop& loop_;
  Signalling& signalling_;
  CallSinks& sinks_;
  const EnterParams& params_;
  const std::uint32_t jitter_ms_;
  const std::string x11_display_;

  // The leg: changed on the loop, fed from the host's thread.
  std::mutex peer_lock_;
  std::unique_ptr<Peer> peer_;

  std::uint64_t handle_ = 0;  // `attaching` meanwhile
  std::string feed_;
  bool on_ = false;   // kept across rejoins: the share comes back with the call
  bool fed_ = false;  // custom capture: the host sends the pictures
  bool reported_ = false;
  ShareTarget target_;
  EncoderParams encoder_{114, true, 10, 1200, 300, false};
  DisplayHandle x_connection_;  // held only while a window is shared
  std::int64_t window_checked_at_ = 0;

  std::mutex excluded_lock_;
  std::vector<std::uint64_t> excluded_windows_;
};

}  // namespace native::call::webrtc::engine
