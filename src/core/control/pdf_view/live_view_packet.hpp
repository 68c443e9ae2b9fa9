#pragma once
// The controller's newest uncommitted step as a fixed 136-byte live packet ("WPV1") for the
// call's message channel, and the receiver's test whether a packet may move a view it holds.
// The packet has no MAC: its sender is the id the transport reports, and its connection and
// lease term count only through the committed lease.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "core/base/uuid.hpp"
#include "core/control/pdf_view/requests.hpp"

namespace control::pdf_view {

// The scope of the class's media channel, from the room document.
struct LiveChannel {
  base::Uuid class_session_id;
  std::uint64_t media_epoch = 0;
  bool operator==(const LiveChannel&) const = default;
};

inline constexpr std::size_t kLivePacketBytes = 136;

struct LiveViewPacket {
  base::Uuid class_session_id;
  std::uint64_t media_epoch = 0;
  base::Uuid instance_id;
  base::Uuid asset_version_id;
  base::Uuid connection_id;
  std::uint64_t lease_term = 0;
  std::uint64_t control_epoch = 0;
  std::uint64_t sequence = 0;
  Anchor anchor;  // 64-bit in memory, 32-bit floats on the wire

  using Bytes = std::array<std::uint8_t, kLivePacketBytes>;

  // Ids not all zero, counters from 1 to 2^63 - 1, the anchor in range and finite.
  static bool is_valid(const LiveViewPacket& packet);
  // Nothing when the packet is not valid; the anchor's numbers rounded to the nearest float.
  static std::optional<Bytes> encode(const LiveViewPacket& packet);
  // Nothing for another length or magic, or fields that are not valid; never throws.
  static std::optional<LiveViewPacket> decode(std::span<const std::uint8_t> bytes);
  // Whether the packet may move the receiver's view `state`: same view, channel and epoch, and
  // the committed lease held by `sender` at `now` (service milliseconds).
  static bool matches_view(const LiveViewPacket& packet, const State& state,
                           const LeaseIdentity& sender, const LiveChannel& channel,
                           std::int64_t now);

  bool operator==(const LiveViewPacket&) const = default;
};

}  // namespace control::pdf_view
