/*
 * Sorts a room's traffic by message kind, with class events on one side and everything else on the
 * other, and makes artificial live traffic for the second side. Both transports wrap a shared
 * class-event path and hand it that kind unchanged; they differ in whether the rest goes to a
 * second real path or comes from queues in memory. The flood holds no packets until `refill` is
 * called, and each `receive` then takes one away, so the caller refills before every pump. The
 * list `add_writers` returns can serve as the flood's writers, once the same people are in the
 * class document.
 */
#pragma once
// The live bench's transports: a room whose live streams go through the local service's UDP
// relay while its class events keep their own path, and a flood of 32 writers' strokes, texts
// and pointers, each writer's newest packet on every stream at every pump.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/base/json.hpp"
#include "core/realtime/event_transport.hpp"
#include "core/realtime/live/ink_live.hpp"
#include "core/realtime/live/pointer_live.hpp"
#include "core/realtime/live/text_live.hpp"

namespace bench {

using realtime::MessageKind;

// Class events (stream 2) on `events`, every live stream on `live`.
class SplitTransport final : public realtime::EventTransport {
 public:
  // Shares ownership of both paths. Neither may be null, as every call dereferences them
  // unchecked.
  SplitTransport(std::shared_ptr<realtime::EventTransport> events,
                 std::shared_ptr<realtime::EventTransport> live)
      : events_(std::move(events)), live_(std::move(live)) {}
  // The class events' path answers; asking the live one reads the relay's datagrams.
  realtime::TransportState state() override {
    (void)live_->state();
    return events_->state();
  }
  // The limit comes from the path that will carry this kind, so a packet is sized for the
  // transport it is sent on.
  std::optional<std::size_t> limits(MessageKind kind, bool reliable) override {
    return of(kind).limits(kind, reliable);
  }
  std::expected<void, realtime::SendError> send(MessageKind kind, bool reliable,
                                                std::span<const std::uint8_t> payload) override {
    return of(kind).send(kind, reliable, payload);
  }
  // Reads a kind from its own path only; the other path is not asked for it.
  std::optional<realtime::RelayMessage> receive(MessageKind kind) override {
    return of(kind).receive(kind);
  }
  void set_enabled(bool enabled) override {
    events_->set_enabled(enabled);
    live_->set_enabled(enabled);
  }
  // Only the live path goes through the relay here, so class events are unaffected by a new
  // endpoint.
  void update_relay(const realtime::RelayEndpoint& endpoint) override {
    live_->update_relay(endpoint);
  }

 private:
  // The one place where the route is chosen, so that limits, send and receive agree. Any kind
  // other than class events counts as live, a newly added one too.
  realtime::EventTransport& of(MessageKind kind) {
    return kind == MessageKind::RealtimeEvents ? *events_ : *live_;
  }
  std::shared_ptr<realtime::EventTransport> events_;
  std::shared_ptr<realtime::EventTransport> live_;
};

// `writers` senders, each with a stroke of 100 points, a text and a pointer that change at every
// `refill`; class events pass through to `events`.
class FloodTransport final : public realtime::EventTransport {
 public:
  FloodTransport(std::shared_ptr<realtime::EventTransport> events, std::vector<std::string> writers,
                 base::Uuid session, std::uint64_t epoch)
      : events_(std::move(events)), writers_(std::move(writers)), session_(session), epoch_(epoch) {
    // One stroke id and one text id per writer, kept for the transport's life: later rounds change
    // the same objects and do not pile up new ones.
    for (std::size_t i = 0; i < writers_.size(); ++i) {
      strokes_.push_back(base::Uuid::new_v4());
      texts_.push_back(base::Uuid::new_v4());
    }
  }
  // The next round of packets: false when one of them does not encode.
  bool refill() {
    // The round is the sequence number of all three packets, starting at 1, so each packet is
    // numbered above the writer's previous one.
    ++round_;
    // Packets nobody received are dropped, which leaves at most one per writer and kind, the
    // newest.
    queues_.clear();
    for (std::size_t i = 0; i < writers_.size(); ++i) {
      // Eight writers a row, 30 apart, with rows 120 apart: writer 10 starts at x = 40 + 2 * 30 =
      // 100, y = 60 + 120 = 180.
      const float x = 40.0f + 30.0f * static_cast<float>(i % 8);
      const float y = 60.0f + 120.0f * static_cast<float>(i / 8);
      realtime::live::ink_live::LiveInkPacket ink;
      ink.session_id = session_;
      ink.media_epoch = epoch_;
      ink.stroke_id = strokes_[i];
      ink.sequence = round_;
      ink.author_version = 1;
      ink.colour = 0xDF8A72;
      ink.width = 3;
      // A sawtooth that shifts by one point a round, so the stroke differs each time under the
      // same id: point 10 is 15 % 7 = 1 below `y` in round 5 and 2 below it in round 6.
      for (int k = 0; k < 100; ++k)
        ink.points.push_back(
            {x + 0.5f * static_cast<float>(k), y + static_cast<float>((k + round_) % 7)});
      realtime::live::text_live::LiveTextPacket text;
      text.session_id = session_;
      text.media_epoch = epoch_;
      text.text_id = texts_[i];
      text.sequence = round_;
      text.author_version = 1;
      text.x = x;
      text.y = y + 40;
      text.box_width = 200;
      text.font_size = 24;
      text.colour = 0xD36D61;
      text.text = "第" + std::to_string(i) + "位同学写到" + std::to_string(round_);
      realtime::live::pointer_live::LivePointerPacket pointer;
      pointer.session_id = session_;
      pointer.media_epoch = epoch_;
      pointer.sequence = round_;
      pointer.author_version = 1;
      // Moves one unit right a round and jumps back every 50: x + 49 in round 49, x again in round
      // 50.
      pointer.position = realtime::live::PointXY{x + static_cast<float>(round_ % 50), y};
      pointer.colour = 0xDF8A72;
      auto a = realtime::live::ink_live::encode_packet(ink);
      auto b = realtime::live::text_live::encode_packet(text);
      auto c = realtime::live::pointer_live::encode_packet(pointer);
      // Stops at the first failure; the packets of the writers before this one stay queued.
      if (!a || !b || !c) return false;
      queues_[MessageKind::LiveInk].push_back({writers_[i], std::move(*a)});
      queues_[MessageKind::LiveText].push_back({writers_[i], std::move(*b)});
      queues_[MessageKind::LivePointer].push_back({writers_[i], std::move(*c)});
    }
    return true;
  }
  // Ends the flood until the next `refill`. Class events still pass.
  void stop() { queues_.clear(); }

