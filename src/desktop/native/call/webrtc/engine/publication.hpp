#pragma once
// Our own leg in the room: the publisher handle's join (under the feed the service assigned),
// the peer that sends our picture, sound and room messages, and the renegotiation that adds the
// picture and the sound once a device starts. Until then the leg carries only the room-message
// channel. Loop thread, but for the media, message and statistics calls.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "desktop/native/call/sdk.hpp"
#include "desktop/native/call/webrtc/engine/call_sinks.hpp"
#include "desktop/native/call/webrtc/engine/event_loop.hpp"
#include "desktop/native/call/webrtc/engine/signalling.hpp"
#include "desktop/native/call/webrtc/peer.hpp"

namespace native::call::webrtc::engine {

// The mid of the picture's m-line in an SDP, empty without one.
std::string picture_mid(std::string_view sdp);

class Publication {
 public:
  // `local`: our own decoded picture and sound, as the leg sends them.
  Publication(EventLoop& loop, Signalling& signalling, CallSinks& sinks, const EnterParams& params,
              std::uint32_t jitter_ms, PeerEvents local)
      : loop_(loop),
        signalling_(signalling),
        sinks_(sinks),
        params_(params),
        jitter_ms_(jitter_ms),
        local_(std::move(local)) {}

  // Loop thread. Joins the room on a new handle; `answered` gets the server's answer.
  void join(std::uint64_t handle, Signalling::Answer answered);
  // The join was answered: our feed, and the leg that publishes on it.
  void start(const RoomEvent& joined);
  std::uint64_t handle() const { return handle_; }
  const std::string& feed() const { return feed_; }
  std::uint64_t private_id() const { return private_id_; }
  // The server's candidate for our handle; false when `sender` is not it.
  bool take_candidate(std::uint64_t sender, int mline, const std::string& candidate);
  // Tells the server we leave, while the link is up.
  void leave();
  // The server's side is gone (a rejoin, or the call left).
  void drop();
  // The call is left: the next one starts without media again.
  void forget_media() { media_wanted_ = false; }

  // Any thread. A device started in this call: the leg takes the picture and the sound.
  void want_media();
  void push_video(const std::uint8_t* i420, std::size_t size, std::uint32_t w, std::uint32_t h);
  void push_audio(const std::int16_t* pcm, std::size_t samples, std::uint32_t rate);
  // The camera stopped or started again: the server stops or resumes relaying our picture, and
  // tells the room, so that the others see the camera as off rather than as a frozen picture.
  void send_picture(bool on);
  // A room message, numbered in sending order.
  bool send_message(std::uint32_t command, const std::uint8_t* data, std::uint32_t length,
                    bool reliable, bool ordered);
  // Loop thread: our leg's figures since the last reading, into `st`.
  void statistics(Statistics& st);

 private:
  void build();
  void add_media();
  void configure_picture();

  EventLoop& loop_;
  Signalling& signalling_;
  CallSinks& sinks_;
  const EnterParams& params_;
  const std::uint32_t jitter_ms_;
  const PeerEvents local_;

  // The leg: changed on the loop under `lock_`, fed from the devices' and host's threads.
  std::mutex lock_;
  std::unique_ptr<Peer> peer_;

  // Loop thread.
  std::uint64_t handle_ = 0;
  std::string feed_;
  std::uint64_t private_id_ = 0;
  bool published_ = false;
  std::string picture_mid_;      // our picture's m-line in the last offer, once it has one
  bool picture_relayed_ = true;  // what the server was last told

  std::atomic<bool> media_wanted_{false};  // a device started in this call: publish media
  std::atomic<bool> picture_on_{false};    // a camera runs: kept across rejoins
  std::atomic<std::uint32_t> sequence_{0};
};

}  // namespace native::call::webrtc::engine
