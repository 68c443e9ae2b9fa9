#pragma once
// The QWidget behind a window: shows the last frame and turns Qt's events into ours.
#include <QWidget>

#include "desktop/gui/input/input.hpp"

namespace gui::inline app {
class App;
}  // namespace gui::inline app

namespace gui::inline window {

class Window;

class Surface final : public QWidget {
 public:
  Surface(App& app, Window& window);

  static Modifiers modifiers_from(Qt::KeyboardModifiers m);
  static std::string key_name(int qt_key, const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  // Files and folders dragged in from other programs.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  // Tab and shift-tab are keys for the views, not Qt's widget focus chain.
  bool focusNextPrevChild(bool) override { return false; }

 private:
  void dispatch(const InputEvent& event);
  App& app_;
  Window& window_;
};

}  // namespace gui::inline window
