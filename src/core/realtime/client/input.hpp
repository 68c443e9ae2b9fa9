#pragma once
#include <cstdint>
#include <expected>
#include <string>
#include <variant>
#include <vector>

#include "core/base/channel.hpp"
#include "core/base/json.hpp"

// The messages of a realtime client's input queue, the one way callers reach its worker.
namespace realtime::client {

// A committed operation's reply, or the refusal text.
using SubmitReply = std::expected<base::json::Json, std::string>;

namespace input {
struct Submit {
  std::string path;
  base::json::Json body;
  base::OneShot<SubmitReply>::Sender reply;
};
struct Command {
  std::string path;  // "control/" + the command name
  base::json::Json body;
};
struct Close {};
struct TransportPacket {
  std::string sender;
  std::vector<std::uint8_t> payload;
};
struct TransportReady {
  bool ready = false;
};
struct Tick {};
// The answer of the join made again after the service closed the connection.
struct Rejoined {
  base::json::Json answer;
};
}  // namespace input

using RealtimeInput =
    std::variant<input::Submit, input::Command, input::Close, input::TransportPacket,
                 input::TransportReady, input::Tick, input::Rejoined>;

inline constexpr std::size_t kInputCapacity = 4096;
inline constexpr std::size_t kOutgoingCapacity = 8;

}  // namespace realtime::client
