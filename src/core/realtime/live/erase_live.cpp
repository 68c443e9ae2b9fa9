/*
 * Converts an eraser gesture's recent path to a little-endian packet and back. tail_points cuts a
 * long path to what one packet can hold and gives the start index that goes with it. Encoding and
 * decoding both end in the same is_valid rules, so neither yields a packet that breaks them.
 */
#include "core/realtime/live/erase_live.hpp"

#include <cmath>

namespace realtime::live::erase_live {

Tail tail_points(std::span<const PointXY> path) {
  Tail tail;
  // A path of 250 points gives skip 150: points 150 to 249 stay and the index is 150. Up to 100
  // points stay whole with index 0.
  const std::size_t skip = path.size() > kMaxPoints ? path.size() - kMaxPoints : 0;
  tail.first_point_index = static_cast<std::uint32_t>(skip);
  tail.points.assign(path.begin() + static_cast<std::ptrdiff_t>(skip), path.end());
  return tail;
}

bool is_valid(const LiveErasePacket& p) {
  if (p.kind > 1) return false;
  if (p.session_id.is_nil() || p.gesture_id.is_nil() || p.media_epoch == 0 || p.sequence == 0 ||
      p.author_version == 0)
    return false;
  // The negated comparison also refuses NaN, for which every ordering test is false.
  if (!(p.eraser_size > 0) || !std::isfinite(p.eraser_size) || p.eraser_size > 1000) return false;
  return points_valid(p.points);
}

std::optional<std::vector<std::uint8_t>> encode_packet(const LiveErasePacket& p) {
  if (!is_valid(p)) return std::nullopt;
  Writer w(kHeaderBytes + 8 * p.points.size());
  w.magic("WER1");
  w.u8(p.kind);
  w.uuid(p.session_id);
  w.u64(p.media_epoch);
  w.uuid(p.gesture_id);
  w.u64(p.sequence);
  w.u64(p.author_version);
  w.f32(p.eraser_size);
  w.u32(p.first_point_index);
  w.points(p.points);
  return w.take();
}

std::optional<LiveErasePacket> decode_packet(std::span<const std::uint8_t> bytes) {
  // The smallest packet holds one point, 78 bytes. Reader does no bounds checks, so this must
  // precede the fixed-offset reads.
  if (bytes.size() < kHeaderBytes + 8) return std::nullopt;
  const Reader r(bytes);
  if (!r.magic_is("WER1")) return std::nullopt;
  LiveErasePacket p;
  p.kind = r.u8(4);
  if (p.kind > 1) return std::nullopt;
  const std::size_t count = r.u8(69);
  if (bytes.size() != kHeaderBytes + 8 * count) return std::nullopt;
  p.session_id = r.uuid(5);
  p.media_epoch = r.u64(21);
  p.gesture_id = r.uuid(29);
  p.sequence = r.u64(45);
  p.author_version = r.u64(53);
  p.eraser_size = r.f32(61);
  p.first_point_index = r.u32(65);
  p.points = r.points(kHeaderBytes, count);
  if (!is_valid(p)) return std::nullopt;
  return p;
}

}  // namespace realtime::live::erase_live
