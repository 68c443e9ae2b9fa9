#pragma once
// The local side of live ink: what the room sends on stream 0 each time its 75 ms gate opens,
// from the board's gesture of the moment. A finished stroke is re-sent as committed ink and an
// ended eraser pass with its end flag for 750 ms, so a lost packet does not leave a peer's
// preview hanging until it expires.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "desktop/workspace/room/live/remote_ink.hpp"

namespace workspace::room::live {

inline constexpr auto kInkSendGate = std::chrono::milliseconds(75);
inline constexpr auto kEndResend = std::chrono::milliseconds(750);

// Where a stroke lies: free (no parent), or attached to a parent and perhaps one of its pages.
struct StrokeAnchor {
  std::optional<base::Uuid> parent_id;
  std::optional<base::Uuid> page_id;
  float base_width = 1;
  float base_height = 1;
  friend bool operator==(const StrokeAnchor&, const StrokeAnchor&) = default;
};

// A stroke as the sender reads it: the gesture in progress or the committed ink object.
struct LocalStroke {
  base::Uuid id;
  std::vector<PointXY> points;         // already moved by the object's frame position
  std::optional<StrokeAnchor> anchor;  // absent while the anchor cannot be resolved
  std::uint32_t colour = 0;
  float width = 0;
};

struct LocalEraser {
  base::Uuid gesture_id;
  float width = 0;
  std::span<const PointXY> path;  // the whole pass so far
};

using LocalGesture = std::variant<std::monostate, LocalStroke, LocalEraser>;
using InkPacket = std::variant<LiveInkPacket, LiveErasePacket>;

// What the sender needs of the world on one tick.
struct InkSendInput {
  TimePoint now;
  bool can_write = false;
  LocalGesture gesture;
  // The committed ink object of a finished stroke, when it is in the local document.
  std::function<std::optional<LocalStroke>(const base::Uuid& id)> committed;
  std::optional<std::uint64_t> version;  // absent when the participant's own version is invalid
  LiveScope scope;
};

class LiveInkSend {
 public:
  // The packet to send this tick, if any.
  std::optional<InkPacket> tick(const InkSendInput& in);
  // A new scope or a lost channel: the outgoing stroke is forgotten, the eraser kept.
  void reset_stroke();
  // A lost channel also drops the outgoing eraser.
  void drop_eraser() { eraser_.reset(); }
  bool stroke_active() const { return stroke_active_; }
  std::uint64_t sequence() const { return sequence_; }

 private:
  struct OutgoingEraser {
    base::Uuid gesture_id;
    float width = 0;
    realtime::live::erase_live::Tail tail;
  };
  std::uint64_t next_sequence();
  std::optional<InkPacket> send_stroke(const LocalStroke& stroke, std::uint8_t kind,
                                       const InkSendInput& in);

  std::optional<TimePoint> last_send_;
  bool stroke_active_ = false;
  base::Uuid stroke_id_;
  std::optional<TimePoint> stroke_ended_at_;
  std::optional<OutgoingEraser> eraser_;
  std::optional<TimePoint> eraser_ended_at_;
  std::uint64_t sequence_ = 0;
};

}  // namespace workspace::room::live
