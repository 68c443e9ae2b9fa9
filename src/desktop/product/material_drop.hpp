#pragma once
// Where a lesson material dropped on the classroom's board lands, in board units.
#include <optional>

#include "desktop/gui/gui.hpp"

namespace product {

// (pointer − board origin − pan) ÷ zoom; nothing for a zoom that is not a finite number above
// zero, or a point that would not be finite.
std::optional<gui::Point> material_drop_point(gui::Point pointer, gui::Point board_origin,
                                              gui::Point pan, float zoom);

}  // namespace product
