#pragma once
// The students page's count cards: an icon with a caption, then a large count with its unit.
#include <string>
#include <string_view>

#include "desktop/gui/gui.hpp"

namespace product::students {

// A growing card whose first child is the 16 px muted icon and the 12 px caption; the caller
// adds the value line.
gui::Div stat_card(std::string_view icon_name, std::string caption);
// The count at 28 px semibold beside its unit at 13 px, on one baseline.
gui::Div stat_value(std::string count, std::string unit);

}  // namespace product::students
