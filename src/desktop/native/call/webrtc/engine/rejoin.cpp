/*
 * Drives the call from a closed link to a joined room as a chain of callbacks: connect, then claim
 * or create a session, attach a handle, join, and hand the answer to the publication,
 * subscriptions and share. The flags entering_ and in_room_ decide how a failure ends: while
 * entering it is reported and the call is left, in the room the chain starts over. With both
 * false, pending retries do nothing.
 */
#include "desktop/native/call/webrtc/engine/rejoin.hpp"

namespace native::call::webrtc::engine {
namespace {

// The server's answer to a join under a feed id someone holds.
constexpr std::int64_t kFeedIdTaken = 436;
// Long enough for the service to kick a stale holder, or for its session to lapse.
constexpr std::uint32_t kHeldRetries = 40;
// 40 tries 250 ms apart keep a held join going for at least 10 s before it counts as failed.
constexpr guint kHeldRetryMs = 250;

}  // namespace

void Rejoin::enter(const EnterParams& params) {
  params_ = params;
  entering_ = true;
  in_room_ = false;
  enter_started_ = steady_ms();
  attempts_ = 0;
  connect();
}

void Rejoin::connect() {
  const std::string& url = params_.signalling.empty() ? url_ : params_.signalling;
  parts_.signalling.connect(url, params_.user_sig, [this](bool ok) {
    if (ok) {
      attempts_ = 0;
      link_open();
      return;
    }
    retry_connect();
  });
}

void Rejoin::retry_connect() {
  if (!active()) return;
  // With a limit of 3, the first three failures each set a timer and the fourth is reported.
  if (++attempts_ > max_retries_) {
    if (entering_) {
      entering_ = false;
      parts_.sinks.with_listener([](CallEvents& l) { l.on_enter_room(-1); });
    } else {
      parts_.sinks.with_listener([](CallEvents& l) { l.on_error(-1); });
    }
    return;
  }
  retry_timer_ = parts_.loop.every(100, [this] {
    // Forgotten before connect(): returning false ends this timer, and a new failure may store the
    // id of the next one here.
    retry_timer_ = 0;
    connect();
    return false;
  });
}

void Rejoin::link_closed() {
  if (!active()) return;
  // Keep the media: a reclaimed session keeps its peer connections on the server.
  attempts_ = 0;
  retry_connect();
}

void Rejoin::link_open() {
  if (parts_.signalling.has_session()) {
    parts_.signalling.claim([this](bool ok) {
      // The claimed session still has its handles and peers, so just the statistics start again; a
      // refused claim means rebuilding through now().
      if (ok) {
        parts_.statistics.start();
        return;
      }
      now();
    });
    return;
  }
  create_session();
}

void Rejoin::create_session() {
  held_retries_ = 0;
  parts_.signalling.create_session([this](const JanusMessage& m) {
    if (!m.success()) return failed(m);
    parts_.statistics.start();
    parts_.signalling.attach([this](const JanusMessage& a) {
      if (!a.success()) return failed(a);
      parts_.publication.join(a.id, [this](const JanusMessage& j) { joined(j); });
    });
  });
}

void Rejoin::failed(const JanusMessage& m) {
  std::int32_t code = -1;
  // The room's own error code, when there is one, replaces the general one: 436 reaches the host
  // as -436. An error without a code gives -1.
  if (m.error) code = static_cast<std::int32_t>(-m.error->code.value_or(1));
  if (const auto error = m.room().error_code) code = static_cast<std::int32_t>(-*error);
  if (entering_) {
    entering_ = false;
    // Left without a report, so the host hears of the failed entry and not of an exit as well.
    leave(false);
    parts_.sinks.with_listener([code](CallEvents& l) { l.on_enter_room(code); });
    return;
  }
  later();
}

void Rejoin::joined(const JanusMessage& m) {
  const RoomEvent& room = m.room();
  if (room.videoroom != "joined") {
    if (room.error_code == kFeedIdTaken && held_retries_ < kHeldRetries) return join_again();
    return failed(m);
  }
  parts_.publication.start(room);
  parts_.subscriptions.joined_as(parts_.publication.feed(), parts_.publication.private_id());
  // Skipped on a rejoin, where entering_ is already false, so the host isn't told of a second
  // entry.
  if (entering_) {
    entering_ = false;
    in_room_ = true;
    const auto elapsed = static_cast<std::int32_t>(steady_ms() - enter_started_);
    parts_.sinks.with_listener([elapsed](CallEvents& l) { l.on_enter_room(elapsed); });
  }
  parts_.subscriptions.publishers(room.publishers, parts_.share.feed());
  parts_.share.resume(in_room_);
}

void Rejoin::join_again() {
  ++held_retries_;
  const std::uint64_t handle = parts_.publication.handle();
  parts_.loop.stop_timer(join_timer_);
  join_timer_ = parts_.loop.every(kHeldRetryMs, [this, handle] {
    join_timer_ = 0;
    // The handle is compared because a drop sets it to 0 and a rejoin brings another; a retry
    // meant for the old one then does nothing.
    if (active() && handle != 0 && parts_.publication.handle() == handle)
      parts_.publication.join(handle, [this](const JanusMessage& j) { joined(j); });
    return false;
  });
}

void Rejoin::drop_media() {
  parts_.loop.stop_timer(join_timer_);
  parts_.signalling.stop_keepalive();
  parts_.statistics.stop();
  parts_.publication.drop();
  parts_.share.drop(false);
  parts_.subscriptions.drop_all();
}

// Janus keeps nothing across a restart: a new session, new handles, a new publication and new
// subscriptions. The users stay as the host knows them; their new feeds come with the join.
void Rejoin::now() {
  drop_media();
  parts_.signalling.close();
  attempts_ = 0;
  if (active()) connect();
}

void Rejoin::later() {
  drop_media();
  parts_.signalling.close();
  attempts_ = 0;
  // Counts as the first failure of a new series, so the connection is tried after the 100 ms
  // delay.
  retry_connect();
}

void Rejoin::leave(bool report) {
  parts_.share.drop(true);
  parts_.publication.forget_media();
  // Both flags go down before the link is closed, so that link_closed() or a late retry finds the
  // call inactive and doesn't reconnect.
  in_room_ = false;
  entering_ = false;
  parts_.loop.stop_timer(retry_timer_);
  if (parts_.signalling.open()) {
    // Must come before drop_media(), which zeroes the handle this request needs, and before the
    // session that owns the handle is destroyed.
    parts_.publication.leave();
    parts_.signalling.destroy_session();
  }
  drop_media();
  parts_.signalling.close();
  if (report) parts_.sinks.with_listener([](CallEvents& l) { l.on_exit_room(0); });
}

}  // namespace native::call::webrtc::engine
