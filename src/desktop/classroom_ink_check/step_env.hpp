#pragma once
// What every step of the ink stage works with: the window, the application, the classroom view
// and its board, and the moves they all make: drawing now, changing the board and telling it,
// posting real pointer input, typing a key and sampling the window's pixels.
#include <optional>
#include <string_view>
#include <vector>

#include "core/base/on_exit.hpp"
#include "desktop/classroom/classroom_view.hpp"
#include "desktop/classroom_ink_check/stage.hpp"
#include "desktop/classroom_ink_check/window_pixels.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/native/capture.hpp"
#include "desktop/scene/board.hpp"

namespace classroom_ink_check::steps {

using View = classroom::ClassroomView;

struct Env {
  gui::Window& window;
  gui::App& app;
  const gui::Entity<View>& view;
  gui::Entity<scene::Board> board;

  const scene::Board& b() const { return app.read(board); }
  void draw();

  template <class F>
  decltype(auto) on_view(F&& f) {
    return app.update(view, [&](View& vw, View::Cx& cx) {
      base::OnExit notify{[&] { cx.notify(); }};
      return f(vw, cx);
    });
  }
  template <class F>
  decltype(auto) on_board(F&& f) {
    return app.update(board, [&](scene::Board& bd, scene::Board::Cx& cx) {
      base::OnExit notify{[&] { cx.notify(); }};
      return f(bd, cx);
    });
  }

  // A board-view point in window pixels.
  gui::Point at(scene::Vec2 view_point) const;
  // Real input at window pixels, handled after the step returns.
  void post_drag(gui::Point from, float dx, float dy);
  void post_move(gui::Point to);
  // A keystroke ("backspace") dispatched through the window's key path, as if typed.
  void press(std::string_view keystroke);
  // Pixels of the colour in a rectangle of a fresh capture; 0 when none could be taken.
  std::uint64_t count(native::LogicalRect rect, std::uint32_t rgb);
  // "{folder}/{name}.png" and its line, when a shot folder is set.
  void shot(std::string_view name);
};

// Every object and window record gone, nothing selected; the board told.
void empty_board(scene::Board& b, scene::Board::Cx& cx);

// Steps 0-6, 7-9 (first half) and 9 (second half)-15.
void ink_step(InkCheckState& s, int step, Env& e);
void eraser_step(InkCheckState& s, int step, Env& e);
void selection_step(InkCheckState& s, int step, Env& e);

}  // namespace classroom_ink_check::steps
