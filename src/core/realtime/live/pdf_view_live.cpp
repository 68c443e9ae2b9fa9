/*
 * Carries live PDF-view packets by renaming fields and leaving the byte layout to the control
 * layer's LiveViewPacket. Encoding maps to that type and then calls its encoder; decoding runs the
 * other way and maps only a packet that was accepted. The two mapping functions must stay exact
 * inverses.
 */
#include "core/realtime/live/pdf_view_live.hpp"

namespace realtime::live::pdf_view_live {

control::pdf_view::LiveViewPacket to_view_packet(const LivePdfViewPacket& p) {
  // The three counters share one type, as do the ids, so a swapped pair would still compile; keep
  // this order matched with from_view_packet.
  return {.class_session_id = p.session_id,
          .media_epoch = p.media_epoch,
          .instance_id = p.view_id,
          .asset_version_id = p.second_id,
          .connection_id = p.third_id,
          .lease_term = p.counter_a,
          .control_epoch = p.counter_b,
          .sequence = p.counter_c,
          .anchor = p.anchor};
}

LivePdfViewPacket from_view_packet(const control::pdf_view::LiveViewPacket& p) {
  return {.session_id = p.class_session_id,
          .media_epoch = p.media_epoch,
          .view_id = p.instance_id,
          .second_id = p.asset_version_id,
          .third_id = p.connection_id,
          .counter_a = p.lease_term,
          .counter_b = p.control_epoch,
          .counter_c = p.sequence,
          .anchor = p.anchor};
}

std::optional<std::array<std::uint8_t, kLivePacketBytes>> encode_packet(
    const LivePdfViewPacket& packet) {
  return control::pdf_view::LiveViewPacket::encode(to_view_packet(packet));
}

std::optional<LivePdfViewPacket> decode_packet(std::span<const std::uint8_t> bytes) {
  auto packet = control::pdf_view::LiveViewPacket::decode(bytes);
  // A refusal by the control layer's decoder is passed on as nothing.
  if (!packet) return std::nullopt;
  return from_view_packet(*packet);
}

}  // namespace realtime::live::pdf_view_live
