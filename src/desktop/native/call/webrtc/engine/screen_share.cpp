#include "desktop/native/call/webrtc/engine/screen_share.hpp"

#include "desktop/native/call/webrtc/engine/error_codes.hpp"
#include "desktop/native/call/webrtc/feed_identity.hpp"
#include "desktop/native/call/webrtc/screen_source.hpp"

namespace native::call::webrtc::engine {

void ScreenShare::start_capture(const EncoderParams& encoder, bool in_room) {
  if (on_) stop();
  encoder_ = encoder;
  fed_ = false;
  start(in_room);
}

void ScreenShare::stop_capture() {
  const bool was = on_ && !fed_;
  stop();
  if (was) {
    sinks_.with_listener([](CallEvents& l) { l.on_screen_capture_stopped(share_stopped_by_host); });
  }
}

void ScreenShare::feed_by_host(bool enable, bool in_room) {
  if (on_ && (!enable || !fed_)) stop();
  if (!enable) return;
  fed_ = true;
  start(in_room);
}

void ScreenShare::exclude_window(std::uint64_t window) {
  const std::lock_guard guard(excluded_lock_);
  excluded_windows_.push_back(window);
}

void ScreenShare::clear_excluded_windows() {
  const std::lock_guard guard(excluded_lock_);
  excluded_windows_.clear();
}

std::vector<std::uint64_t> ScreenShare::excluded_windows() {
  const std::lock_guard guard(excluded_lock_);
  return excluded_windows_;
}

void ScreenShare::push(const VideoFrame& frame) {
  const std::lock_guard guard(peer_lock_);
  if (peer_) peer_->push_screen(frame.data, frame.length, frame.width, frame.height);
}

void ScreenShare::start(bool in_room) {
  on_ = true;
  if (!in_room || handle_ != 0 || !signalling_.open()) return;  // built at the join
  handle_ = attaching;
  signalling_.attach([this](const JanusMessage& a) {
    if (!a.success()) {
      if (on_ && handle_ == attaching) failed();
      return;
    }
    if (!on_ || handle_ != attaching) {
      // Stopped while attaching: give the new handle back.
      signalling_.detach(a.id);
      return;
    }
    handle_ = a.id;
    const std::uint64_t handle = handle_;
    signalling_.request(handle,
                        publisher_join(params_, params_.user_id + std::string(sub_stream_mark),
                                       params_.feeds.screen),
                        [this, handle](const JanusMessage& m) { on_joined(handle, m); });
  });
}

void ScreenShare::on_joined(std::uint64_t handle, const JanusMessage& m) {
  if (!on_ || handle != handle_) return;
  const RoomEvent& joined = m.room();
  if (joined.videoroom != "joined") return failed();
  feed_ = joined.id;
  const Encoding e =
      encoding_of(encoder_.resolution, encoder_.landscape, encoder_.fps, encoder_.bitrate_kbps);
  GstElement* source = fed_ ? make_fed_screen_source() : make_screen_source(target_, e.fps);
  PeerEvents events;
  events.local_description = [this, handle](const std::string& sdp) {
    loop_.post([this, handle, sdp] {
      if (handle != handle_) return;
      signalling_.request(
          handle, {{"request", "publish"}, {"audio", false}, {"video", true}, {"data", false}},
          [this, handle](const JanusMessage& a) {
            if (handle != handle_ || !a.jsep) return;
            {
              const std::lock_guard guard(peer_lock_);
              if (!peer_) return;
              peer_->set_remote_answer(a.jsep->sdp);
            }
            if (!fed_ && !reported_) {
              reported_ = true;
              sinks_.with_listener([](CallEvents& l) { l.on_screen_capture_started(); });
            }
          },
          true, "offer", sdp);
    });
  };
  events.candidate = [this, handle](int mline, const std::string& c) {
    signalling_.trickle(handle, mline, c);
  };
  auto peer = std::make_unique<Peer>(Role::screen, jitter_ms_, std::move(events));
  if (!peer->start_screen(source, e)) return failed();
  const std::lock_guard guard(peer_lock_);
  peer_ = std::move(peer);
}

// The capture could not start: the share ends as the engine's own stop.
void ScreenShare::failed() {
  const bool fed = fed_;
  stop();
  if (fed) {
    sinks_.with_listener([](CallEvents& l) { l.on_error(screen_start_failed); });
  } else {
    sinks_.with_listener(
        [](CallEvents& l) { l.on_screen_capture_stopped(share_stopped_by_engine); });
  }
}

void ScreenShare::stop() {
  on_ = false;
  reported_ = false;
  std::unique_ptr<Peer> old;
  {
    const std::lock_guard guard(peer_lock_);
    old = std::move(peer_);
  }
  old.reset();
  if (handle_ != 0 && handle_ != attaching && signalling_.open()) {
    // Janus handles the leave on the plugin's own thread: a detach sent beside it can reach
    // the handle first. The link owns the answer, so it goes with a link that closes.
    const std::uint64_t handle = handle_;
    signalling_.request(handle, {{"request", "leave"}},
                        [this, handle](const JanusMessage&) { signalling_.detach(handle); });
  }
  handle_ = 0;
  feed_.clear();
}

bool ScreenShare::take_candidate(std::uint64_t sender, int mline, const std::string& candidate) {
  if (sender != handle_ || handle_ == 0) return false;
  const std::lock_guard guard(peer_lock_);
  if (peer_) peer_->add_candidate(mline, candidate);
  return true;
}

bool ScreenShare::take_hangup(std::uint64_t sender, bool in_room) {
  if (sender != handle_ || !on_) return false;
  // The server dropped the share's connection: publish again.
  stop();
  start(in_room);
  return true;
}

// The grabber goes on with empty pictures after the shared window closed: the share then ends
// as the engine's own stop.
void ScreenShare::check_window() {
  if (!on_ || fed_ || target_.kind != ShareTarget::Kind::window) {
    x_connection_.reset();
    return;
  }
  if (steady_ms() - window_checked_at_ < 500) return;
  window_checked_at_ = steady_ms();
  if (!x_connection_) x_connection_ = open_display(x11_display_);
  if (x_connection_ && !window_exists(x_connection_.get(), target_.handle)) {
    x_connection_.reset();
    stop();
    sinks_.with_listener(
        [](CallEvents& l) { l.on_screen_capture_stopped(share_stopped_by_engine); });
  }
}

void ScreenShare::drop(bool forget) {
  if (forget) on_ = false;
  std::unique_ptr<Peer> old;
  {
    const std::lock_guard guard(peer_lock_);
    old = std::move(peer_);
  }
  old.reset();
  handle_ = 0;
  feed_.clear();
  if (forget) x_connection_.reset();
}

}  // namespace native::call::webrtc::engine
