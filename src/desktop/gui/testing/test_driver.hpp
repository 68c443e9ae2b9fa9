#pragma once
// Drives a window headless (QT_QPA_PLATFORM=offscreen): find elements by id, read bounds, send
// mouse, wheel and key input through the window's real event path (Qt events to its surface),
// draw frames, capture PNGs, read pixels, dump the element tree.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/gui/window/window.hpp"

class QEvent;

namespace gui::inline testing {

class TestDriver {
 public:
  // While attached, the window keeps full element records for ids() and dump().
  TestDriver(App& app, AnyWindowHandle window);
  ~TestDriver();
  TestDriver(const TestDriver&) = delete;
  TestDriver& operator=(const TestDriver&) = delete;

  // Runs pending work and draws a fresh frame.
  bool draw();
  std::optional<Bounds> bounds(const ElementId& id);
  // Element ids present in the last frame, in paint order.
  std::vector<std::string> ids();

  void mouse_move(Point p, std::optional<MouseButton> held = std::nullopt);
  void mouse_down(Point p, MouseButton b = MouseButton::Left, Modifiers mods = {});
  void mouse_up(Point p, MouseButton b = MouseButton::Left);
  void click(Point p, MouseButton b = MouseButton::Left, Modifiers mods = {});
  // Clicks the centre of the element; false when it is not in the last frame.
  bool click(const ElementId& id);
  // Press at from, move with the button held in steps, release at to.
  void drag(Point from, Point to);
  // Files dragged in from another program and dropped at p.
  void drop_files(Point p, const std::vector<std::string>& paths);
  void scroll(Point p, Point delta_px);
  void scroll_lines(Point p, Point lines);
  // key: "enter", "space", "escape", "tab", "a"...; mods as "ctrl", "shift", "alt" flags.
  void key_down(const std::string& key, Modifiers mods = {});
  // A keystroke as text: "ctrl-shift-z", "shift-tab", "a".
  void press(std::string_view keystroke);
  // Text committed by the input method (how most text arrives).
  void type_text(const std::string& text);
  // An input-method composition step; "" ends it without text.
  void compose(const std::string& preedit, std::optional<int> cursor = std::nullopt);
  // Focuses the focusable element with this id (as a press on it would).
  bool focus(const ElementId& id);
  // Advances the app's manual clock (hover hints, timers) and redraws.
  void advance(std::chrono::milliseconds d);

  Color pixel(Point p);
  // Saves the last frame; scale multiplies the window's scale factor.
  bool save_png(const std::string& path, float scale = 1);
  std::string dump();
  Cursor cursor();
  Window* window();

 private:
  void send(QEvent& e);
  void ensure_records();
  App& app_;
  AnyWindowHandle window_;
  std::uint64_t attached_at_ = 0;
};

}  // namespace gui::inline testing
