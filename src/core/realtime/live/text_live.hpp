#pragma once
// The live-text packet ("WTP1", a 135-byte header and at most 775 bytes of UTF-8, message kind 3):
// a text box's current text, caret or selection and style while it is typed into.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/base/uuid.hpp"

namespace realtime::live::text_live {

inline constexpr std::size_t kHeaderBytes = 135;
inline constexpr std::size_t kMaxTextBytes = 775;

struct Selection {
  std::uint16_t start = 0;  // byte offsets into the UTF-8 text; a caret has start == end
  std::uint16_t end = 0;
  bool operator==(const Selection&) const = default;
};

struct LiveTextPacket {
  base::Uuid session_id;
  std::uint64_t media_epoch = 0;
  base::Uuid text_id;
  std::uint64_t sequence = 0;
  std::uint64_t author_version = 0;
  std::uint64_t revision = 0;
  std::optional<base::Uuid> parent_id;
  std::optional<base::Uuid> page_id;
  float base_width = 1;
  float base_height = 1;
  float x = 0;
  float y = 0;
  float box_width = 0;
  float font_size = 0;
  std::uint32_t colour = 0;
  std::uint8_t state = 0;  // 0 to 2
  bool bold = false;
  bool text_omitted = false;
  std::uint8_t font = 0;  // 0 to 3; 0 when bold
  std::optional<Selection> selection;
  std::string text;
  bool operator==(const LiveTextPacket&) const = default;
};

bool is_valid(const LiveTextPacket& packet);
// A text longer than 775 bytes is never cut: the packet carries the box without it, marked
// omitted.
std::optional<std::vector<std::uint8_t>> encode_packet(const LiveTextPacket& packet);
std::optional<LiveTextPacket> decode_packet(std::span<const std::uint8_t> bytes);

}  // namespace realtime::live::text_live
