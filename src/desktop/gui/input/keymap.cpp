/*
 * Keeps bindings in the order they were added and answers a key press with those that fit it. A
 * lookup filters by keystroke, ranks what is left by how near the focused element its context
 * lies, and returns pointers into the stored list, so a result must be used before the next add,
 * which may move the bindings.
 */
#include "desktop/gui/input/keymap.hpp"

#include <algorithm>
#include <stdexcept>

#include "desktop/gui/input/keystroke.hpp"

namespace gui::inline input {

KeyBinding::KeyBinding(std::string_view keys, const Action& a, std::string_view ctx)
    : action(a.clone()), context(ctx) {
  auto k = parse_keystroke(keys);
  if (!k) throw std::invalid_argument(k.error());
  keystroke = std::move(*k);
}

void Keymap::add(std::vector<KeyBinding> bindings) {
  for (auto& b : bindings) bindings_.push_back(std::move(b));
}

std::vector<const KeyBinding*> Keymap::bindings_for(const Keystroke& pressed,
                                                    std::span<const std::string> contexts) const {
  struct Match {
    const KeyBinding* binding;
    int depth;  // how close to the focused element its context is; higher wins
    std::size_t order;
  };
  std::vector<Match> found;
  const int n = static_cast<int>(contexts.size());
  for (std::size_t i = 0; i < bindings_.size(); ++i) {
    const KeyBinding& b = bindings_[i];
    if (!keystroke_matches(b.keystroke, pressed)) continue;
    int depth = -1;
    if (b.context.empty()) {
      depth = 0;
    } else {
      for (int j = 0; j < n; ++j)
        if (contexts[static_cast<std::size_t>(j)] == b.context) {
          // With three contexts a match at j = 0 gets depth 3 and one at j = 2 gets 1, so even the
          // outermost context beats the 0 of a binding without one.
          depth = n - j;
          break;
        }
    }
    if (depth >= 0) found.push_back({&b, depth, i});
  }
  std::stable_sort(found.begin(), found.end(), [](const Match& a, const Match& b) {
    return a.depth != b.depth ? a.depth > b.depth : a.order > b.order;
  });
  std::vector<const KeyBinding*> out;
  for (const auto& m : found) out.push_back(m.binding);
  return out;
}

}  // namespace gui::inline input
