#pragma once
// The live-class check's poll after each scenario phase: the product window shows the teacher's
// room and then the student's, each drawn once, and the two sides are read and compared. The
// window ends showing the student's room.
#include <expected>
#include <string>

#include "desktop/gui/gui.hpp"
#include "desktop/product/check/phase_sides.hpp"
#include "desktop/product/class_view.hpp"
#include "desktop/product/product_root.hpp"
#include "desktop/scene/board.hpp"

namespace product::check {

// What a board shows: its players, pages, PDF views and pages, pictures, ink, drawn frames and
// content rectangle.
void read_board(const scene::Board& board, phase::Side& side);
// What a room's boards show now; a room showing an error ends the check ("room UI: {}").
phase::Side record_side(ClassView& room, ClassView::Cx& cx);

// Both rooms drawn, then what still keeps their boards apart after `phase` (empty once they
// agree).
std::expected<std::string, std::string> cloud_scene_phase_difference(
    gui::App& app, gui::AnyWindowHandle window, const gui::Entity<ProductRoot>& root,
    const gui::Entity<ClassView>& teacher, const gui::Entity<ClassView>& student,
    const phase::Phase& phase);

}  // namespace product::check
