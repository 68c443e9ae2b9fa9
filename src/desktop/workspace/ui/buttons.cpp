/*
 * Words a switch's hover hint as the action a click would take, not as the current state.
 */
#include "desktop/workspace/ui/buttons.hpp"

namespace workspace::ui {

std::string switch_hint_text(std::string_view label, bool on) {
  constexpr std::string_view kAllow = "允许", kForbid = "禁止";
  // "允许书写" while on becomes "禁止书写"; uncut it would read "禁止允许书写".
  const std::string_view rest = label.starts_with(kAllow) ? label.substr(kAllow.size()) : label;
  std::string out(on ? kForbid : kAllow);
  out += rest;
  return out;
}

ControlHint permission_toggle_hint(bool allowed, std::string_view label) {
  return ControlHint(switch_hint_text(label, allowed));
}

}  // namespace workspace::ui
