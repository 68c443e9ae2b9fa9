#pragma once
// What the desktop shell hands the app from outside its windows: URLs it was asked to open (a
// link clicked in a browser, a second start with an argument), a request to reopen (the launcher
// clicked while no window shows), and the tray icon with its menu.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/gui/app/app.hpp"
#include "desktop/gui/platform/menus.hpp"
#include "desktop/gui/window/image.hpp"

class QSystemTrayIcon;
class QMenu;

namespace gui::inline platform {

using UrlsHook = std::function<void(const std::vector<std::string>& urls, App&)>;
using ReopenHook = std::function<void(App&)>;

// Hooks live as long as the app; each delivery runs inside one update of the app, so effects of
// the hooks flush after it. URLs that arrive before any hook is set are kept for the first.
void on_open_urls(App& app, UrlsHook hook);
void open_urls(App& app, std::vector<std::string> urls);
void on_reopen(App& app, ReopenHook hook);
void reopen(App& app);

// The tray icon. Desktops without a tray (and the headless platform) report unavailable; the
// icon then does nothing and the app stays reachable through its windows.
class TrayIcon {
 public:
  explicit TrayIcon(App& app);
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  static bool available();
  void set_icon(const Image& image);
  void set_tooltip(const std::string& text);
  // Items dispatch their actions like the application menu's.
  void set_menu(const Menu& menu);
  const Menu& menu() const { return menu_; }
  QMenu* native_menu() const { return qmenu_.get(); }
  // A click on the icon (not the menu).
  void on_activated(std::function<void(App&)> hook) { activated_ = std::move(hook); }
  void show();
  void hide();
  bool is_visible() const;
  // Runs the activation hook as a click would (tests, and desktops that report clicks late).
  void activate();

 private:
  App& app_;
  std::unique_ptr<QSystemTrayIcon> icon_;
  std::unique_ptr<QMenu> qmenu_;
  Menu menu_;
  std::function<void(App&)> activated_;
};

}  // namespace gui::inline platform
