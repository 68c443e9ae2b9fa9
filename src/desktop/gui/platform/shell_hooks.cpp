/*
 * Delivers events from the desktop shell to hooks registered by the app. URL and reopen hooks sit
 * in a global of the App, while each tray icon keeps its own single hook. Every delivery copies
 * the hooks first and then calls them between begin_update and end_update, so a hook may change
 * the registrations while it runs.
 */
#include "desktop/gui/platform/shell_hooks.hpp"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <utility>

#include "core/base/on_exit.hpp"

namespace gui::inline platform {
namespace {
struct ShellHooks {
  std::vector<UrlsHook> urls;
  std::vector<ReopenHook> reopen;
  std::vector<std::string> early_urls;  // arrived before any hook
};
ShellHooks& hooks(App& app) {
  if (!app.has_global<ShellHooks>()) app.set_global(ShellHooks{});
  return app.global<ShellHooks>();
}
}  // namespace

void on_open_urls(App& app, UrlsHook hook) {
  ShellHooks& h = hooks(app);
  h.urls.push_back(std::move(hook));
  // Only the first hook can find waiting URLs, since open_urls stores them only while there are no
  // hooks. The exchange empties the store before delivery, so nothing is delivered twice.
  if (h.urls.size() == 1 && !h.early_urls.empty()) open_urls(app, std::exchange(h.early_urls, {}));
}

void open_urls(App& app, std::vector<std::string> urls) {
  if (urls.empty()) return;
  ShellHooks& h = hooks(app);
  if (h.urls.empty()) {
    h.early_urls.insert(h.early_urls.end(), urls.begin(), urls.end());
    return;
  }
  // Adding to h.urls during the loop could reallocate the vector under it; a hook added now sees
  // only later URLs.
  auto list = h.urls;  // a hook may add hooks
  app.begin_update();
  base::OnExit end{[&] { app.end_update(); }};
  for (auto& f : list) f(urls, app);
}

void on_reopen(App& app, ReopenHook hook) {
  hooks(app).reopen.push_back(std::move(hook));
}

void reopen(App& app) {
  // Copied for the same reason as in open_urls: a hook may register another one.
  auto list = hooks(app).reopen;
  app.begin_update();
  base::OnExit end{[&] { app.end_update(); }};
  for (auto& f : list) f(app);
}

TrayIcon::TrayIcon(App& app) : app_(app), icon_(std::make_unique<QSystemTrayIcon>()) {
  QObject::connect(
      icon_.get(), &QSystemTrayIcon::activated, icon_.get(),
      [this](QSystemTrayIcon::ActivationReason reason) {
        // Other reasons, such as a middle click or a request for the context menu, do not run the
        // hook.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
          activate();
      });
}

TrayIcon::~TrayIcon() = default;

bool TrayIcon::available() {
  return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::set_icon(const Image& image) {
  // A null image leaves the current icon in place.
  if (image) icon_->setIcon(QIcon(QPixmap::fromImage(image->image())));
}

void TrayIcon::set_tooltip(const std::string& text) {
  icon_->setToolTip(QString::fromStdString(text));
}

void TrayIcon::set_menu(const Menu& menu) {
  menu_ = menu;
  auto q = std::make_unique<QMenu>(QString::fromStdString(menu.name));
  App* a = &app_;
  for (const MenuItem& item : menu.items) {
    if (item.is_separator()) {
      q->addSeparator();
      continue;
    }
    QAction* qa = q->addAction(QString::fromStdString(item.name));
    std::shared_ptr<const Action> action = item.action;
    QObject::connect(qa, &QAction::triggered, qa, [a, action] { a->dispatch_action(*action); });
  }
  // The tray icon does not own its context menu. It is pointed at the new menu before the
  // assignment to qmenu_ destroys the old one, so it never refers to a deleted menu.
  icon_->setContextMenu(q.get());
  qmenu_ = std::move(q);
}

void TrayIcon::show() {
  if (available()) icon_->show();
}

void TrayIcon::hide() {
  icon_->hide();
}

bool TrayIcon::is_visible() const {
  return icon_->isVisible();
}

void TrayIcon::activate() {
  if (!activated_) return;
  // The copy keeps the running function alive even if it calls on_activated and replaces itself.
  auto hook = activated_;
  app_.begin_update();
  base::OnExit end{[&] { app_.end_update(); }};
  hook(app_);
}

}  // namespace gui::inline platform
