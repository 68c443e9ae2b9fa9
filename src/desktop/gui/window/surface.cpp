/*
 * Feeds a window from Qt and shows its result. Each handler converts positions, buttons, keys and
 * modifiers into one of our input events and passes it to dispatch, which enters the window
 * through App::update_window, so input reaches the window as an update of the app. Files dragged
 * in from outside become an active drag plus ordinary mouse moves and a release. Painting does no
 * drawing of its own: it copies the window's last finished image, while a resize just asks for a
 * new frame.
 */
#include "desktop/gui/window/surface.hpp"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "desktop/gui/window/window.hpp"

namespace gui::inline window {
namespace {

// Other buttons give nullopt, and the press and release handlers then drop the event instead of
// reporting a wrong button.
std::optional<MouseButton> button_from(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton:
      return MouseButton::Left;
    case Qt::RightButton:
      return MouseButton::Right;
    case Qt::MiddleButton:
      return MouseButton::Middle;
    case Qt::BackButton:
      return MouseButton::Back;
    case Qt::ForwardButton:
      return MouseButton::Forward;
    default:
      return std::nullopt;
  }
}

Point point_from(const QPointF& p) {
  return {static_cast<float>(p.x()), static_cast<float>(p.y())};
}

}  // namespace

Surface::Surface(App& app, Window& window) : app_(app), window_(window) {
  // Without tracking, Qt sends moves only while a button is held, and hover would not follow the
  // pointer.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  // Qt then does not clear the background first, so paintEvent has to cover the whole area itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_InputMethodEnabled, false);  // the text layer turns it on
  setAcceptDrops(true);
}

namespace {
std::vector<std::string> local_paths(const QMimeData* data) {
  std::vector<std::string> paths;
  if (!data || !data->hasUrls()) return paths;
  // Links that are not local files are skipped, so a drag of web links alone gives an empty list
  // and is refused on entry.
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
  return paths;
}
}  // namespace

void Surface::dragEnterEvent(QDragEnterEvent* e) {
  auto paths = local_paths(e->mimeData());
  if (paths.empty()) return e->ignore();
  e->acceptProposedAction();
  const Point p = point_from(e->position());
  (void)app_.update_window(window_.handle(), [&](Window& w, App&) {
    // The drag must be active before the move below is dispatched. dragMoveEvent and dropEvent
    // also rely on it and refuse when it is missing.
    w.start_drag(ActiveDrag::of(ExternalPaths{std::move(paths)}));
  });
  // The left button is reported as held, so an outside drag looks like one begun inside the
  // window.
  dispatch(MouseMoveEvent{p, MouseButton::Left, modifiers_from(e->modifiers())});
}

void Surface::dragMoveEvent(QDragMoveEvent* e) {
  if (!window_.active_drag()) return e->ignore();
  e->acceptProposedAction();
  dispatch(
      MouseMoveEvent{point_from(e->position()), MouseButton::Left, modifiers_from(e->modifiers())});
}

void Surface::dragLeaveEvent(QDragLeaveEvent*) {
  (void)app_.update_window(window_.handle(), [](Window& w, App&) { w.cancel_drag(); });
}

void Surface::dropEvent(QDropEvent* e) {
  if (!window_.active_drag()) return e->ignore();
  e->acceptProposedAction();
  const Point p = point_from(e->position());
  // The move goes first, so the window has the drop point before the release arrives.
  dispatch(MouseMoveEvent{p, MouseButton::Left, modifiers_from(e->modifiers())});
  dispatch(MouseUpEvent{p, MouseButton::Left, modifiers_from(e->modifiers()), 1});
}

Modifiers Surface::modifiers_from(Qt::KeyboardModifiers m) {
  Modifiers r;
  // Ctrl sets two flags: Ctrl+C arrives with both control and platform true.
  r.control = m & Qt::ControlModifier;
  r.alt = m & Qt::AltModifier;
  r.shift = m & Qt::ShiftModifier;
  r.platform = r.control;  // the platform modifier is Ctrl on Linux
  r.function = m & Qt::MetaModifier;
  return r;
}

// Names come from the key code where possible, because with Ctrl held the text is often a control
// character: Ctrl+A still gives "a".
std::string Surface::key_name(int key, const QString& text) {
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return "enter";
    case Qt::Key_Space:
      return "space";
    case Qt::Key_Escape:
      return "escape";
    case Qt::Key_Tab:
    // Qt reports shift-tab as a key of its own. Both share one name, and the shift modifier tells
    // them apart.
    case Qt::Key_Backtab:
      return "tab";
    case Qt::Key_Backspace:
      return "backspace";
    case Qt::Key_Delete:
      return "delete";
    case Qt::Key_Left:
      return "left";
    case Qt::Key_Right:
      return "right";
    case Qt::Key_Up:
      return "up";
    case Qt::Key_Down:
      return "down";
    case Qt::Key_Home:
      return "home";
    case Qt::Key_End:
      return "end";
    case Qt::Key_PageUp:
      return "pageup";
    case Qt::Key_PageDown:
      return "pagedown";
    default:
      break;
  }
  // The codes are consecutive: Key_F5 is Key_F1 + 4, which gives "f5".
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
    return std::string("f").append(std::to_string(key - Qt::Key_F1 + 1));
  if (key >= Qt::Key_A && key <= Qt::Key_Z)
    return std::string(1, static_cast<char>('a' + key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9)
    return std::string(1, static_cast<char>('0' + key - Qt::Key_0));
  // Punctuation and other letters are named by what they type. A key without text gives an empty
  // name.
  return text.toLower().toStdString();
}

