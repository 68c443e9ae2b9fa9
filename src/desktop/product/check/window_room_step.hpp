#pragma once
// The product check's room step on the product window, in one update of it: the teacher's class
// becomes the window's room, the smoke menu opens and the first live item is pressed when asked,
// and the numbered action runs on the classes the scenario names.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>

#include "desktop/gui/gui.hpp"
#include "desktop/product/class_view.hpp"
#include "desktop/product/product_root.hpp"

namespace product::check {

struct RoomStepRequest {
  gui::Entity<ClassView> teacher;
  gui::Entity<ClassView> second;
  bool open_menu = false;
  bool press = false;  // with open_menu: then a press on the first live item
  std::uint64_t action = 0;
  // Action 50 leaves here how many distinct objects the second class's board lists.
  std::size_t* count = nullptr;
};

// The actions the second class runs before the teacher's.
bool second_runs_first(std::uint64_t action);

// "window not found" when the window is closed; the room hooks' own stops end the check.
std::expected<void, std::string> step_room(gui::App& app, gui::AnyWindowHandle window,
                                           const gui::Entity<ProductRoot>& root,
                                           const RoomStepRequest& request);

}  // namespace product::check
