/*
 * Packs a room message into a byte vector and reads one back without copying its data. Both
 * directions share the fixed header size and the big-endian helpers, so the offsets 0, 4 and 5
 * must change together.
 */
#include "desktop/native/call/webrtc/engine/room_message.hpp"

#include <algorithm>

namespace native::call::webrtc::engine {
namespace {

// Highest byte first whatever the machine's own order: 0x01020304 is written as 01 02 03 04.
void put_u32(std::uint8_t* out, std::uint32_t v) {
  out[0] = static_cast<std::uint8_t>(v >> 24);
  out[1] = static_cast<std::uint8_t>(v >> 16);
  out[2] = static_cast<std::uint8_t>(v >> 8);
  out[3] = static_cast<std::uint8_t>(v);
}

std::uint32_t get_u32(const std::uint8_t* in) {
  return (std::uint32_t{in[0]} << 24) | (std::uint32_t{in[1]} << 16) | (std::uint32_t{in[2]} << 8) |
         in[3];
}

}  // namespace

std::vector<std::uint8_t> encode_room_message(std::uint32_t command, bool reliable, bool ordered,
                                              std::uint32_t sequence, const std::uint8_t* data,
                                              std::size_t length) {
  std::vector<std::uint8_t> wire(room_message_header_bytes + length);
  put_u32(wire.data(), command);
  // Reliable and ordered together give 3.
  wire[4] = static_cast<std::uint8_t>((reliable ? 1 : 0) | (ordered ? 2 : 0));
  put_u32(wire.data() + 5, sequence);
  std::copy(data, data + length, wire.begin() + room_message_header_bytes);
  return wire;
}

std::optional<RoomMessage> decode_room_message(const std::uint8_t* bytes, std::size_t size) {
  // A bare header of 9 bytes is refused, so a message encoded with no data doesn't decode; 10
  // bytes give a length of 1. The result points into `bytes`, which must outlive it.
  if (size <= room_message_header_bytes) return std::nullopt;
  return RoomMessage{get_u32(bytes), get_u32(bytes + 5), bytes + room_message_header_bytes,
                     size - room_message_header_bytes};
}

}  // namespace native::call::webrtc::engine
