#include "core/control/pdf_view/live_view_packet.hpp"

#include <bit>
#include <cstring>

namespace control::pdf_view {
namespace {

constexpr std::uint8_t kMagic[4] = {'W', 'P', 'V', '1'};

class Writer {
 public:
  explicit Writer(LiveViewPacket::Bytes& out) : out_(out) {}
  void raw(const std::uint8_t* bytes, std::size_t n) {
    std::memcpy(out_.data() + at_, bytes, n);
    at_ += n;
  }
  void id(const base::Uuid& id) { raw(id.bytes.data(), id.bytes.size()); }
  void u64(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out_[at_++] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  void f32(double v) {
    const auto bits = std::bit_cast<std::uint32_t>(static_cast<float>(v));
    for (int i = 0; i < 4; ++i) out_[at_++] = static_cast<std::uint8_t>(bits >> (8 * i));
  }

 private:
  LiveViewPacket::Bytes& out_;
  std::size_t at_ = 0;
};

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> in) : in_(in) {}
  base::Uuid id() {
    base::Uuid out;
    std::memcpy(out.bytes.data(), in_.data() + at_, out.bytes.size());
    at_ += out.bytes.size();
    return out;
  }
  std::uint64_t u64() {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= std::uint64_t{in_[at_++]} << (8 * i);
    return v;
  }
  double f32() {
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= std::uint32_t{in_[at_++]} << (8 * i);
    return static_cast<double>(std::bit_cast<float>(bits));
  }
  void skip(std::size_t n) { at_ += n; }

 private:
  std::span<const std::uint8_t> in_;
  std::size_t at_ = 0;
};

bool counter(std::uint64_t v) {
  return static_cast<std::int64_t>(v) > 0;
}

}  // namespace

bool LiveViewPacket::is_valid(const LiveViewPacket& p) {
  return !p.class_session_id.is_nil() && !p.instance_id.is_nil() && !p.asset_version_id.is_nil() &&
         !p.connection_id.is_nil() && !p.anchor.page_id.is_nil() && counter(p.sequence) &&
         counter(p.control_epoch) && counter(p.media_epoch) && counter(p.lease_term) &&
         check_anchor(p.anchor).has_value();
}

std::optional<LiveViewPacket::Bytes> LiveViewPacket::encode(const LiveViewPacket& p) {
  if (!is_valid(p)) return std::nullopt;
  Bytes out{};
  Writer w(out);
  w.raw(kMagic, sizeof kMagic);
  w.id(p.class_session_id);
  w.u64(p.media_epoch);
  w.id(p.instance_id);
  w.id(p.asset_version_id);
  w.id(p.connection_id);
  w.u64(p.lease_term);
  w.u64(p.control_epoch);
  w.u64(p.sequence);
  w.id(p.anchor.page_id);
  w.f32(p.anchor.point.x);
  w.f32(p.anchor.point.y);
  w.f32(p.anchor.viewport.x);
  w.f32(p.anchor.viewport.y);
  w.f32(p.anchor.zoom);
  return out;
}

std::optional<LiveViewPacket> LiveViewPacket::decode(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != kLivePacketBytes || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
    return std::nullopt;
  Reader r(bytes);
  r.skip(sizeof kMagic);
  LiveViewPacket p;
  p.class_session_id = r.id();
  p.media_epoch = r.u64();
  p.instance_id = r.id();
  p.asset_version_id = r.id();
  p.connection_id = r.id();
  p.lease_term = r.u64();
  p.control_epoch = r.u64();
  p.sequence = r.u64();
  p.anchor.page_id = r.id();
  p.anchor.point.x = r.f32();
  p.anchor.point.y = r.f32();
  p.anchor.viewport.x = r.f32();
  p.anchor.viewport.y = r.f32();
  p.anchor.zoom = r.f32();
  if (!is_valid(p)) return std::nullopt;
  return p;
}

bool LiveViewPacket::matches_view(const LiveViewPacket& p, const State& state,
                                  const LeaseIdentity& sender, const LiveChannel& channel,
                                  std::int64_t now) {
  return is_valid(p) && p.connection_id == sender.connection_id &&
         p.instance_id == state.instance_id && p.asset_version_id == state.asset_version_id &&
         p.class_session_id == state.class_session_id &&
         p.class_session_id == channel.class_session_id && p.media_epoch == channel.media_epoch &&
         p.lease_term == sender.lease_term && p.control_epoch == state.control_epoch &&
         Controller::held_by(state.controller, sender, now);
}

}  // namespace control::pdf_view
