#pragma once
// A room message on the wire: command (4 bytes), flags (1: reliable, 2: ordered), sequence (4
// bytes), then the data. The channel through the server is always reliable and ordered, so the
// header carries the sender's intent.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace native::call::webrtc::engine {

inline constexpr std::size_t room_message_header_bytes = 9;

std::vector<std::uint8_t> encode_room_message(std::uint32_t command, bool reliable, bool ordered,
                                              std::uint32_t sequence, const std::uint8_t* data,
                                              std::size_t length);

struct RoomMessage {
  std::uint32_t command = 0;
  std::uint32_t sequence = 0;
  const std::uint8_t* data = nullptr;  // within the decoded bytes
  std::size_t length = 0;
};
// None for bytes too short to carry any data.
std::optional<RoomMessage> decode_room_message(const std::uint8_t* bytes, std::size_t size);

}  // namespace native::call::webrtc::engine
