#include "desktop/native/recorder/frame_tap.hpp"

#include <QMetaObject>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <map>
#include <mutex>

#include "desktop/gui/window/window.hpp"

namespace native::recorder::frame_tap {
namespace {

struct Entry {
  QImage image;  // shares the renderer's pixels until its next frame paints over them
  std::uint64_t serial = 0;
  int watchers = 0;
  bool alive = false;
  QPointer<QWidget> widget;  // a framework window's surface
};

// Made once and never destroyed: windows may still close while statics are destroyed.
struct Tap {
  std::mutex lock;
  std::uint64_t next_serial = 0;
  std::map<std::intptr_t, Entry> windows;
};
Tap& tap() {
  static auto* t = new Tap;
  return *t;
}
std::mutex& lock = tap().lock;
std::uint64_t& next_serial = tap().next_serial;
std::map<std::intptr_t, Entry>& windows = tap().windows;

// A window that stays idle would never hand over a frame: its surface is grabbed once, on the
// UI thread, when a recording begins to watch it.
void grab_once(QPointer<QWidget> widget, std::intptr_t window) {
  if (!widget) return;
  QMetaObject::invokeMethod(
      widget.data(),
      [widget, window] {
        if (!widget) return;
        QImage image = widget->grab().toImage();
        if (image.format() != QImage::Format_ARGB32_Premultiplied &&
            image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
          image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        std::lock_guard hold(lock);
        auto it = windows.find(window);
        if (it == windows.end() || it->second.watchers == 0 || it->second.serial != 0) return;
        it->second.image = image;
        it->second.serial = ++next_serial;
      },
      Qt::QueuedConnection);
}

bool watched(std::intptr_t window) {
  std::lock_guard hold(lock);
  auto it = windows.find(window);
  return it != windows.end() && it->second.watchers > 0;
}

// Native views hosted in the window (a web page, a video surface) are not in our own frame:
// their current pictures are drawn over it where they sit.
QImage with_hosted_views(QWidget& surface, const QImage& frame) {
  QImage out;
  for (QObject* child : surface.children()) {
    auto* view = qobject_cast<QWidget*>(child);
    if (!view || !view->isVisible() || view->isWindow() || view->size().isEmpty()) continue;
    if (out.isNull()) out = frame.copy();
    QPainter painter(&out);
    if (!view->mask().isEmpty()) painter.setClipRegion(view->mask().translated(view->pos()));
    painter.drawPixmap(view->pos(), view->grab());
  }
  return out.isNull() ? frame : out;
}

}  // namespace

void install();
// Frames are followed from the program's start, so that a window is known before it records.
[[maybe_unused]] const bool installed_at_start = (install(), true);

void install() {
  static std::once_flag once;
  std::call_once(once, [] {
    gui::set_frame_observer([](gui::Window& window, const QImage* image) {
      QWidget* widget = window.native_widget();
      // A window without a system window yet has no id anyone could ask to record.
      const auto id = widget ? static_cast<std::intptr_t>(widget->internalWinId()) : 0;
      if (id == 0) return;
      if (image && watched(id)) {
        const QImage composed = with_hosted_views(*widget, *image);
        publish(id, &composed);
      } else {
        publish(id, image);
      }
      std::lock_guard hold(lock);
      if (auto it = windows.find(id); it != windows.end()) it->second.widget = widget;
    });
  });
}

void publish(std::intptr_t window, const QImage* image) {
  std::lock_guard hold(lock);
  if (!image) {
    auto it = windows.find(window);
    if (it == windows.end()) return;
    if (it->second.watchers == 0)
      windows.erase(it);
    else
      it->second.alive = false;  // the recording goes on with the last frame
    return;
  }
  Entry& e = windows[window];
  e.alive = true;
  if (e.watchers > 0 && !image->isNull()) {
    e.image = *image;
    e.serial = ++next_serial;
  }
}

bool exists(std::intptr_t window) {
  std::lock_guard hold(lock);
  auto it = windows.find(window);
  return it != windows.end() && it->second.alive;
}

void watch(std::intptr_t window, bool on) {
  std::lock_guard hold(lock);
  auto it = windows.find(window);
  if (it == windows.end()) return;
  it->second.watchers += on ? 1 : -1;
  if (on && it->second.watchers == 1) {
    it->second.serial = 0;
    grab_once(it->second.widget, window);
  }
  if (it->second.watchers <= 0) {
    it->second.watchers = 0;
    it->second.image = QImage();
    if (!it->second.alive) windows.erase(it);
  }
}

std::optional<Picture> newer(std::intptr_t window, std::uint64_t serial) {
  std::lock_guard hold(lock);
  auto it = windows.find(window);
  if (it == windows.end() || it->second.image.isNull() || it->second.serial <= serial)
    return std::nullopt;
  return Picture{it->second.image, it->second.serial};
}

}  // namespace native::recorder::frame_tap
