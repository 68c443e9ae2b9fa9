#pragma once
// What the event transport needs of the call host's room messages: the host's send, receive
// and status calls. The desktop's call host implements it over the media SDK; RoomMessageBus
// implements it in process.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/base/json.hpp"
#include "core/realtime/event_transport.hpp"

namespace transport::trtc {

class RoomMessageHost {
 public:
  virtual ~RoomMessageHost() = default;
  // True when the message was handed on: only in the room (phase 2); command 5 with 1 to 910
  // bytes reliable and ordered; commands 3 (118 to 910), 4 (136), 6 (135 to 910) and 7 (57)
  // unreliable, each at most once per 75 ms.
  virtual bool send_message(int command, std::span<const std::uint8_t> data) = 0;
  // The next message of the command: its length, with the zero-terminated sender id and the
  // data copied; 0 when there is none, or when it does not fit (it is then dropped).
  virtual std::size_t receive_message(int command, std::span<char> sender,
                                      std::span<std::uint8_t> data) = 0;
  // The host's status as JSON text, with at least "phase".
  virtual std::string status() = 0;
};

inline constexpr std::size_t kSenderBuffer = 513;
inline constexpr std::size_t kDataBuffer = 910;

// The status as an object; text that is not a JSON object gives an empty object.
base::json::Json rtc_status(RoomMessageHost& host);
// The next message of the command through the 513- and 910-byte buffers; invalid UTF-8 in the
// sender id becomes U+FFFD.
std::optional<realtime::RelayMessage> rtc_receive_message(RoomMessageHost& host, int command);

}  // namespace transport::trtc
