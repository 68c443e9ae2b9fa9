/*
 * Decides when the local pointer is due to be sent and keeps the newest pointer received from each
 * other writer. On the way out, the caller asks wanted() and, once the transport has taken the
 * cursor, calls sent(), which sets the state the next answer rests on. On the way in,
 * check_cursor_message() turns bytes into a cursor without touching the store, accept() then
 * orders it by sequence, and prune() ages it out.
 */
#include "desktop/workspace/room/live/cursors.hpp"

#include "core/realtime/live/pointer_live.hpp"

namespace workspace::room::live {

namespace {

namespace pointer_live = realtime::live::pointer_live;

// The packet's pen flag carries the eraser: absent without one, on while it erases.
LiveCursor cursor_of(const pointer_live::LivePointerPacket& p) {
  // Without a pen the defaults stand: state 2 and width 0.
  LiveCursor c;
  c.position = p.position;
  c.colour = p.colour;
  c.other_tool = p.second_mode;
  c.sequence = p.sequence;
  if (p.pen) {
    c.eraser_state = p.pen->on ? 1 : 0;
    c.eraser_width = p.pen->scale;
  }
  return c;
}

}  // namespace

std::optional<LiveCursor> check_cursor_message(const std::string& sender,
                                               std::span<const std::uint8_t> bytes,
                                               const Writers& writers, const LiveScope& scope) {
  const auto packet = pointer_live::decode_packet(bytes);
  if (!packet || packet->session_id != scope.session_id || packet->media_epoch != scope.media_epoch)
    return std::nullopt;
  const auto writer = writers.find(sender);
  if (writer == writers.end() || writer->second != packet->author_version) return std::nullopt;
  return cursor_of(*packet);
}

bool same_cursor(const LiveCursor& a, const LiveCursor& b) {
  if (a.position.has_value() != b.position.has_value()) return false;
  if (a.position && !(*a.position == *b.position)) return false;
  if (a.colour != b.colour || a.eraser_state != b.eraser_state || a.other_tool != b.other_tool)
    return false;
  // The states are equal by now, so one side tells whether both hold the eraser; the sequence is
  // left out, or no two cursors would match.
  const bool eraser = a.eraser_state != 2;
  return !eraser || a.eraser_width == b.eraser_width;
}

bool LiveCursorSend::wanted(const LiveCursor& cursor, TimePoint now) const {
  if (!last_) return cursor.position.has_value();
  // After a send at 0 ms, a moved pointer goes out from 75 ms and a resting one from 700 ms; a
  // hidden one that has not changed is not repeated.
  if (same_cursor(cursor, *last_)) return last_->position && now - last_at_ >= kCursorRepeat;
  return now - last_at_ >= kCursorGate;
}

void LiveCursorSend::sent(const LiveCursor& cursor, TimePoint now) {
  last_ = cursor;
  last_at_ = now;
}

void LiveCursorSend::forget() {
  // The old send time may stay, since it is not read while there is no last cursor; the next
  // visible one skips the gate.
  last_.reset();
}

bool RemoteLiveCursors::accept(const std::string& sender, const LiveCursor& cursor, TimePoint now) {
  const auto found = entries_.find(sender);
  // An equal sequence is a duplicate and does not renew the entry's time.
  if (found != entries_.end() && found->second.cursor.sequence >= cursor.sequence) return false;
  entries_.insert_or_assign(sender, Entry{cursor, now});
  return true;
}

void RemoteLiveCursors::prune(const Writers& writers, TimePoint now) {
  std::erase_if(entries_, [&](const auto& item) {
    // With repeats every 700 ms, one lost repeat leaves a resting cursor in place: the next comes
    // at 1400 ms, before the 2 s expiry.
    return !writers.contains(item.first) || now - item.second.received >= kCursorExpiry;
  });
}

}  // namespace workspace::room::live
