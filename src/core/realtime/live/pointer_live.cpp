/*
 * Packs a pointer position and pen state into a packet of fixed size and unpacks it again. The
 * kind byte is derived from which fields are set, not stored in the struct, and it decides how the
 * last four bytes are read. Both directions apply writer_checks.
 */
#include "core/realtime/live/pointer_live.hpp"

#include <cmath>

namespace realtime::live::pointer_live {
namespace {

bool writer_checks(const LivePointerPacket& p) {
  if (p.session_id.is_nil() || p.media_epoch == 0 || p.sequence == 0 || p.author_version == 0)
    return false;
  if (p.position &&
      (!within(p.position->x, 1'000'000.0f) || !finite_within(p.position->y, 1'000'000.0f)))
    return false;
  if (p.pen && (!(p.pen->scale > 0) || !std::isfinite(p.pen->scale) || p.pen->scale > 1000))
    return false;
  return true;
}

}  // namespace

std::uint8_t kind_of(const LivePointerPacket& p) {
  // The order matters: without a position the pen and second mode are not sent, and second mode
  // wins over a pen flag, so a packet with both goes out as kind 4.
  if (!p.position) return 0;
  if (p.second_mode) return 4;
  if (!p.pen) return 1;
  return p.pen->on ? 3 : 2;
}

std::optional<std::vector<std::uint8_t>> encode_packet(const LivePointerPacket& p) {
  if (!writer_checks(p)) return std::nullopt;
  const std::uint8_t kind = kind_of(p);
  Writer w(kPacketBytes);
  w.magic("WPN1");
  w.u8(kind);
  w.uuid(p.session_id);
  w.u64(p.media_epoch);
  w.u64(p.sequence);
  w.u64(p.author_version);
  w.f32(p.position ? p.position->x : 0.0f);
  w.f32(p.position ? p.position->y : 0.0f);
  // The last four bytes are shared: kinds 2 and 3 carry the pen scale there, the others the
  // colour. A pen packet's colour is therefore not sent and decodes as 0.
  if (kind == 2 || kind == 3)
    w.f32(p.pen->scale);
  else
    w.u32(p.colour);
  return w.take();
}

std::optional<LivePointerPacket> decode_packet(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != kPacketBytes) return std::nullopt;
  const Reader r(bytes);
  if (!r.magic_is("WPN1")) return std::nullopt;
  const std::uint8_t kind = r.u8(4);
  if (kind > 4) return std::nullopt;
  LivePointerPacket p;
  p.session_id = r.uuid(5);
  p.media_epoch = r.u64(21);
  p.sequence = r.u64(29);
  p.author_version = r.u64(37);
  // Kind 0 still has eight coordinate bytes, written as zeros, which are ignored here.
  if (kind != 0) p.position = PointXY{r.f32(45), r.f32(49)};
  if (kind == 2 || kind == 3)
    p.pen = PenFlag{kind == 3, r.f32(53)};
  else
    p.colour = r.u32(53);
  p.second_mode = kind == 4;
  if (!writer_checks(p)) return std::nullopt;
  return p;
}

}  // namespace realtime::live::pointer_live
