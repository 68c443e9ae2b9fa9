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

// Where one fragment's chunk lies in PartialMessage::bytes.
struct FragmentSlot {
  std::uint32_t offset = 0;
  std::uint16_t length = 0;
  bool held = false;
};

struct PartialMessage {
  std::vector<std::uint8_t> bytes;  // the chunks, in the order they arrived
  std::vector<FragmentSlot> slots;  // by fragment index
  std::uint32_t received = 0;       // distinct fragments held
  std::uint32_t count = 0;
  std::int64_t created_ms = 0;  // monotonic
  std::int64_t updated_ms = 0;  // monotonic: the last fragment taken
  bool in_order = true;         // every chunk so far arrived in index order
};

using PartialTable = std::map<PartialKey, PartialMessage>;

}  // namespace realtime
