/*
 * Turns a transport state into its word, a view of a string literal that stays valid after the
 * call.
 */
#include "core/realtime/event_transport.hpp"

namespace realtime {

std::string_view state_word(TransportState state) {
  switch (state) {
    case TransportState::Disconnected:
      return "Disconnected";
    case TransportState::Connecting:
      return "Connecting";
    case TransportState::Connected:
      return "Connected";
    case TransportState::Disconnecting:
      return "Disconnecting";
    case TransportState::Failed:
      return "Failed";
  }
  // Reached by a value outside the enumerators, such as a cast 9.
  return "Failed";
}

}  // namespace realtime
