#pragma once
// The product check's paste sync over the teacher's and the student's room of one class: a
// picture, a text and the material fixture file pasted with Ctrl+V into the teacher's classroom
// land where they should and reach the student, and the erase removes them on both sides. The
// user's clipboard and the paste pointer are given back however the check ends.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/base/uuid.hpp"
#include "desktop/check_support/waits.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/product/check/student_room_check.hpp"
#include "desktop/product/product_root.hpp"

namespace product::check::paste_sync {

// A text object of a room's board: id, text and the corner of its own frame.
struct TextEntry {
  base::Uuid id;
  std::string text;
  float x = 0, y = 0;
  bool operator==(const TextEntry&) const = default;
};
// In id order (the 16 bytes as one unsigned number).
std::vector<TextEntry> texts(const ClassView& room, const gui::App& app);

// The two rooms agree: one listing (titles aside), both settled at the same saved revision, every
// material's content loaded on each side and as many on both, the same texts; the teacher's
// material count when they do.
std::optional<std::size_t> boards_agree(gui::App& app, const RoomPair& pair);

// "ctrl-v" into the room's classroom with its board focused; the pointer at a board-view point,
// or none for a paste centred in view.
void press_paste(gui::Window& window, gui::App& app, const ClassView& room,
                 std::optional<gui::Point> at);

// Needs "WEXA_MATERIAL_FIXTURE"; prints the three step lines and the result line.
gui::Task<void> run(gui::App& app, gui::AnyWindowHandle window, gui::Entity<ProductRoot> root,
                    RoomPair pair, check_support::Waits& waits);

}  // namespace product::check::paste_sync
