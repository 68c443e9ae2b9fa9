#pragma once
// A courseware picture of the board scene scenarios: a room view shown in the product window with
// its first courseware opened, redrawn, captured to the path and reported by the line
// "COURSEWARE_SHOT ok|failed {path}". A picture that cannot be written never fails the check.
#include <string>

#include "desktop/check_support/waits.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/product/class_view.hpp"
#include "desktop/product/product_root.hpp"

namespace product::check {

// Shows `room`, opens its first courseware, redraws `redraws` times 50 ms apart, captures and
// prints the line.
gui::Task<void> courseware_shot(gui::App& app, gui::AnyWindowHandle window,
                                gui::Entity<ProductRoot> root, check_support::Waits& waits,
                                gui::Entity<ClassView> room, std::string path, int redraws);

}  // namespace product::check