  realtime::TransportState state() override { return realtime::TransportState::Connected; }
  std::optional<std::size_t> limits(MessageKind, bool) override { return 910; }
  std::expected<void, realtime::SendError> send(MessageKind kind, bool reliable,
                                                std::span<const std::uint8_t> payload) override {
    if (kind == MessageKind::RealtimeEvents) return events_->send(kind, reliable, payload);
    // The room's own live packets are discarded but reported as sent, so its senders carry on as
    // on a working path.
    return {};
  }
  std::optional<realtime::RelayMessage> receive(MessageKind kind) override {
    if (kind == MessageKind::RealtimeEvents) return events_->receive(kind);
    // Indexing makes an empty queue for a kind that was never filled, so such a kind simply has
    // nothing to receive.
    auto& queue = queues_[kind];
    if (queue.empty()) return std::nullopt;
    // Taken from the back, so the last writer comes out first. That reorders writers only, as each
    // has one packet per kind. The payload is moved out before the entry is popped.
    realtime::RelayMessage out{queue.back().first, std::move(queue.back().second)};
    queue.pop_back();
    return out;
  }
  void set_enabled(bool) override {}
  void update_relay(const realtime::RelayEndpoint&) override {}

 private:
  std::shared_ptr<realtime::EventTransport> events_;
  std::vector<std::string> writers_;
  base::Uuid session_;
  std::uint64_t epoch_;
  std::vector<base::Uuid> strokes_, texts_;
  std::uint64_t round_ = 0;
  // For each live kind, the sender's vendor id with its encoded packet.
  std::map<MessageKind, std::vector<std::pair<std::string, std::vector<std::uint8_t>>>> queues_;
};

// The class document with `count` more present writers, bound to the vendor ids it returns.
inline std::vector<std::string> add_writers(base::json::Json& document, int count) {
  std::vector<std::string> ids;
  for (int i = 0; i < count; ++i) {
    // Participant ids are new at each call, but vendor ids depend only on the index. Call this
    // once per document, or the same vendor id is bound to two participants.
    const std::string participant = base::Uuid::new_v4().to_string();
    const std::string vendor = "bench-writer-" + std::to_string(i);
    document["participants"].push_back({{"id", participant},
                                        {"role", "student"},
                                        {"status", "present"},
                                        {"canWriteBoard", true},
                                        {"version", "1"}});
    // Ties the name the flood sends under to the participant added above; both entries must carry
    // the same participant id.
    document["mediaPlan"]["bindings"].push_back(
        {{"vendorUserId", vendor}, {"participantId", participant}});
    ids.push_back(vendor);
  }
  return ids;
}

}  // namespace bench
