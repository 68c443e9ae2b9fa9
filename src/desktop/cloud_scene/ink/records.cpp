/*
 * Converts page numbers to and from ids built on a fixed 12-byte prefix, and reads or compares the
 * placements and cut sources that stroke records carry.
 */
#include "desktop/cloud_scene/ink/records.hpp"

#include <array>
#include <cstring>
#include <limits>

namespace cloud_scene::ink {

namespace {
// A wire constant: peers derive the same ids.
constexpr std::array<std::uint8_t, 12> kPagePrefix = {'p', 'e', 'l',  'u', 'p', 'a',
                                                      'G', 'e', 0x80, 0,   0,   0};
}  // namespace

std::optional<Uuid> derived_page_id(std::uint64_t index) {
  if (index > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  std::array<std::uint8_t, 16> bytes{};
  std::memcpy(bytes.data(), kPagePrefix.data(), kPagePrefix.size());
  // The number fills the last four bytes, highest first: index 258 gives 0, 0, 1, 2, which
  // `derived_page_index` shifts back together to 258.
  for (int i = 0; i < 4; ++i) bytes[15 - i] = static_cast<std::uint8_t>(index >> (8 * i));
  return Uuid::from_bytes(bytes);
}

std::optional<std::uint32_t> derived_page_index(const Uuid& page) {
  if (std::memcmp(page.bytes.data(), kPagePrefix.data(), kPagePrefix.size()) != 0)
    return std::nullopt;
  std::uint32_t index = 0;
  for (int i = 12; i < 16; ++i) index = (index << 8) | page.bytes[i];
  return index;
}

std::optional<Placement> read_placement(const Json& value) {
  auto placement = Placement::from_value(value);
  if (!placement) return std::nullopt;
  return *placement;
}

bool same_placement(const Placement& a, const Placement& b) {
  // There is no tolerance: placements differing in the last bit are different, and `next_job`
  // would then send a move.
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height &&
         a.z_index == b.z_index;
}

std::optional<Uuid> cut_source(const Json& record) {
  // A record without a "cut" is normal: it is a stroke drawn whole.
  const std::string* source = base::json::text_at(record, {"cut", "source"});
  if (source == nullptr) return std::nullopt;
  return Uuid::parse(*source);
}

}  // namespace cloud_scene::ink
