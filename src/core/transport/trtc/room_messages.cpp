/*
 * Wraps the raw calls of a RoomMessageHost, turning unusable status text into an empty object and
 * unusable receive lengths into nullopt.
 */
#include "core/transport/trtc/room_messages.hpp"

#include <array>
#include <cstring>
#include <vector>

#include "core/base/utf8.hpp"

namespace transport::trtc {

base::json::Json rtc_status(RoomMessageHost& host) {
  const std::string text = host.status();
  auto parsed = base::json::parse(text);
  if (!parsed || !parsed->is_object()) return base::json::Json::object();
  return std::move(*parsed);
}

std::optional<realtime::RelayMessage> rtc_receive_message(RoomMessageHost& host, int command) {
  std::array<char, kSenderBuffer> sender{};
  std::vector<std::uint8_t> data(kDataBuffer);
  const std::size_t length = host.receive_message(command, sender, data);
  // A length above the buffer cannot describe received bytes, and the resize below would pad the
  // message with zeros.
  if (length < 1 || length > kDataBuffer) return std::nullopt;
  data.resize(length);
  // The scan stops at the buffer's end even if the host wrote no terminator.
  const std::size_t id_length = ::strnlen(sender.data(), sender.size());
  return realtime::RelayMessage{base::utf8::replace_invalid({sender.data(), id_length}),
                                std::move(data)};
}

}  // namespace transport::trtc
