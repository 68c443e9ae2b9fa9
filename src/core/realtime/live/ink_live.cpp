/*
 * Thins a stroke to a bounded number of points and converts live-ink packets to bytes and back.
 * The encoder refuses an invalid packet before writing; the decoder checks length, magic, kind and
 * point count before reading the remaining fields, then applies the same is_valid. Absent parent
 * and page ids travel as sixteen zero bytes, so the layout keeps fixed offsets.
 */
#include "core/realtime/live/ink_live.hpp"

#include <algorithm>
#include <cmath>

namespace realtime::live::ink_live {

std::vector<PointXY> resample(std::span<const PointXY> points, PointXY offset, std::size_t limit) {
  const std::size_t n = points.size();
  const std::size_t m = std::min(n, limit);
  std::vector<PointXY> out;
  out.reserve(m);
  for (std::size_t i = 0; i < m; ++i) {
    // Integer scaling maps the first output to point 0 and the last to n - 1: with 250 points and
    // limit 100, i = 1 takes point 2 and i = 99 takes point 249. When everything fits, m equals n
    // and each index maps to itself. The m == 1 case avoids dividing by zero and keeps the first
    // point.
    const std::size_t at = m == 1 ? 0 : i * (n - 1) / (m - 1);
    out.push_back({points[at].x + offset.x, points[at].y + offset.y});
  }
  return out;
}

bool is_valid(const LiveInkPacket& p) {
  if (p.kind > 1) return false;
  if (p.session_id.is_nil() || p.stroke_id.is_nil() || p.media_epoch == 0 || p.sequence == 0 ||
      p.author_version == 0)
    return false;
  if (!(p.width > 0) || !std::isfinite(p.width) || p.width > 100) return false;
  if (!points_valid(p.points)) return false;
  if (!within(p.base_width, 1'000'000.0f) || !within(p.base_height, 1'000'000.0f)) return false;
  // A page is only accepted together with a parent; a parent alone is fine, and then both base
  // sizes must be at least 1.
  if (p.page_id && !p.parent_id) return false;
  if (p.parent_id && (!(p.base_width >= 1) || !(p.base_height >= 1))) return false;
  // Explicit ids of all zeros would read back as absent.
  if ((p.parent_id && p.parent_id->is_nil()) || (p.page_id && p.page_id->is_nil())) return false;
  return true;
}

std::optional<std::vector<std::uint8_t>> encode_packet(const LiveInkPacket& p) {
  if (!is_valid(p)) return std::nullopt;
  Writer w(kHeaderBytes + 8 * kMaxPoints);
  w.magic("WIP1");
  w.u8(p.kind);
  w.uuid(p.session_id);
  w.u64(p.media_epoch);
  w.uuid(p.stroke_id);
  w.u64(p.sequence);
  w.u64(p.author_version);
  w.uuid(p.parent_id);
  w.uuid(p.page_id);
  w.f32(p.base_width);
  w.f32(p.base_height);
  w.u32(p.colour);
  w.f32(p.width);
  w.points(p.points);
  return w.take();
}

std::optional<LiveInkPacket> decode_packet(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kHeaderBytes + 8 || bytes.size() > kHeaderBytes + 8 * kMaxPoints)
    return std::nullopt;
  const Reader r(bytes);
  if (!r.magic_is("WIP1")) return std::nullopt;
  LiveInkPacket p;
  p.kind = r.u8(4);
  if (p.kind > 1) return std::nullopt;
  const std::size_t count = r.u8(109);
  // The exact length test ties the count byte to the buffer, so the points read below cannot run
  // past its end.
  if (count < 1 || count > kMaxPoints || bytes.size() != kHeaderBytes + 8 * count)
    return std::nullopt;
  p.session_id = r.uuid(5);
  p.media_epoch = r.u64(21);
  p.stroke_id = r.uuid(29);
  p.sequence = r.u64(45);
  p.author_version = r.u64(53);
  p.parent_id = r.optional_uuid(61);
  p.page_id = r.optional_uuid(77);
  p.base_width = r.f32(93);
  p.base_height = r.f32(97);
  p.colour = r.u32(101);
  p.width = r.f32(105);
  p.points = r.points(kHeaderBytes, count);
  if (!is_valid(p)) return std::nullopt;
  return p;
}

}  // namespace realtime::live::ink_live
