#pragma once
// Live text: the boxes other participants are typing into, newest packet per sender, and the
// local box going out on stream 3 while it is typed — at once when the edit starts, a change at
// most every 150 ms, an unchanged text once a second, and one final packet after the editor
// closes saying whether the board's object took the last text sent.
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "core/realtime/live/text_live.hpp"
#include "desktop/workspace/room/live/remote_ink.hpp"

namespace workspace::room::live {

using realtime::live::text_live::LiveTextPacket;

inline constexpr auto kTextChangeGate = std::chrono::milliseconds(150);
inline constexpr auto kTextRepeat = std::chrono::seconds(1);

// The packet's states.
inline constexpr std::uint8_t kTextLive = 0;
inline constexpr std::uint8_t kTextCommitted = 1;
inline constexpr std::uint8_t kTextEnded = 2;

// A stream-3 message's packet: none, silently, unless the bytes decode, carry this scope and come
// from a writer (the sender the transport reports) under the writer's current version.
std::optional<LiveTextPacket> check_text_message(const std::string& sender,
                                                 std::span<const std::uint8_t> bytes,
                                                 const Writers& writers, const LiveScope& scope);

class RemoteLiveTexts {
 public:
  struct Entry {
    LiveTextPacket text;
    TimePoint received;
  };
  // A sender's (version, sequence) only rises; at most 32 senders are remembered.
  bool accept(const std::string& sender, const LiveTextPacket& text, TimePoint now);
  // Drops texts of senders no longer writing or quiet for 3 s, and the order of non-writers.
  void prune(const Writers& writers, TimePoint now);
  // Drops the texts `gone` says have ended or been overtaken by their commit.
  void drop_if(const std::function<bool(const LiveTextPacket&)>& gone);
  void clear();
  const std::map<std::string, Entry>& texts() const { return texts_; }

 private:
  std::map<std::string, Entry> texts_;
  LiveOrder order_;  // outlives the text entries
};

// What the sender reads of the world on one tick.
struct TextSendInput {
  TimePoint now;
  bool can_write = false;
  std::optional<std::uint64_t> version;  // absent when the participant's own version is invalid
  LiveScope scope;
  std::optional<base::Uuid> editing;  // the object of the open text editor
  // The edited object's shared revision, read when its live text starts.
  std::function<std::uint64_t(const base::Uuid& id)> revision_of;
  // The open edit as a record in the live state (scope fields unset); none when its content is
  // no text or its page cannot be named.
  std::function<std::optional<LiveTextPacket>()> from_edit;
  // The text of the board's object of that id when it is a text.
  std::function<std::optional<std::string>(const base::Uuid& id)> board_text;
};

class LiveTextSend {
 public:
  // The packet to try this tick (sequence already advanced), if any.
  std::optional<LiveTextPacket> tick(const TextSendInput& in);
  // The transport took `packet`: it is the last one sent.
  void sent(const LiveTextPacket& packet, TimePoint now);
  // A lost channel, a new scope or a lost board right.
  void reset() { outgoing_ = Outgoing::Idle; }
  std::uint64_t sequence() const { return sequence_; }
  bool idle() const { return outgoing_ == Outgoing::Idle; }

 private:
  enum class Outgoing : std::uint8_t { Idle, Started, Sent };
  std::optional<LiveTextPacket> stamp(LiveTextPacket packet, const TextSendInput& in);

  Outgoing outgoing_ = Outgoing::Idle;
  LiveTextPacket last_;  // the last sent, while Sent
  TimePoint last_send_{};
  std::optional<TimePoint> ended_at_;
  base::Uuid object_id_;
  std::uint64_t base_revision_ = 0;
  std::uint64_t sequence_ = 0;
};

}  // namespace workspace::room::live
