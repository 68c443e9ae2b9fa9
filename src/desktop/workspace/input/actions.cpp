/*
 * Ties keystrokes to the text input's unit actions and hands the whole table to the app in one
 * call. A keystroke produces an action value only; the editing itself is done by whoever handles
 * that action.
 */
#include "desktop/workspace/input/actions.hpp"

namespace workspace::input {

void bind_keys(gui::App& app) {
  using gui::KeyBinding;
  // Every entry carries kKeyContext, which keeps common keys such as backspace, home and ctrl-a
  // scoped to text inputs.
  app.bind_keys({
      KeyBinding("ctrl-z", UndoText{}, kKeyContext),
      KeyBinding("ctrl-shift-z", RedoText{}, kKeyContext),
      KeyBinding("backspace", Backspace{}, kKeyContext),
      KeyBinding("delete", Delete{}, kKeyContext),
      KeyBinding("left", Left{}, kKeyContext),
      KeyBinding("right", Right{}, kKeyContext),
      KeyBinding("shift-left", SelectLeft{}, kKeyContext),
      KeyBinding("shift-right", SelectRight{}, kKeyContext),
      KeyBinding("ctrl-a", SelectAll{}, kKeyContext),
      KeyBinding("ctrl-v", Paste{}, kKeyContext),
      KeyBinding("ctrl-c", Copy{}, kKeyContext),
      KeyBinding("ctrl-x", Cut{}, kKeyContext),
      KeyBinding("home", Home{}, kKeyContext),
      KeyBinding("end", End{}, kKeyContext),
      KeyBinding("ctrl-cmd-space", ShowCharacterPalette{}, kKeyContext),
  });
}

}  // namespace workspace::input
