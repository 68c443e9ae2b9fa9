#pragma once
// The board's end-to-end text check in a real window: it writes a text with typing and an input
// method composition, restyles, undoes and redoes, deletes and restores it, drags it with the
// Select tool, by its bands and toolbar through the board's handlers and through real pointer
// input, and writes a second text on page 20. Success prints one "TEXT_UI_OK …" line on
// standard output and quits; the first failed check ends the process with its message.
#include <functional>
#include <string>
#include <string_view>

#include "desktop/gui/gui.hpp"
#include "desktop/scene/board.hpp"

namespace scene::text {

inline constexpr const char* kTextUiOk =
    "TEXT_UI_OK keyboard=true ime_composition=true multiline=true edit_same_id=true "
    "undo_redo=true page20=true fonts=true move_band=true move_toolbar=true "
    "button_on_release=true select_drag=true";

// What the check needs of the program that runs it, which sits above the board: how to end the
// process with a line and a code, and the watchdog that bounds the run.
struct CheckHost {
  using Ending = std::function<void(std::string_view line, int code)>;
  Ending end;
  std::function<void(gui::App& app)> start_watchdog;
};

// Runs the sixteen steps on the board in the window, 140 ms apart.
void run_text_ui_check(gui::App& app, gui::AnyWindowHandle window, gui::Entity<Board> board,
                       CheckHost::Ending end);

// The text check's window content: a board with the check started on it.
gui::AnyView start_board_check(gui::Window& window, gui::App& app, CheckHost host);

}  // namespace scene::text
