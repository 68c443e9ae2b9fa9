/*
 * Drives a window from a test by sending it synthetic Qt events and reading back what it drew.
 * Input goes through send, which delivers the event synchronously and then runs the app until it
 * is parked, so effects have settled when the call returns. The window is looked up again through
 * its handle for each operation, so one that has closed makes calls do nothing or return an empty
 * result. Drawing is explicit, and the queries that list or dump elements draw once first if no
 * frame followed the driver's arrival.
 */
#include "desktop/gui/testing/test_driver.hpp"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWheelEvent>
#include <QWidget>
#include <stdexcept>

#include "desktop/gui/input/keystroke.hpp"

namespace gui::inline testing {
namespace {

Qt::MouseButton qt_button(MouseButton b) {
  switch (b) {
    case MouseButton::Left:
      return Qt::LeftButton;
    case MouseButton::Right:
      return Qt::RightButton;
    case MouseButton::Middle:
      return Qt::MiddleButton;
    case MouseButton::Back:
      return Qt::BackButton;
    case MouseButton::Forward:
      return Qt::ForwardButton;
  }
  return Qt::LeftButton;
}

Qt::KeyboardModifiers qt_mods(Modifiers m) {
  Qt::KeyboardModifiers r;
  // Control and platform both become Qt's Control, so shortcuts written with either reach the
  // window as the same event.
  if (m.control || m.platform) r |= Qt::ControlModifier;
  if (m.alt) r |= Qt::AltModifier;
  if (m.shift) r |= Qt::ShiftModifier;
  if (m.function) r |= Qt::MetaModifier;
  return r;
}

// Gives the Qt key code and the text the key would type. For example, "c" gives Key_A + 2, which
// is Key_C, with text "c"; "enter" gives Key_Return with no text.
std::pair<int, QString> qt_key(const std::string& name) {
  static const std::pair<const char*, int> named[] = {
      {"enter", Qt::Key_Return},  {"space", Qt::Key_Space},         {"escape", Qt::Key_Escape},
      {"tab", Qt::Key_Tab},       {"backspace", Qt::Key_Backspace}, {"delete", Qt::Key_Delete},
      {"left", Qt::Key_Left},     {"right", Qt::Key_Right},         {"up", Qt::Key_Up},
      {"down", Qt::Key_Down},     {"home", Qt::Key_Home},           {"end", Qt::Key_End},
      {"pageup", Qt::Key_PageUp}, {"pagedown", Qt::Key_PageDown}};
  for (const auto& [n, k] : named)
    if (name == n) return {k, name == "space" ? QStringLiteral(" ") : QString()};
  if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z')
    return {Qt::Key_A + (name[0] - 'a'), QString::fromStdString(name)};
  if (name.size() == 1 && name[0] >= '0' && name[0] <= '9')
    return {Qt::Key_0 + (name[0] - '0'), QString::fromStdString(name)};
  // Any other name has key code 0 and travels as text alone, so "." still types a period.
  return {0, QString::fromStdString(name)};
}

}  // namespace

TestDriver::TestDriver(App& app, AnyWindowHandle window) : app_(app), window_(window) {
  if (Window* w = this->window()) {
    // Balanced by the -1 in the destructor, which is skipped if the window has closed by then.
    w->attach_driver(1);
    attached_at_ = w->frame_count();
  }
}

void TestDriver::ensure_records() {
  // The frames before the driver came kept no records.
  if (Window* w = window(); w && w->frame_count() == attached_at_) draw();
}

TestDriver::~TestDriver() {
  if (Window* w = window()) w->attach_driver(-1);
}

Window* TestDriver::window() {
  auto& entries = app_.window_entries();
  // An index alone is not enough: the entry must be open and its generation must match, otherwise
  // the handle refers to an earlier window in that slot.
  if (window_.index >= entries.size()) return nullptr;
  auto& e = entries[window_.index];
  return e.open && e.generation == window_.generation ? e.window.get() : nullptr;
}

void TestDriver::send(QEvent& e) {
  if (Window* w = window()) QCoreApplication::sendEvent(w->native_widget(), &e);
  app_.run_until_parked();
}

bool TestDriver::draw() {
  // Pending work runs first so that the frame shows its results.
  app_.run_until_parked();
  auto r = app_.update_window(window_, [](Window& w, App& a) { w.draw(a); });
  return r.has_value();
}

std::optional<Bounds> TestDriver::bounds(const ElementId& id) {
  Window* w = window();
  return w ? w->element_bounds(id) : std::nullopt;
}

std::vector<std::string> TestDriver::ids() {
  ensure_records();
  std::vector<std::string> r;
  if (Window* w = window())
    for (const auto& rec : w->element_records())
      if (!rec.id.empty()) r.push_back(rec.id);
  return r;
}

void TestDriver::mouse_move(Point p, std::optional<MouseButton> held) {
  // Qt reports a move with no causing button; a held one appears only in the set of pressed
  // buttons.
  const Qt::MouseButtons buttons = held ? Qt::MouseButtons(qt_button(*held)) : Qt::NoButton;
  QMouseEvent e(QEvent::MouseMove, QPointF(p.x, p.y), QPointF(p.x, p.y), Qt::NoButton, buttons,
                Qt::NoModifier);
  send(e);
}

void TestDriver::mouse_down(Point p, MouseButton b, Modifiers mods) {
  QMouseEvent e(QEvent::MouseButtonPress, QPointF(p.x, p.y), QPointF(p.x, p.y), qt_button(b),
                qt_button(b), qt_mods(mods));
  send(e);
}

void TestDriver::mouse_up(Point p, MouseButton b) {
  // The set of pressed buttons is the state after the event, so the released button is no longer
  // in it.
  QMouseEvent e(QEvent::MouseButtonRelease, QPointF(p.x, p.y), QPointF(p.x, p.y), qt_button(b),
                Qt::NoButton, Qt::NoModifier);
  send(e);
}

void TestDriver::click(Point p, MouseButton b, Modifiers mods) {
  // The pointer moves there first, so hover state is up to date before the press.
  mouse_move(p);
  mouse_down(p, b, mods);
  mouse_up(p, b);
}

bool TestDriver::click(const ElementId& id) {
  auto b = bounds(id);
  // An element without known bounds, or a closed window, gives false and sends no events.
  if (!b) return false;
  click(b->center());
  return true;
}

void TestDriver::drag(Point from, Point to) {
  mouse_move(from);
  mouse_down(from);
  // Four even steps with the left button held: from x = 0 to x = 100 the moves land at 25, 50, 75
  // and 100.
  for (int i = 1; i <= 4; ++i) {
    const float t = static_cast<float>(i) / 4;
    mouse_move({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t}, MouseButton::Left);
  }
  // Draws the state left by the last move before the release is handled.
  draw();
  mouse_up(to);
}

void TestDriver::drop_files(Point p, const std::vector<std::string>& paths) {
  // Both events only point to this data, so it must outlive the two sends.
  QMimeData data;
  QList<QUrl> urls;
  for (const auto& path : paths) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path)));
  data.setUrls(urls);
  const QPoint at(static_cast<int>(p.x), static_cast<int>(p.y));
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  send(enter);
  // The frame between enter and drop lets the window lay out whatever it shows for a drag.
  draw();
  QDropEvent drop(QPointF(p.x, p.y), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  send(drop);
}

