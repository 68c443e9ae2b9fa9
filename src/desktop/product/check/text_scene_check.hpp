#pragma once
// The product check's shared text case ("WEXA_TEXT_SCENE_TEST"): with the teacher's and the
// student's rooms of one class, seven text edits on the teacher's board reach the student's
// field for field, then a text the class refuses stays local, makes leaving ask and goes when
// discarded, never reaching the student.
#include "desktop/check_support/waits.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/product/check/student_room_check.hpp"
#include "desktop/product/product_root.hpp"

namespace product::check {

// Whether the run is the text case.
bool text_scene_selected();

gui::Task<void> run_text_scene_checks(gui::App& app, gui::AnyWindowHandle window,
                                      gui::Entity<ProductRoot> root, check_support::Waits& waits,
                                      const RoomPair& pair);

}  // namespace product::check
