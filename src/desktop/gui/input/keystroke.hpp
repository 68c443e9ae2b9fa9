#pragma once
// Keystrokes as text: "ctrl-shift-z", "shift-left", "ctrl-cmd-space", "tab". Modifier names:
// "ctrl", "alt", "shift", "cmd" (also "platform", "super", "win": the platform modifier, Ctrl on
// Linux) and "fn"; the last part is the key.
#include <expected>
#include <string>
#include <string_view>

#include "desktop/gui/input/input.hpp"

namespace gui::inline input {

std::expected<Keystroke, std::string> parse_keystroke(std::string_view text);
std::string to_string(const Keystroke& k);
// Does a pressed keystroke match a bound one? On Linux the platform modifier is Ctrl, so "ctrl"
// and "cmd" are one modifier when compared.
bool keystroke_matches(const Keystroke& bound, const Keystroke& pressed);

}  // namespace gui::inline input
