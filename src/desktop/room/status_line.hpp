#pragma once
// A line of the live room's dark side panel: an icon, a title with a one-line detail, and a
// state dot with its text.
#include <cstdint>
#include <string>
#include <string_view>

#include "desktop/gui/gui.hpp"

namespace room {

// 0: a problem, 1: working, 2: nothing to report.
enum class LineState : std::uint8_t { Problem = 0, Good = 1, None = 2 };

gui::Div status_line(std::string_view icon_name, std::string title, std::string detail,
                     LineState state, std::string state_text);

}  // namespace room
