#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/base/json.hpp"
#include "core/realtime/queue_event.hpp"

// Reassembly of received PCE1 fragments into the messages that queue_event encoded.
namespace realtime {

inline constexpr std::size_t kMinFragmentBytes = 29;
inline constexpr std::size_t kMaxFragmentBytes = 910;
inline constexpr std::uint32_t kMaxFragmentCount = 2384;
inline constexpr std::size_t kMaxPartialMessages = 8;
// One sender cannot hold more of the shared slots than this.
inline constexpr std::size_t kMaxPartialPerSender = 6;
inline constexpr std::int64_t kPartialExpiryMs = 360'000;
inline constexpr std::size_t kRememberedCompleted = 32;

// Takes one received fragment at the monotonic time now_ms. Gives the complete message when this
// fragment was its last; otherwise nothing (the fragment was kept, or dropped and counted in
// outbound.dropped_fragments). Fragments may come in any order, and a message sent again under
// the same id fills the holes of the first sending; a message is given once (its last
// kRememberedCompleted ids are remembered). A new message of a sender that holds
// kMaxPartialPerSender open ones replaces that sender's oldest; with every slot taken, it replaces
// the message that has waited longest for its next fragment.
std::optional<base::json::Json> accept_fragment(Outbound& outbound, std::string_view sender,
                                                std::span<const std::uint8_t> packet,
                                                std::int64_t now_ms);

// Forgets that the message accept_fragment gave last was given, so that the same fragments sent
// again give it once more: for a message its receiver could not act on yet (sent by a peer whose
// hello has not arrived), which a sender repeats under the same id.
void forget_last_completed(Outbound& outbound);

}  // namespace realtime
