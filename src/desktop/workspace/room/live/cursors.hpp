#pragma once
// Live cursors: when the local pointer goes out (the first visible one at once, changes at most
// every 75 ms, a resting one every 700 ms, one hidden packet when it leaves the board) and the
// newest cursor of each other writer.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "desktop/workspace/room/live/remote_ink.hpp"

namespace workspace::room::live {

inline constexpr auto kCursorGate = std::chrono::milliseconds(75);
inline constexpr auto kCursorRepeat = std::chrono::milliseconds(700);
inline constexpr auto kCursorExpiry = std::chrono::seconds(2);

// The pointer as the board holds it; scope, sequence and version are the sender's to fill in.
struct LiveCursor {
  float eraser_width = 0;         // board units, meaningful only while the eraser is held
  std::uint8_t eraser_state = 2;  // 0 held and lifted, 1 erasing, 2 no eraser
  std::uint32_t colour = 0;       // an alpha above zero marks the highlighter
  std::optional<PointXY> position;
  bool other_tool = false;
  std::uint64_t sequence = 0;
};

// The same pointer as far as a peer can see: position, colour (alpha included), eraser state
// and, while both hold it, the eraser's width, the other-tool flag.
bool same_cursor(const LiveCursor& a, const LiveCursor& b);

// A stream-4 message's cursor: none, silently, unless the bytes decode, carry this scope and come
// from a writer (the sender the transport reports) under the writer's current version.
std::optional<LiveCursor> check_cursor_message(const std::string& sender,
                                               std::span<const std::uint8_t> bytes,
                                               const Writers& writers, const LiveScope& scope);

class LiveCursorSend {
 public:
  // Whether `cursor` goes out now.
  bool wanted(const LiveCursor& cursor, TimePoint now) const;
  // The transport took it.
  void sent(const LiveCursor& cursor, TimePoint now);
  void forget();

 private:
  std::optional<LiveCursor> last_;
  TimePoint last_at_;
};

class RemoteLiveCursors {
 public:
  struct Entry {
    LiveCursor cursor;
    TimePoint received;
  };
  // Accepted when the sender has no entry or a lower sequence.
  bool accept(const std::string& sender, const LiveCursor& cursor, TimePoint now);
  // Drops senders no longer writing and entries quiet for 2 s.
  void prune(const Writers& writers, TimePoint now);
  void clear() { entries_.clear(); }
  const std::map<std::string, Entry>& entries() const { return entries_; }

 private:
  std::map<std::string, Entry> entries_;
};

}  // namespace workspace::room::live
