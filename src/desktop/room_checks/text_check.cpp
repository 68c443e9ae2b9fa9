/*
 * Turns a board's text objects into records that can be compared in id order, and holds the script
 * of the live text check: what a watcher must see after each typing step, and how such an
 * expectation is printed when it is not met.
 */
#include "desktop/room_checks/text_check.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace room_checks {

std::vector<BoardTextItem> board_text_items(std::span<const scene::SceneObject> objects) {
  std::vector<BoardTextItem> out;
  for (const auto& object : objects)
    if (const auto* text = object.as<scene::TextContent>())
      out.push_back({text->text, object.id, object.frame.position.x, object.frame.position.y,
                     object.frame.size.x, text->size, text->color, text->bold, text->font});
  // The bytes are unsigned, so the array's order is the unsigned byte-string order.
  std::ranges::sort(out, {}, [](const BoardTextItem& item) { return item.id.bytes; });
  return out;
}

namespace text_check {

TextLiveExpectation sample_phrase(std::uint32_t step) {
  switch (step) {
    case 0:
      return {LiveText{"", std::nullopt}, std::nullopt};
    case 1:
      return {LiveText{"你好", std::nullopt}, std::nullopt};
    case 2:
      // Offsets count UTF-8 bytes: 你好 takes six, so the three letters being composed lie at 6..9.
      return {LiveText{"你好shi", MarkedBytes{6, 9}}, std::nullopt};
    case 3:
      return {LiveText{"你好世界", std::nullopt}, std::nullopt};
    case 4:
      return {std::nullopt, "你好世界"};
    case 5:
      // The rewrite is only live here; the saved box keeps the old text until step 6.
      return {LiveText{"改一下", std::nullopt}, "你好世界"};
    default:
      return {std::nullopt, "改一下"};
  }
}

// Step 2 prints as (live: "你好shi" composing 6..9, saved: none).
std::string debug_text(const TextLiveExpectation& value) {
  std::string live = "none";
  if (value.live) {
    live = fmt::format("{:?}", value.live->text);
    const auto& marked = value.live->marked;
    live += marked ? fmt::format(" composing {}..{}", marked->start, marked->end)
                   : std::string(" plain");
  }
  return fmt::format("(live: {}, saved: {})", live,
                     value.saved ? fmt::format("{:?}", *value.saved) : std::string("none"));
}

}  // namespace text_check

}  // namespace room_checks
