#pragma once
// The live PDF-view packet ("WPV1", 136 bytes, message kind 1) as the transports carry it: the
// same bytes as the control layer's LiveViewPacket, under the transports' field names.
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "core/base/uuid.hpp"
#include "core/control/pdf_view/live_view_packet.hpp"

namespace realtime::live::pdf_view_live {

using control::pdf_view::kLivePacketBytes;
using Anchor = control::pdf_view::Anchor;

// The second and third ids are the view's asset version and the sender's connection; the
// counters its lease term, control epoch and step sequence, in this order.
struct LivePdfViewPacket {
  base::Uuid session_id;
  std::uint64_t media_epoch = 0;
  base::Uuid view_id;
  base::Uuid second_id;
  base::Uuid third_id;
  std::uint64_t counter_a = 0;
  std::uint64_t counter_b = 0;
  std::uint64_t counter_c = 0;
  Anchor anchor;
  bool operator==(const LivePdfViewPacket&) const = default;
};

control::pdf_view::LiveViewPacket to_view_packet(const LivePdfViewPacket& packet);
LivePdfViewPacket from_view_packet(const control::pdf_view::LiveViewPacket& packet);

std::optional<std::array<std::uint8_t, kLivePacketBytes>> encode_packet(
    const LivePdfViewPacket& packet);
std::optional<LivePdfViewPacket> decode_packet(std::span<const std::uint8_t> bytes);

}  // namespace realtime::live::pdf_view_live
