#pragma once
// The live-ink packet ("WIP1", 110 + 8 per point bytes, message kind 0): a stroke's newest points
// painted at the peers before the pen is lifted.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/base/uuid.hpp"
#include "core/realtime/live/bytes.hpp"

namespace realtime::live::ink_live {

inline constexpr std::size_t kHeaderBytes = 110;
inline constexpr std::size_t kMaxPoints = 100;

struct LiveInkPacket {
  std::uint8_t kind = 0;  // 0 drawing, 1 finished
  base::Uuid session_id;
  std::uint64_t media_epoch = 0;
  base::Uuid stroke_id;
  std::uint64_t sequence = 0;
  std::uint64_t author_version = 0;
  std::optional<base::Uuid> parent_id;
  std::optional<base::Uuid> page_id;
  float base_width = 1;
  float base_height = 1;
  std::uint32_t colour = 0;
  float width = 0;
  std::vector<PointXY> points;
  bool operator==(const LiveInkPacket&) const = default;
};

bool is_valid(const LiveInkPacket& packet);
// At most `limit` points spread evenly over the whole stroke, first and last kept, each moved by
// `offset`: a stroke of up to `limit` points goes whole.
std::vector<PointXY> resample(std::span<const PointXY> points, PointXY offset,
                              std::size_t limit = kMaxPoints);
std::optional<std::vector<std::uint8_t>> encode_packet(const LiveInkPacket& packet);
std::optional<LiveInkPacket> decode_packet(std::span<const std::uint8_t> bytes);

}  // namespace realtime::live::ink_live
