#pragma once
#include <array>
#include <compare>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Messages whose fragments are still arriving, by sender and message id.
namespace realtime {

struct PartialKey {
  std::string sender;
  std::array<std::uint8_t, 16> id{};
  friend auto operator<=>(const PartialKey&, const PartialKey&) = default;
};

struct PartialMessage {
  std::vector<std::uint8_t> bytes;
  std::uint32_t received = 0;
  std::uint32_t count = 0;
  std::int64_t created_ms = 0;  // monotonic
  std::int64_t updated_ms = 0;  // monotonic: the last fragment taken
};

using PartialTable = std::map<PartialKey, PartialMessage>;

}  // namespace realtime
