#pragma once
// The materials library's action row: two controls held at the row's right end.
#include "desktop/gui/gui.hpp"

namespace product::library {

gui::Div actions_row(gui::AnyElement first, gui::AnyElement second);

}  // namespace product::library
