#pragma once
// The board's text cases: a keystroke into a long board text until its frame is painted, and
// opening the editor on a text; each against Qt's own text document doing the same.
#include "desktop/gui/gui.hpp"

namespace board_text_bench {

// Runs both cases on a board in a window of its own and prints their lines and GOAL lines.
void run(gui::App& app);

}  // namespace board_text_bench
