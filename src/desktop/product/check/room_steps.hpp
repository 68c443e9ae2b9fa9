#pragma once
// The product check's steps inside a live class: the room's numbered actions with a drawn frame
// after each (101-103 open, switch and close the side panels), whether the teacher's class
// opened in its first stage with the latest preparation, and whether a student's rejoined board
// shows the first object where the teacher's does. Each runs in one update of the window.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "desktop/gui/gui.hpp"
#include "desktop/product/class_view.hpp"
#include "desktop/product/product_root.hpp"

namespace cloud_scene {
class CloudScene;
}

namespace product::check {

using Room = gui::Entity<ClassView>;

// Hands `code` to the open class, then draws the window.
std::expected<void, std::string> run_room_action(gui::App& app, gui::AnyWindowHandle window,
                                                 const gui::Entity<ProductRoot>& root,
                                                 std::uint64_t code);
// The preparation the class pinned: none until a pinned version has loaded.
std::optional<std::string> pinned_preparation(const cloud_scene::CloudScene& board);
// Draws the window, then: the class tracks its stages (else "the teacher's class keeps no
// steps"), has pinned its newest preparation and shows 暖场 with nothing loading.
std::expected<bool, std::string> teacher_stages_ready(gui::App& app, gui::AnyWindowHandle window,
                                                      const Room& teacher);
// The first listed object of both boards has one placement, bit for bit; otherwise "rejoined
// board did not restore saved placement" with both.
std::expected<void, std::string> assert_rejoined_placement(gui::App& app,
                                                           gui::AnyWindowHandle window,
                                                           const Room& teacher,
                                                           const Room& rejoined);

}  // namespace product::check
