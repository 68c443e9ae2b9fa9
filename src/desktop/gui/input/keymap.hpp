#pragma once
// Key bindings: a keystroke, the action it dispatches and the key context it applies in ("" for
// anywhere). A binding whose context sits deeper on the focused element's path wins; among equals
// the later binding wins.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "desktop/gui/input/action.hpp"
#include "desktop/gui/input/input.hpp"

namespace gui::inline input {

struct KeyBinding {
  // Throws std::invalid_argument for a keystroke text that does not parse.
  KeyBinding(std::string_view keystroke, const Action& action, std::string_view context = {});
  Keystroke keystroke;
  std::shared_ptr<const Action> action;
  std::string context;
};

class Keymap {
 public:
  void add(std::vector<KeyBinding> bindings);
  const std::vector<KeyBinding>& bindings() const { return bindings_; }
  // Bindings matching the keystroke, best first, given the key contexts from the focused element
  // outward (one entry per element, "" where it sets none).
  std::vector<const KeyBinding*> bindings_for(const Keystroke& pressed,
                                              std::span<const std::string> contexts) const;

 private:
  std::vector<KeyBinding> bindings_;
};

}  // namespace gui::inline input
