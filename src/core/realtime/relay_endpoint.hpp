#pragma once
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "core/model/service/grant.hpp"

namespace realtime {

// Where and how one call reaches the event relay. `ticket` and `key` are secrets: never log them.
struct RelayEndpoint {
  std::vector<std::uint8_t> ticket;  // 74 to 512 bytes; the first 16 name the client to the relay
  std::array<std::uint8_t, 32> key{};
  std::string address;  // numeric "a.b.c.d:port" or "[v6]:port"

  // Nothing when the grant names no relay; "事件中转地址无效" or "事件中转票据无效" when its
  // fields do not hold. "WEXA_RELAY_ADDRESS", when it parses, replaces the grant's address.
  static std::expected<std::optional<RelayEndpoint>, std::string> from_grant(
      const model::service::Grant& grant);

  bool operator==(const RelayEndpoint&) const = default;
};

}  // namespace realtime
