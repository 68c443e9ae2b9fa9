/*
 * Checks incoming ink messages and keeps what each remote writer is drawing or erasing. A message
 * first passes check_ink_message(), which only classifies it; a stroke or eraser packet can then
 * go to its store's accept(), where LiveOrder refuses stale and already committed ones before the
 * entry changes. Each store has its own LiveOrder, so strokes and erasers are ordered apart. The
 * order outlives the entries: prune() drops a quiet sender's entry but keeps its order while the
 * sender may write.
 */
#include "desktop/workspace/room/live/remote_ink.hpp"

#include <algorithm>

namespace workspace::room::live {

namespace {

template <typename Map>
void prune_entries(Map& entries, const Writers& writers, TimePoint now) {
  std::erase_if(entries, [&](const auto& item) {
    return !writers.contains(item.first) || now - item.second.received >= kEntryExpiry;
  });
}

}  // namespace

bool LiveOrder::admit(const std::string& sender, std::uint64_t version, std::uint64_t sequence,
                      const base::Uuid& id) {
  // Version is compared before sequence, so (2, 1) follows (1, 900) and a sender with a new
  // version may count from the start again.
  const Pair pair{version, sequence};
  if (const auto it = latest_.find(sender); it != latest_.end()) {
    if (!(pair > it->second)) return false;
    it->second = pair;
  } else {
    // A further new sender is refused until forget_except() or clear() makes room; known senders
    // are not affected.
    if (latest_.size() >= kMaxSenders) return false;
    latest_.emplace(sender, pair);
  }
  // The pair is already stored, so a packet refused here still moves the order on. Only the
  // sender's latest committed id is remembered.
  const auto done = committed_.find(sender);
  return done == committed_.end() || done->second != id;
}

void LiveOrder::forget_except(const Writers& writers) {
  std::erase_if(latest_, [&](const auto& item) { return !writers.contains(item.first); });
  std::erase_if(committed_, [&](const auto& item) { return !writers.contains(item.first); });
}

void LiveOrder::clear() {
  latest_.clear();
  committed_.clear();
}

bool RemoteLiveStrokes::accept(const std::string& sender, const LiveInkPacket& stroke,
                               TimePoint now) {
  if (!order_.admit(sender, stroke.author_version, stroke.sequence, stroke.stroke_id)) return false;
  strokes_.insert_or_assign(sender, Entry{stroke, now});
  return true;
}

void RemoteLiveStrokes::commit(const std::string& sender, const base::Uuid& stroke_id) {
  // Removing the preview alone is not enough: a late packet would bring it back, so the id is also
  // handed to the order.
  strokes_.erase(sender);
  order_.commit(sender, stroke_id);
}

void RemoteLiveStrokes::prune(const Writers& writers, TimePoint now) {
  prune_entries(strokes_, writers, now);
  order_.forget_except(writers);
}

void RemoteLiveStrokes::clear() {
  strokes_.clear();
  // With the order gone too, senders may start again from any sequence.
  order_.clear();
}

bool RemoteLiveErasers::accept(const std::string& sender, const LiveErasePacket& packet,
                               TimePoint now) {
  if (!order_.admit(sender, packet.author_version, packet.sequence, packet.gesture_id))
    return false;
  auto found = erasers_.find(sender);
  // A new gesture replaces the whole entry, and its path starts empty. Version and width are set
  // here and not updated by later packets of the gesture.
  if (found == erasers_.end() || found->second.gesture_id != packet.gesture_id)
    found = erasers_
                .insert_or_assign(sender, Entry{packet.gesture_id,
                                                packet.author_version,
                                                packet.eraser_size,
                                                {},
                                                0,
                                                false,
                                                now})
                .first;
  auto& entry = found->second;
  const std::uint64_t first = packet.first_point_index;
  // Packets carry overlapping tails of the path. With 10 points known, a packet of 8 starting at 6
  // skips 4, adds 4 and makes 14 known. One starting at 15 skips none, and its points follow
  // straight after the gap.
  const std::size_t skip = first >= entry.known ? 0 : std::size_t(entry.known - first);
  for (std::size_t i = skip; i < packet.points.size(); ++i) {
    if (entry.points.size() >= kMaxEraserPoints) break;
    entry.points.push_back(packet.points[i]);
  }
  const std::uint64_t end = first + packet.points.size();
  // Points past the cap count as known though they are not stored. The maximum keeps an older,
  // shorter tail from lowering the count, and the sum is made in 64 bits before being clamped.
  entry.known =
      std::uint32_t(std::min<std::uint64_t>(std::max<std::uint64_t>(entry.known, end), UINT32_MAX));
  // Once set, the end stays set for this gesture.
  entry.ended = entry.ended || packet.kind == 1;
  entry.received = now;
  return true;
}

void RemoteLiveErasers::commit(const std::string& sender, const base::Uuid& gesture_id) {
  erasers_.erase(sender);
  order_.commit(sender, gesture_id);
}

void RemoteLiveErasers::prune(const Writers& writers, TimePoint now) {
  prune_entries(erasers_, writers, now);
  order_.forget_except(writers);
}

void RemoteLiveErasers::clear() {
  erasers_.clear();
  order_.clear();
}

InkReceipt check_ink_message(const std::string& sender, std::span<const std::uint8_t> bytes,
                             const Writers& writers, const LiveScope& scope) {
  const auto writer = writers.find(sender);
  if (writer == writers.end())
    return Dropped{"sender-not-allowed", "allowed=" + std::to_string(writers.size())};
  // The eraser format is tried first; bytes that are neither eraser nor stroke end up as a
  // "decode" drop below.
  if (auto erase = realtime::live::erase_live::decode_packet(bytes)) {
    if (erase->session_id != scope.session_id || erase->media_epoch != scope.media_epoch ||
        erase->author_version != writer->second)
      return Ignored{};
    return *std::move(erase);
  }
  auto stroke = realtime::live::ink_live::decode_packet(bytes);
  if (!stroke) return Dropped{"decode", ""};
  // The detail names only the epochs, so a mismatch of session alone is reported with two equal
  // numbers.
  if (stroke->session_id != scope.session_id || stroke->media_epoch != scope.media_epoch)
    return Dropped{"scope", "epoch=" + std::to_string(stroke->media_epoch) +
                                " expected=" + std::to_string(scope.media_epoch)};
  if (stroke->author_version != writer->second)
    return Dropped{"author-version", "got=" + std::to_string(stroke->author_version) +
                                         " expected=Some(" + std::to_string(writer->second) + ")"};
  return *std::move(stroke);
}

bool DropReports::admit(TimePoint now) {
  // A refused report does not move the time, so a steady stream of drops still gets a record soon
  // after every 5 s; at exactly 5 s it is still refused.
  if (last_ && now - *last_ <= kInterval) return false;
  last_ = now;
  return true;
}

}  // namespace workspace::room::live
