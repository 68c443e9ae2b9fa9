// The tray icon (QSystemTrayIcon) with its menu, the pending tray command, and the window
// operations on native window ids. Everything but the command slot runs on the UI thread.
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QMetaObject>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QWidget>
#include <atomic>
#include <memory>

#include "desktop/native/wexa.h"

namespace {

// Holds one command, not a queue: 0 is none, 1 open, 2 quit. It is atomic so that it can be set on
// one thread and taken on another.
std::atomic<int> tray_command{0};

struct Tray {
  std::unique_ptr<QSystemTrayIcon> icon;
  std::unique_ptr<QMenu> menu;
  // True when at least one of the caller's PNGs decoded, false when the icon came from the theme.
  bool own_icon = false;
};
Tray& tray() {
  static Tray* t = new Tray;  // lives until the process ends, like the shell's icon
  return *t;
}

// QWidget::find knows only widgets of this process, so a zero or foreign id gives null and the
// window calls below return 0.
QWidget* widget_of(std::intptr_t window) {
  return window ? QWidget::find(static_cast<WId>(window)) : nullptr;
}

}  // namespace

extern "C" {

int wexa_tray_create(const unsigned char* small_png, std::uint32_t small_len,
                     const unsigned char* large_png, std::uint32_t large_len) {
  Tray& t = tray();
  // A second call keeps the existing icon and ignores the new pictures.
  if (t.icon) return 1;
  // Nothing has been stored yet, so a later call can try again once a tray is there.
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return 0;
  QIcon icon;
  for (auto [data, len] : {std::pair{small_png, small_len}, std::pair{large_png, large_len}}) {
    QImage image;
    // A picture that is null or does not decode is skipped and the other one still counts. With
    // both, Qt picks by the size it needs.
    if (data && image.loadFromData(data, static_cast<int>(len), "PNG"))
      icon.addPixmap(QPixmap::fromImage(image));
  }
  t.own_icon = !icon.isNull();
  if (icon.isNull()) icon = QIcon::fromTheme("application-x-executable");
  t.icon = std::make_unique<QSystemTrayIcon>(icon);
  t.icon->setToolTip("PeluClass");
  t.menu = std::make_unique<QMenu>();
  QObject::connect(t.menu->addAction(QString::fromUtf8("打开 PeluClass")), &QAction::triggered,
                   [] { wexa_tray_set_request(1); });
  t.menu->addSeparator();
  QObject::connect(t.menu->addAction(QString::fromUtf8("退出 PeluClass")), &QAction::triggered,
                   [] { wexa_tray_set_request(2); });
  // setContextMenu does not take ownership, which is why Tray keeps the menu alive.
  t.icon->setContextMenu(t.menu.get());
  QObject::connect(
      t.icon.get(), &QSystemTrayIcon::activated, [](QSystemTrayIcon::ActivationReason reason) {
        // A double click may also report a single one first; both store 1, so the repeat does no
        // harm.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
          wexa_tray_set_request(1);
      });
  t.icon->show();
  return 1;
}

void wexa_tray_remove() {
  // Only hides: the icon object and its menu stay in Tray.
  if (tray().icon) tray().icon->hide();
}

void wexa_tray_notify(const char* text) {
  Tray& t = tray();
  if (!t.icon || !text) return;
  t.icon->showMessage("PeluClass", QString::fromUtf8(text), QSystemTrayIcon::Information);
}

int wexa_tray_icon_size(std::uint32_t* width) {
  // Cleared first, so the caller reads 0 when there is no icon or no listed size. The width may be
  // set even when the result is 0, as for a theme icon.
  if (width) *width = 0;
  Tray& t = tray();
  if (!t.icon) return 0;
  const QList<QSize> sizes = t.icon->icon().availableSizes();
  if (width && !sizes.isEmpty()) *width = static_cast<std::uint32_t>(sizes.front().width());
  return t.own_icon ? 1 : 0;
}

void wexa_tray_set_request(int command) {
  // The newest command replaces one not yet taken: 1 and then 2 before a poll yields only 2.
  tray_command.exchange(command);
}

int wexa_tray_take_request() {
  // Reads and clears in one step, so a command is delivered once and one set meanwhile is not
  // lost.
  return tray_command.exchange(0);
}

int wexa_show_window(std::intptr_t window) {
  QWidget* w = widget_of(window);
  if (!w) return 0;
  // show() alone would leave a minimised window minimised.
  if (w->isMinimized()) w->showNormal();
  w->show();
  w->raise();
  w->activateWindow();
  return 1;
}

int wexa_window_hide(std::intptr_t window) {
  QWidget* w = widget_of(window);
  if (!w) return 0;
  w->hide();
  return 1;
}

int wexa_window_close(std::intptr_t window) {
  QWidget* w = widget_of(window);
  if (!w) return 0;
  // Queued, so the close handlers run from the event loop after this call has returned. 1 means
  // the close was queued, not that the window closed; a handler can still refuse it.
  return QMetaObject::invokeMethod(w, "close", Qt::QueuedConnection) ? 1 : 0;
}

int wexa_window_is_visible(std::intptr_t window) {
  QWidget* w = widget_of(window);
  return w && w->isVisible() ? 1 : 0;
}

}  // extern "C"
