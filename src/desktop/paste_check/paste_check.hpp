#pragma once
// The classroom smoke's paste stage, on the check window's classroom view: a text on the system
// clipboard pasted with Ctrl+V lands on the board at the pointer, with its line breaks made
// plain, the board keeping the keyboard and the tool in hand; the same key in an open text box
// fills the box and adds nothing. The user's clipboard and the paste pointer are given back on
// every way out, failures included. Also the room checks' test picture.
#include <cstdint>
#include <string>
#include <string_view>

#include "desktop/check_support/waits.hpp"
#include "desktop/classroom/classroom_view.hpp"
#include "desktop/gui/gui.hpp"

namespace paste_check {

inline constexpr std::string_view kPasteLine =
    "PASTE_UI_OK text=true text_box_keeps_paste=true tool_kept=true";
inline constexpr std::string_view kClipboardText = "粘贴的文字\r\n第二行";
inline constexpr std::string_view kBoardText = "粘贴的文字\n第二行";
inline constexpr std::string_view kTextBoxText = "插入";

// The first failed condition throws `check_support::CheckFailure` with its sentence. The stage
// sleeps nothing; `waits` times it for the bench.
gui::Task<void> run_classroom_paste(gui::App& app, gui::AnyWindowHandle window,
                                    gui::Entity<classroom::ClassroomView> view,
                                    check_support::Waits& waits);

// "ctrl-v" as if typed into the window: its bindings route it to the focused element.
void press_paste(gui::Window& window, gui::App& app);

// A checkerboard of 64-pixel squares, (36, 52, 73) where the square's column plus row is even
// and (230, 152, 123) elsewhere, as PNG bytes.
std::string test_png(std::uint32_t width, std::uint32_t height);

}  // namespace paste_check
