/*
 * Filters incoming live text by scope and writer version, keeps one entry per sender, and paces
 * the local editor's packets. On the sending side, tick proposes a packet and sent must follow
 * once the transport takes it, since only sent starts the timers. A packet that was not taken is
 * therefore proposed again on a later tick under a new sequence.
 */
#include "desktop/workspace/room/live/texts.hpp"

#include <limits>

#include "desktop/workspace/room/live/ink_send.hpp"

namespace workspace::room::live {

std::optional<LiveTextPacket> check_text_message(const std::string& sender,
                                                 std::span<const std::uint8_t> bytes,
                                                 const Writers& writers, const LiveScope& scope) {
  auto packet = realtime::live::text_live::decode_packet(bytes);
  if (!packet || packet->session_id != scope.session_id || packet->media_epoch != scope.media_epoch)
    return std::nullopt;
  const auto writer = writers.find(sender);
  // The version must match exactly, so a newer one is refused too until the writers map catches
  // up.
  if (writer == writers.end() || writer->second != packet->author_version) return std::nullopt;
  return packet;
}

bool RemoteLiveTexts::accept(const std::string& sender, const LiveTextPacket& text, TimePoint now) {
  // Nothing is ever marked committed here: the order's commit memory stays empty.
  if (!order_.admit(sender, text.author_version, text.sequence, text.text_id)) return false;
  texts_[sender] = Entry{text, now};
  return true;
}

void RemoteLiveTexts::prune(const Writers& writers, TimePoint now) {
  std::erase_if(texts_, [&](const auto& e) {
    return !writers.contains(e.first) || now - e.second.received >= kEntryExpiry;
  });
  // The order is trimmed by writer, not by age: a writer quiet past the expiry loses its text, but
  // its old packets stay refused.
  order_.forget_except(writers);
}

void RemoteLiveTexts::drop_if(const std::function<bool(const LiveTextPacket&)>& gone) {
  std::erase_if(texts_, [&](const auto& e) { return gone(e.second.text); });
}

void RemoteLiveTexts::clear() {
  texts_.clear();
  order_.clear();
}

namespace {

// Two records say the same when they differ only in what is stamped at send time.
bool same_record(LiveTextPacket a, LiveTextPacket b) {
  // Both arguments are copies, so blanking the stamped fields leaves the caller's records whole.
  for (LiveTextPacket* p : {&a, &b}) {
    p->session_id = {};
    p->media_epoch = 0;
    p->sequence = 0;
    p->author_version = 0;
  }
  return a == b;
}

}  // namespace

std::optional<LiveTextPacket> LiveTextSend::tick(const TextSendInput& in) {
  if (!in.can_write) {
    outgoing_ = Outgoing::Idle;
    return std::nullopt;
  }
  if (!in.version) return std::nullopt;
  LiveTextPacket record;
  if (in.editing) {
    // A set end time means the editor closed in between, so reopening the same object counts as a
    // new edit and reads its revision again.
    const bool same_edit = outgoing_ != Outgoing::Idle && *in.editing == object_id_ && !ended_at_;
    if (!same_edit) {
      base_revision_ = in.revision_of ? in.revision_of(*in.editing) : 0;
      outgoing_ = Outgoing::Started;
      ended_at_.reset();
      object_id_ = *in.editing;
    }
    auto built = in.from_edit ? in.from_edit() : std::nullopt;
    if (!built) return std::nullopt;
    record = std::move(*built);
    record.state = kTextLive;
    record.revision = base_revision_;
  } else {
    if (outgoing_ == Outgoing::Idle) return std::nullopt;
    if (!ended_at_) ended_at_ = in.now;
    if (in.now - *ended_at_ > kEndResend) {
      outgoing_ = Outgoing::Idle;
      return std::nullopt;
    }
    // No packet of this edit went out, so there is nothing to close, and last_ may still hold an
    // earlier edit.
    if (outgoing_ == Outgoing::Started) return std::nullopt;
    record = last_;
    record.selection.reset();
    const auto held = in.board_text ? in.board_text(object_id_) : std::nullopt;
    // The board is asked again on each tick, so an ended text turns committed if the board takes
    // it before the resend time runs out.
    record.state = held && *held == last_.text ? kTextCommitted : kTextEnded;
  }
  if (outgoing_ == Outgoing::Sent) {
    const auto since = in.now - last_send_;
    // At 400 ms after the last send, an unchanged record waits for the full second while a changed
    // one goes out.
    if (same_record(record, last_) ? since < kTextRepeat : since < kTextChangeGate)
      return std::nullopt;
  }
  return stamp(std::move(record), in);
}

std::optional<LiveTextPacket> LiveTextSend::stamp(LiveTextPacket packet, const TextSendInput& in) {
  // The counter stops at its maximum instead of wrapping to 0, which would make new packets look
  // old.
  if (sequence_ < std::numeric_limits<std::uint64_t>::max()) ++sequence_;
  packet.session_id = in.scope.session_id;
  packet.media_epoch = in.scope.media_epoch;
  packet.sequence = sequence_;
  packet.author_version = *in.version;
  return packet;
}

void LiveTextSend::sent(const LiveTextPacket& packet, TimePoint now) {
  last_ = packet;
  last_send_ = now;
  outgoing_ = Outgoing::Sent;
}

}  // namespace workspace::room::live
