#pragma once
// The live erase packet ("WER1", 70 + 8 per point bytes, message kind 0 beside live ink): the
// eraser's recent path, previewed at the peers before the erasing is committed.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/base/uuid.hpp"
#include "core/realtime/live/bytes.hpp"

namespace realtime::live::erase_live {

inline constexpr std::size_t kHeaderBytes = 70;
inline constexpr std::size_t kMaxPoints = 100;

struct LiveErasePacket {
  std::uint8_t kind = 0;  // 0 erasing, 1 lifted
  base::Uuid session_id;
  std::uint64_t media_epoch = 0;
  base::Uuid gesture_id;
  std::uint64_t sequence = 0;
  std::uint64_t author_version = 0;
  float eraser_size = 0;
  std::uint32_t first_point_index = 0;  // earlier points of the path not in this packet
  std::vector<PointXY> points;
  bool operator==(const LiveErasePacket&) const = default;
};

struct Tail {
  std::uint32_t first_point_index = 0;
  std::vector<PointXY> points;
};
// The newest 100 points of a gesture's whole path and the index of the first of them.
Tail tail_points(std::span<const PointXY> path);

bool is_valid(const LiveErasePacket& packet);
std::optional<std::vector<std::uint8_t>> encode_packet(const LiveErasePacket& packet);
std::optional<LiveErasePacket> decode_packet(std::span<const std::uint8_t> bytes);

}  // namespace realtime::live::erase_live