void TestDriver::scroll(Point p, Point delta) {
  QWheelEvent e(QPointF(p.x, p.y), QPointF(p.x, p.y),
                QPoint(static_cast<int>(delta.x), static_cast<int>(delta.y)), QPoint(0, 0),
                Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  send(e);
}

// Sends an angle delta with no pixel delta, as a wheel would. At 40 units a line, lines.y = -3
// becomes -120, one full notch.
void TestDriver::scroll_lines(Point p, Point lines) {
  // One notch is 120 eighths of a degree, three lines.
  QWheelEvent e(QPointF(p.x, p.y), QPointF(p.x, p.y), QPoint(0, 0),
                QPoint(static_cast<int>(lines.x * 40), static_cast<int>(lines.y * 40)),
                Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  send(e);
}

void TestDriver::key_down(const std::string& key, Modifiers mods) {
  auto [code, text] = qt_key(key);
  // Qt reports Shift+Tab as its own key, Backtab, so the code is switched to match a real
  // keyboard.
  if (code == Qt::Key_Tab && mods.shift) code = Qt::Key_Backtab;
  // Only letters change here: Shift with "a" types "A", while Shift with "1" keeps "1".
  if (mods.shift && text.size() == 1) text = text.toUpper();
  // A shortcut must not also insert its letter, so these modifiers remove the text.
  if (mods.control || mods.platform || mods.alt) text.clear();
  QKeyEvent e(QEvent::KeyPress, code, qt_mods(mods), text);
  send(e);
}

void TestDriver::press(std::string_view keystroke) {
  auto k = parse_keystroke(keystroke);
  // A misspelt keystroke stops the test with the parser's message instead of sending a wrong key.
  if (!k) throw std::invalid_argument(k.error());
  key_down(k->key, k->modifiers);
}

// Commits the whole string in one input method event, so no key events are sent and key bindings
// do not see it.
void TestDriver::type_text(const std::string& text) {
  QInputMethodEvent e;
  e.setCommitString(QString::fromStdString(text));
  send(e);
}

void TestDriver::compose(const std::string& preedit, std::optional<int> cursor) {
  QList<QInputMethodEvent::Attribute> attrs;
  // The length of 1 makes the cursor visible in Qt; 0 would hide it. Without a cursor argument the
  // attribute is left out.
  if (cursor) attrs.push_back({QInputMethodEvent::Cursor, *cursor, 1, QVariant()});
  QInputMethodEvent e(QString::fromStdString(preedit), attrs);
  send(e);
}

bool TestDriver::focus(const ElementId& id) {
  Window* w = window();
  if (!w) return false;
  const auto focus_id = w->element_focus_id(id);
  // False also covers an element that has no focus id.
  if (!focus_id) return false;
  w->focus_id(*focus_id);
  app_.run_until_parked();
  return true;
}

// Moves the app's clock rather than waiting, then runs the work that has become due.
void TestDriver::advance(std::chrono::milliseconds d) {
  app_.advance_clock(d);
  app_.run_until_parked();
}

Color TestDriver::pixel(Point p) {
  Window* w = window();
  return w ? w->pixel(p) : Color{};
}

bool TestDriver::save_png(const std::string& path, float scale) {
  Window* w = window();
  if (!w) return false;
  QImage img = w->frame_image();
  // Both sides are scaled by the same factor and truncated: at 0.5, 801 by 600 becomes 400 by 300.
  // At scale 1 the frame is saved without resampling.
  if (scale != 1) {
    img = img.scaled(static_cast<int>(img.width() * scale), static_cast<int>(img.height() * scale),
                     Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  return img.save(QString::fromStdString(path), "PNG");
}

std::string TestDriver::dump() {
  ensure_records();
  Window* w = window();
  return w ? w->dump() : std::string();
}

Cursor TestDriver::cursor() {
  Window* w = window();
  return w ? w->current_cursor() : Cursor::Arrow;
}

}  // namespace gui::inline testing
