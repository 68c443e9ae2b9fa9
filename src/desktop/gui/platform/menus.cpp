/*
 * Keeps the app's menus in a global of the App, both as the description given and as QMenus built
 * from it. Setting a new list replaces both, and a triggered item dispatches its action through
 * the App.
 */
#include "desktop/gui/platform/menus.hpp"

#include <QAction>
#include <QMenu>

namespace gui::inline platform {
namespace {
struct ApplicationMenus {
  std::vector<Menu> menus;
  std::vector<std::shared_ptr<QMenu>> native;
};
ApplicationMenus& state(App& app) {
  if (!app.has_global<ApplicationMenus>()) app.set_global(ApplicationMenus{});
  return app.global<ApplicationMenus>();
}
}  // namespace

void set_menus(App& app, std::vector<Menu> list) {
  ApplicationMenus& s = state(app);
  // Destroys the earlier QMenus, so pointers obtained from native_menus do not outlive this call.
  s.native.clear();
  App* a = &app;
  for (const Menu& m : list) {
    auto menu = std::make_shared<QMenu>(QString::fromStdString(m.name));
    for (const MenuItem& item : m.items) {
      if (item.is_separator()) {
        menu->addSeparator();
        continue;
      }
      QAction* qa = menu->addAction(QString::fromStdString(item.name));
      // The handler shares ownership of the action, so it does not depend on the menu description
      // staying alive.
      std::shared_ptr<const Action> action = item.action;
      QObject::connect(qa, &QAction::triggered, qa, [a, action] { a->dispatch_action(*action); });
    }
    s.native.push_back(std::move(menu));
  }
  s.menus = std::move(list);
}

const std::vector<Menu>& menus(App& app) {
  return state(app).menus;
}

std::vector<QMenu*> native_menus(App& app) {
  std::vector<QMenu*> out;
  for (auto& m : state(app).native) out.push_back(m.get());
  return out;
}

}  // namespace gui::inline platform
