/*
 * Works out where a paste should land and judges where it did, from plain values without touching
 * a window. The `_failure` functions return a sentence for the first mismatch they meet, or
 * nothing when the paste is as expected. The points they compare must both be in board units;
 * `visible_centre` converts from view pixels.
 */
#include "desktop/paste_check/sync_judges.hpp"

#include <fmt/format.h>

#include <cmath>

namespace paste_check {

// With a width of 1000, a height of 600, an inset of 200, a pan of (100, 50) and a zoom of 2, the
// view centre is (600, 300) and the result (250, 125). The zoom must not be zero.
gui::Point visible_centre(float width, float height, float left_inset, gui::Point pan, float zoom) {
  const gui::Point view{left_inset + (width - left_inset) * 0.5f, height * 0.5f};
  return {(view.x - pan.x) / zoom, (view.y - pan.y) / zoom};
}

std::optional<ListedObject> topmost(const std::vector<ListedObject>& listed) {
  const ListedObject* top = nullptr;
  for (const ListedObject& o : listed)
    if (!top || o.placement.z_index >= top->placement.z_index) top = &o;
  if (!top) return std::nullopt;
  return *top;
}

// A NaN on either axis compares false, so it counts as off.
bool within_a_unit(gui::Point a, gui::Point b) {
  return std::abs(a.x - b.x) < 1 && std::abs(a.y - b.y) < 1;
}

std::string point_text(gui::Point p) {
  return fmt::format("({}, {})", p.x, p.y);
}

namespace {

std::string placement_text(const ListedObject& o) {
  const auto& p = o.placement;
  return fmt::format("({}, {}, {} × {})", p.x, p.y, p.width, p.height);
}

}  // namespace

std::optional<std::string> screenshot_failure(const ListedObject& top, gui::Point centre) {
  const std::string& title = top.title;
  // The length test keeps the prefix and the suffix from sharing bytes; a title with nothing
  // between them still passes.
  if (!title.starts_with(kPictureTitlePrefix) || !title.ends_with(".png") ||
      title.size() < kPictureTitlePrefix.size() + 4)
    return fmt::format("the screenshot went as {}", title);
  const auto& p = top.placement;
  if (!within_a_unit({p.x + p.width * 0.5f, p.y + p.height * 0.5f}, centre))
    return fmt::format("the screenshot is not centred in view: {} vs {}", placement_text(top),
                       point_text(centre));
  return std::nullopt;
}

// A 400 × 200 picture in a 400 × 300 box at (560, 24) fills the width and leaves 100 units of
// height, half of it above, so its corner is (560, 74).
gui::Point fitted_corner(gui::Point at, gui::Point box, float width, float height) {
  return {at.x + (box.x - width) * 0.5f, at.y + (box.y - height) * 0.5f};
}

std::optional<std::string> file_failure(const ListedObject& top, std::string_view file_name,
                                        gui::Point at) {
  if (top.title != file_name)
    return fmt::format("the copied file went under another name: {} vs {}", top.title, file_name);
  if (!within_a_unit({top.placement.x, top.placement.y}, at))
    return fmt::format("the file is not at the pointer: {} vs {}", placement_text(top),
                       point_text(at));
  return std::nullopt;
}

std::optional<std::string> text_failure(gui::Point text, gui::Point at) {
  if (within_a_unit(text, at)) return std::nullopt;
  return fmt::format("the text is not at the pointer: {} vs {}", point_text(text), point_text(at));
}

}  // namespace paste_check
