#pragma once
// The product check's minimise scenario over the teacher's and the student's room of one class:
// the teacher minimises the first material window, both sides hide it with its ink (a playing
// video pauses in the class's state, a courseware page falls silent), the student cannot bring it
// back, and the teacher's restore puts it back in its frame. Between the steps both rooms are
// drawn in the product window and compared until they agree.
#include <string_view>

#include "desktop/check_support/waits.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/product/check/student_room_check.hpp"
#include "desktop/product/product_root.hpp"

namespace product::check::minimize {

// Both rooms drawn in the product window (the student's, then the teacher's, which stays shown),
// both settled, with one listing and the same hidden windows.
bool rooms_agree(gui::App& app, gui::Window& window, const gui::Entity<ProductRoot>& root,
                 const RoomPair& pair);

// Prints "MINIMIZE_UI_OK ..."; the first failed expectation ends the check.
gui::Task<void> run(gui::App& app, gui::AnyWindowHandle window, gui::Entity<ProductRoot> root,
                    RoomPair pair, check_support::Waits& waits);

}  // namespace product::check::minimize