// The result is dropped: an event that comes while the window cannot be entered is lost, not
// queued.
void Surface::dispatch(const InputEvent& event) {
  (void)app_.update_window(window_.handle(),
                           [&](Window& w, App& app) { w.dispatch_input(event, app); });
}

void Surface::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QImage& img = window_.frame_image();
  // Until the next frame after a resize, the old one may not cover the whole widget.
  const QSizeF shown = img.isNull() ? QSizeF() : img.deviceIndependentSize();
  // A null image gives a size of -1 by -1, so the widget is filled white before the first frame
  // too.
  if (shown.width() < width() || shown.height() < height()) p.fillRect(rect(), Qt::white);
  if (!img.isNull()) p.drawImage(QPointF(0, 0), img);
}

void Surface::resizeEvent(QResizeEvent*) {
  // The frame is posted, not drawn here, so several resizes before it runs share one frame.
  window_.refresh();
}

void Surface::closeEvent(QCloseEvent* event) {
  // During the window's own update the close is refused: the handle cannot be reached.
  auto allowed = app_.update_window(window_.handle(),
                                    [](Window& w, App& app) { return w.ask_should_close(app); });
  // Two cases keep the window open: the update could not run, or a hook said no.
  if (!allowed || !*allowed) {
    event->ignore();
    return;
  }
  event->ignore();  // the app destroys the widget itself
  app_.close_window(window_.handle());
}

void Surface::mousePressEvent(QMouseEvent* e) {
  auto b = button_from(e->button());
  if (!b) return;
  dispatch(MouseDownEvent{point_from(e->position()), *b, modifiers_from(e->modifiers()), 1});
}

// Qt sends this in place of the second press. Passing it on as a press keeps presses and releases
// paired.
void Surface::mouseDoubleClickEvent(QMouseEvent* e) {
  mousePressEvent(e);
}

void Surface::mouseReleaseEvent(QMouseEvent* e) {
  auto b = button_from(e->button());
  if (!b) return;
  dispatch(MouseUpEvent{point_from(e->position()), *b, modifiers_from(e->modifiers()), 1});
}

void Surface::mouseMoveEvent(QMouseEvent* e) {
  // With several buttons held one is reported: left before right before middle.
  std::optional<MouseButton> pressed;
  if (e->buttons() & Qt::LeftButton)
    pressed = MouseButton::Left;
  else if (e->buttons() & Qt::RightButton)
    pressed = MouseButton::Right;
  else if (e->buttons() & Qt::MiddleButton)
    pressed = MouseButton::Middle;
  dispatch(MouseMoveEvent{point_from(e->position()), pressed, modifiers_from(e->modifiers())});
}

void Surface::leaveEvent(QEvent*) {
  // A leave event has no position, so the last known one is sent.
  dispatch(MouseExitEvent{window_.mouse_position()});
}

void Surface::wheelEvent(QWheelEvent* e) {
  ScrollWheelEvent ev;
  ev.position = point_from(e->position());
  ev.modifiers = modifiers_from(e->modifiers());
  // Devices that report exact pixels are followed as they are; others go by notches.
  if (!e->pixelDelta().isNull()) {
    ev.delta = {static_cast<float>(e->pixelDelta().x()), static_cast<float>(e->pixelDelta().y())};
  } else {
    // angleDelta is in eighths of a degree; 120 is one notch of three lines.
    const QPoint a = e->angleDelta();
    ev.lines = true;
    // A half notch of 60 gives 60 / 120 * 3 = 1.5 lines, already multiplied into pixels here
    // although lines is set.
    ev.delta = {a.x() / 120.f * 3 * kWheelLinePixels, a.y() / 120.f * 3 * kWheelLinePixels};
  }
  dispatch(ev);
}

void Surface::keyPressEvent(QKeyEvent* e) {
  // Name and text differ on purpose: Shift+A has the name "a", the shift modifier and the text
  // "A".
  dispatch(KeyDownEvent{{key_name(e->key(), e->text()), modifiers_from(e->modifiers())},
                        e->isAutoRepeat(),
                        e->text().toStdString()});
}

void Surface::keyReleaseEvent(QKeyEvent* e) {
  dispatch(KeyUpEvent{{key_name(e->key(), e->text()), modifiers_from(e->modifiers())}});
}

}  // namespace gui::inline window
