#pragma once
// The application menu: named menus of items that dispatch actions (to the focused element of
// the active window, else the app's handlers), and separators. Linux desktops show no global
// menu bar; the built QMenus serve where a menu is shown (the tray's, a window's).
#include <memory>
#include <string>
#include <vector>

#include "desktop/gui/app/app.hpp"
#include "desktop/gui/input/action.hpp"

class QMenu;

namespace gui::inline platform {

struct MenuItem {
  std::string name;  // empty for a separator
  std::shared_ptr<const Action> action;
  static MenuItem action_item(std::string name, const Action& action) {
    return {std::move(name), action.clone()};
  }
  static MenuItem separator() { return {}; }
  bool is_separator() const { return !action; }
};

struct Menu {
  std::string name;
  std::vector<MenuItem> items;
};

void set_menus(App& app, std::vector<Menu> menus);
const std::vector<Menu>& menus(App& app);
// The Qt menus built for them, in the same order.
std::vector<QMenu*> native_menus(App& app);

}  // namespace gui::inline platform
