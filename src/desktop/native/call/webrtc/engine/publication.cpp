/*
 * Runs the publishing leg from join to drop. start() builds a peer, whose offer is sent as a
 * publish; the answer marks the leg published, and just then may media be added or the picture
 * switched. Requests that come earlier are kept in atomics and caught up when that answer arrives.
 * The peer is replaced on the loop under the lock, which lets device and host threads push media
 * and messages meanwhile.
 */
#include "desktop/native/call/webrtc/engine/publication.hpp"

#include "desktop/native/call/webrtc/engine/error_codes.hpp"
#include "desktop/native/call/webrtc/engine/room_message.hpp"
#include "desktop/native/call/webrtc/engine/statistics_period.hpp"
#include "desktop/native/call/webrtc/janus_records.hpp"

namespace native::call::webrtc::engine {

// Cuts out the first video section and reads its mid line. Searching with a leading newline
// matches whole line starts, and skipping that newline keeps the search for the next section from
// finding this one. A section holding "a=mid:1" gives "1".
std::string picture_mid(std::string_view sdp) {
  const auto video = sdp.find("\nm=video");
  if (video == std::string_view::npos) return {};
  std::string_view section = sdp.substr(video + 1);
  section = section.substr(0, section.find("\nm="));
  const auto at = section.find("\na=mid:");
  if (at == std::string_view::npos) return {};
  std::string_view mid = section.substr(at + 7);
  mid = mid.substr(0, mid.find_first_of("\r\n"));
  return std::string(mid);
}

void Publication::join(std::uint64_t handle, Signalling::Answer answered) {
  handle_ = handle;
  signalling_.request(handle_, publisher_join(params_, params_.user_id, params_.feeds.main),
                      std::move(answered));
}

void Publication::start(const RoomEvent& joined) {
  feed_ = joined.id;
  private_id_ = joined.private_id;
  build();
}

void Publication::build() {
  PeerEvents events;
  events.local_description = [this](const std::string& sdp) {
    loop_.post([this, sdp] {
      // The leg may have been dropped between the peer's callback and this task.
      if (!peer_) return;
      if (auto mid = picture_mid(sdp); !mid.empty()) picture_mid_ = std::move(mid);
      // The first offer publishes; a later one (the devices started) renegotiates.
      const char* request = published_ ? "configure" : "publish";
      signalling_.request(
          handle_, {{"request", request}},
          [this](const JanusMessage& a) {
            // An answer without a description has nothing to apply, and one that comes after
            // drop() has no peer to apply it to.
            if (!a.jsep || !peer_) return;
            peer_->set_remote_answer(a.jsep->sdp);
            published_ = true;
            // A device that started before this answer found add_media() returning early, so its
            // request is met now, by a second offer.
            if (media_wanted_.load() && !peer_->has_media()) add_media();
            configure_picture();
          },
          true, "offer", sdp);
    });
  };
  // The handle is copied, so a late candidate still names the handle its peer was built for, even
  // after drop() has set handle_ to 0 or a rejoin has changed it.
  events.candidate = [this, handle = handle_](int mline, const std::string& c) {
    signalling_.trickle(handle, mline, c);
  };
  events.picture = local_.picture;
  events.sound = local_.sound;
  auto peer = std::make_unique<Peer>(Role::publisher, jitter_ms_, std::move(events));
  // Until a device starts, the publication carries only the room-message channel.
  if (!peer->start_publisher(media_wanted_.load())) {
    sinks_.with_listener([](CallEvents& l) { l.on_error(camera_start_failed); });
    return;
  }
  // The peer is built and started before the lock is taken, so pushing threads wait just for the
  // pointer to change.
  const std::lock_guard guard(lock_);
  peer_ = std::move(peer);
}

void Publication::send_picture(bool on) {
  if (picture_on_.exchange(on) == on) return;
  loop_.post([this] { configure_picture(); });
}

// Loop thread. A camera stopped before the picture was offered is told once it is.
void Publication::configure_picture() {
  if (!peer_ || !published_ || picture_mid_.empty()) return;
  const bool on = picture_on_.load();
  // picture_relayed_ starts as true, so a running camera sends nothing at first, while a leg
  // offered with the camera off sends one request with send false.
  if (on == picture_relayed_) return;
  picture_relayed_ = on;
  signalling_.request(
      handle_,
      {{"request", "configure"},
       {"streams", {{{"mid", picture_mid_}, {"send", on}}}},
       {"descriptions",
        {{{"mid", picture_mid_}, {"description", std::string(on ? kPictureOn : kPictureOff)}}}}},
      {});
}

void Publication::want_media() {
  if (media_wanted_.exchange(true)) return;
  loop_.post([this] { add_media(); });
}

// Loop thread. Before the first answer, the answer's arrival adds them.
void Publication::add_media() {
  // Safe to repeat: want_media() and the publish answer can both lead here, and the second finds
  // the media in place.
  if (!peer_ || !published_ || peer_->has_media()) return;
  if (!peer_->add_media())
    sinks_.with_listener([](CallEvents& l) { l.on_error(camera_start_failed); });
}

bool Publication::take_candidate(std::uint64_t sender, int mline, const std::string& candidate) {
  if (sender != handle_ || !peer_) return false;
  peer_->add_candidate(mline, candidate);
  return true;
}

void Publication::leave() {
  // A zero handle means no join was made, so there is nothing to leave.
  if (handle_ != 0) signalling_.request(handle_, {{"request", "leave"}}, {}, false);
}

void Publication::drop() {
  std::unique_ptr<Peer> old;
  {
    const std::lock_guard guard(lock_);
    // Moved out under the lock and destroyed after it, so that a thread in push_video or
    // push_audio sees either a whole peer or none, and doesn't wait for the teardown.
    old = std::move(peer_);
  }
  old.reset();
  handle_ = 0;
  published_ = false;
  picture_mid_.clear();
  // Back to the starting value for the next publication. picture_on_ is kept, so a camera that is
  // off is announced again after a rejoin.
  picture_relayed_ = true;
  feed_.clear();
  private_id_ = 0;
}

void Publication::push_video(const std::uint8_t* i420, std::size_t size, std::uint32_t w,
                             std::uint32_t h) {
  const std::lock_guard guard(lock_);
  if (peer_) peer_->push_video(i420, size, w, h);
}

void Publication::push_audio(const std::int16_t* pcm, std::size_t samples, std::uint32_t rate) {
  const std::lock_guard guard(lock_);
  if (peer_) peer_->push_audio(pcm, samples, rate);
}

bool Publication::send_message(std::uint32_t command, const std::uint8_t* data,
                               std::uint32_t length, bool reliable, bool ordered) {
  // The first message gets 1. The number is taken before the peer is checked, so a message that
  // can't be sent still uses one up.
  const std::uint32_t sequence = sequence_.fetch_add(1) + 1;
  const auto wire = encode_room_message(command, reliable, ordered, sequence, data, length);
  const std::lock_guard guard(lock_);
  return peer_ && peer_->send_message(wire.data(), wire.size(), reliable);
}

void Publication::statistics(Statistics& st) {
  if (!peer_) return;
  // Reading and zeroing in one step makes each report cover the bytes since the last, with none
  // lost between the two.
  st.local.push_back({"", kbps_in_period(peer_->tx_video_bytes.exchange(0)),
                      kbps_in_period(peer_->tx_audio_bytes.exchange(0)), 15});
  st.rtt = peer_->rtt_ms.load();
  st.up_loss = peer_->loss_pct.load();
  peer_->request_stats();  // for the next report
}

}  // namespace native::call::webrtc::engine
