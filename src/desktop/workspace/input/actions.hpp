#pragma once
// The text input's keyboard commands: unit actions bound in the key context "TextInput" and
// named "text_input::…" in bindings.
#include "desktop/gui/app/app.hpp"
#include "desktop/gui/input/action.hpp"

namespace workspace::input {

GUI_UNIT_ACTION(text_input, UndoText)
GUI_UNIT_ACTION(text_input, RedoText)
GUI_UNIT_ACTION(text_input, Backspace)
GUI_UNIT_ACTION(text_input, Delete)
GUI_UNIT_ACTION(text_input, Left)
GUI_UNIT_ACTION(text_input, Right)
GUI_UNIT_ACTION(text_input, SelectLeft)
GUI_UNIT_ACTION(text_input, SelectRight)
GUI_UNIT_ACTION(text_input, SelectAll)
GUI_UNIT_ACTION(text_input, Paste)
GUI_UNIT_ACTION(text_input, Copy)
GUI_UNIT_ACTION(text_input, Cut)
GUI_UNIT_ACTION(text_input, Home)
GUI_UNIT_ACTION(text_input, End)
GUI_UNIT_ACTION(text_input, ShowCharacterPalette)

inline constexpr const char* kKeyContext = "TextInput";

// Adds the 15 bindings, in one call, before any window opens.
void bind_keys(gui::App& app);

}  // namespace workspace::input
