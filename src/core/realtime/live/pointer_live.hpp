#pragma once
// The live pointer packet ("WPN1", exactly 57 bytes, message kind 4): where a participant who
// may write is pointing, with the pen state of the sender's board.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/base/uuid.hpp"
#include "core/realtime/live/bytes.hpp"

namespace realtime::live::pointer_live {

inline constexpr std::size_t kPacketBytes = 57;

struct PenFlag {
  bool on = false;
  float scale = 1;  // greater than 0, finite, at most 1,000
  bool operator==(const PenFlag&) const = default;
};

struct LivePointerPacket {
  base::Uuid session_id;
  std::uint64_t media_epoch = 0;
  std::uint64_t sequence = 0;
  std::uint64_t author_version = 0;
  std::optional<PointXY> position;
  std::optional<PenFlag> pen;
  bool second_mode = false;
  std::uint32_t colour = 0;
  bool operator==(const LivePointerPacket&) const = default;
};

// 0 no position, 4 second mode, 1 no pen flag, 2 pen flag off, 3 pen flag on, in that order.
std::uint8_t kind_of(const LivePointerPacket& packet);
std::optional<std::vector<std::uint8_t>> encode_packet(const LivePointerPacket& packet);
std::optional<LivePointerPacket> decode_packet(std::span<const std::uint8_t> bytes);

}  // namespace realtime::live::pointer_live
