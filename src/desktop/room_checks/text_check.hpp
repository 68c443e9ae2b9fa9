#pragma once
// The text objects of a board as the text checks compare them between participants: everything
// a text shows, in id order, so that two boards agree whatever order they drew them in.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/scene/object.hpp"

namespace room_checks {

struct BoardTextItem {
  std::string text;
  scene::Id id;
  float x = 0;  // the frame's position
  float y = 0;
  float width = 0;
  float font_size = 0;
  std::uint32_t color = 0;
  bool bold = false;
  scene::TextFont font = scene::TextFont::Sans;
  friend bool operator==(const BoardTextItem&, const BoardTextItem&) = default;
};

// The text objects, sorted by their 16 id bytes as unsigned bytes from the first.
std::vector<BoardTextItem> board_text_items(std::span<const scene::SceneObject> objects);

namespace text_check {

// A marked input-method range: UTF-8 byte offsets into the text, as the live packet carries it.
struct MarkedBytes {
  std::size_t start = 0;
  std::size_t end = 0;
  friend bool operator==(const MarkedBytes&, const MarkedBytes&) = default;
};
// A text being typed: plain, or composing with its marked range.
struct LiveText {
  std::string text;
  std::optional<MarkedBytes> marked;
  friend bool operator==(const LiveText&, const LiveText&) = default;
};
// What a watching board shows of a text box being typed and of the saved box.
struct TextLiveExpectation {
  std::optional<LiveText> live;
  std::optional<std::string> saved;
  friend bool operator==(const TextLiveExpectation&, const TextLiveExpectation&) = default;
};

// The teacher's text box as the student must see it after each typing step (0 to 6; any later
// step reads as 6).
TextLiveExpectation sample_phrase(std::uint32_t step);
// Both parts in a form that shows marked ranges and absent parts ("none").
std::string debug_text(const TextLiveExpectation& value);

}  // namespace text_check

}  // namespace room_checks
