/*
 * Turns key text into a Keystroke and back, and compares two keystrokes. Parsing peels modifiers
 * off at the dashes until one part is left, which becomes the key; an unknown modifier or an empty
 * text gives an error string instead.
 */
#include "desktop/gui/input/keystroke.hpp"

namespace gui::inline input {

std::expected<Keystroke, std::string> parse_keystroke(std::string_view text) {
  Keystroke k;
  std::size_t at = 0;
  for (;;) {
    const std::size_t dash = text.find('-', at);
    // A trailing "-" is the minus key itself ("ctrl--").
    if (dash == std::string_view::npos || dash + 1 == text.size() || dash == at) {
      k.key = std::string(text.substr(at));
      break;
    }
    const std::string_view part = text.substr(at, dash - at);
    if (part == "ctrl" || part == "control")
      k.modifiers.control = true;
    else if (part == "alt")
      k.modifiers.alt = true;
    else if (part == "shift")
      k.modifiers.shift = true;
    else if (part == "cmd" || part == "platform" || part == "super" || part == "win")
      k.modifiers.platform = true;
    else if (part == "fn")
      k.modifiers.function = true;
    else
      return std::unexpected("unknown modifier \"" + std::string(part) + "\" in \"" +
                             std::string(text) + "\"");
    at = dash + 1;
  }
  if (k.key.empty()) return std::unexpected("no key in \"" + std::string(text) + "\"");
  return k;
}

std::string to_string(const Keystroke& k) {
  std::string s;
  if (k.modifiers.control) s += "ctrl-";
  if (k.modifiers.alt) s += "alt-";
  if (k.modifiers.shift) s += "shift-";
  // The platform modifier is dropped next to control: "ctrl-cmd-space" parses to both and prints
  // as "ctrl-space", which still matches the same presses.
  if (k.modifiers.platform && !k.modifiers.control) s += "cmd-";
  if (k.modifiers.function) s += "fn-";
  return s + k.key;
}

bool keystroke_matches(const Keystroke& bound, const Keystroke& pressed) {
  const Modifiers& a = bound.modifiers;
  const Modifiers& b = pressed.modifiers;
  // Control and platform are folded with ||, so holding both equals holding either. The other
  // three must agree exactly: an extra shift is no match.
  return bound.key == pressed.key && (a.control || a.platform) == (b.control || b.platform) &&
         a.alt == b.alt && a.shift == b.shift && a.function == b.function;
}

}  // namespace gui::inline input
