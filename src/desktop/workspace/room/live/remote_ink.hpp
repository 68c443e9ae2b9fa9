#pragma once
// Other participants' live strokes and erasers as the room receives them: the newest stroke and
// the accumulated eraser path per sender, with the ordering and commit memories that keep late
// or replayed packets from showing again. Plain values, UI thread only.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "core/base/uuid.hpp"
#include "core/realtime/live/erase_live.hpp"
#include "core/realtime/live/ink_live.hpp"

namespace workspace::room::live {

using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;
using realtime::live::PointXY;
using realtime::live::erase_live::LiveErasePacket;
using realtime::live::ink_live::LiveInkPacket;

// The class session and media epoch a live packet belongs to.
struct LiveScope {
  base::Uuid session_id;
  std::uint64_t media_epoch = 0;
  friend bool operator==(const LiveScope&, const LiveScope&) = default;
};

// Media vendor user id → participant version of every present, bound board writer but us.
using Writers = std::map<std::string, std::uint64_t>;

inline constexpr std::size_t kMaxSenders = 32;
inline constexpr auto kEntryExpiry = std::chrono::seconds(3);
// One writer that keeps sending must not grow an eraser (and the board's hit-testing) unbounded;
// the commit still carries the whole erase.
inline constexpr std::size_t kMaxEraserPoints = 16384;

// The ordering rules both stores share: a sender's (version, sequence) only rises, at most 32
// senders are remembered, and a stroke or gesture known committed does not come back.
class LiveOrder {
 public:
  bool admit(const std::string& sender, std::uint64_t version, std::uint64_t sequence,
             const base::Uuid& id);
  void commit(const std::string& sender, const base::Uuid& id) { committed_[sender] = id; }
  void forget_except(const Writers& writers);
  void clear();
  std::size_t senders() const { return latest_.size(); }

 private:
  struct Pair {
    std::uint64_t version = 0;
    std::uint64_t sequence = 0;
    friend auto operator<=>(const Pair&, const Pair&) = default;
  };
  std::map<std::string, Pair> latest_;
  std::map<std::string, base::Uuid> committed_;
};

class RemoteLiveStrokes {
 public:
  struct Entry {
    LiveInkPacket stroke;
    TimePoint received;
  };
  bool accept(const std::string& sender, const LiveInkPacket& stroke, TimePoint now);
  void commit(const std::string& sender, const base::Uuid& stroke_id);
  // Drops entries of senders no longer writing and entries quiet for 3 s.
  void prune(const Writers& writers, TimePoint now);
  void clear();
  const std::map<std::string, Entry>& strokes() const { return strokes_; }

 private:
  std::map<std::string, Entry> strokes_;
  LiveOrder order_;
};

class RemoteLiveErasers {
 public:
  struct Entry {
    base::Uuid gesture_id;
    std::uint64_t version = 0;
    float width = 0;
    std::vector<PointXY> points;  // the path so far, capped at kMaxEraserPoints
    std::uint32_t known = 0;      // path points known, whether applied or past the cap
    bool ended = false;
    TimePoint received;
  };
  bool accept(const std::string& sender, const LiveErasePacket& packet, TimePoint now);
  void commit(const std::string& sender, const base::Uuid& gesture_id);
  void prune(const Writers& writers, TimePoint now);
  void clear();
  const std::map<std::string, Entry>& erasers() const { return erasers_; }

 private:
  std::map<std::string, Entry> erasers_;
  LiveOrder order_;
};

// Why a live packet was refused, as the "ink-preview-dropped" record says it.
struct Dropped {
  std::string reason;
  std::string detail;
  friend bool operator==(const Dropped&, const Dropped&) = default;
};
// A packet dropped without a record (an eraser of another scope or version).
struct Ignored {
  friend bool operator==(const Ignored&, const Ignored&) = default;
};
using InkReceipt = std::variant<Ignored, Dropped, LiveInkPacket, LiveErasePacket>;

// The checks of one stream-0 message: its transport-reported sender must be a writer, then the
// bytes an eraser or a stroke of this scope and of the sender's current version.
InkReceipt check_ink_message(const std::string& sender, std::span<const std::uint8_t> bytes,
                             const Writers& writers, const LiveScope& scope);

// At most one drop record per 5 s whatever its reason, the first at once.
class DropReports {
 public:
  static constexpr auto kInterval = std::chrono::seconds(5);
  bool admit(TimePoint now);

 private:
  std::optional<TimePoint> last_;
};

}  // namespace workspace::room::live
