#pragma once
// What every step of the window check works with: the window, the application, the classroom
// view with its board and media session (read anew in each step), and the small moves they all
// make: drawing now, changing a view and telling it, posting real mouse input to the window.
#include <string>
#include <utility>

#include "core/base/on_exit.hpp"
#include "core/scene/types.hpp"
#include "desktop/call_session/media_session.hpp"
#include "desktop/check_support/failure.hpp"
#include "desktop/check_support/waits.hpp"
#include "desktop/classroom/classroom_view.hpp"
#include "desktop/classroom_check/window_check.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/scene/board.hpp"

namespace classroom_check::kit {

using check_support::fail;
using check_support::require;
using check_support::require_equal;
using check_support::require_unequal;
using check_support::unwrap;
using View = classroom::ClassroomView;

struct Env {
  gui::Window& window;
  gui::App& app;
  const gui::Entity<View>& view;
  gui::Entity<scene::Board> board;
  gui::Entity<call_session::MediaSession> media;

  const View& v() const { return app.read(view); }
  const scene::Board& b() const { return app.read(board); }
  void draw() { check_support::force_frame(window, app); }
  float board_height() const { return b().bounds.size.height; }
  std::uint64_t object_count() const { return b().model.doc.objects.size(); }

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
  // Changes the session's status as an applied native status would, then tells its watchers.
  template <class F>
  void on_media(F&& f) {
    app.update(media, [&](call_session::MediaSession& m, call_session::MediaSession::Cx& cx) {
      f(m);
      cx.emit(call_session::MediaStateChanged{});
      cx.notify();
    });
  }

  // A board-view point in window pixels.
  gui::Point to_window(scene::Vec2 p) const {
    return {b().bounds.origin.x + p.x, b().bounds.origin.y + p.y};
  }
  // Real input at window pixels; seen by the next step.
  void post_drag(gui::Point at, float dx, float dy);
  void post_move(gui::Point at);
};

// The participant picture left on the board: the first call window's rectangle (view pixels).
scene::Rect picture_rect(const scene::Board& b);
// A material's frame on the board in window pixels, with the window's width (at least 120).
struct MaterialBox {
  float left = 0, top = 0, bottom = 0, width = 0;
};
MaterialBox material_box(const scene::Board& b, const scene::Rect& frame);
const scene::SceneObject& object(const scene::Board& b, const scene::Id& id);
const scene::SceneObject& last_object(const scene::Board& b);

// The teacher's later class state, with the connection notice or without it.
workspace::room::ClassroomRoomState notice_teacher_state(bool with_notice);

// The steps of each part of the check; each takes the step number it was handed.
void tiles_step(WindowCheckState& s, int step, Env& e);
void tools_step(WindowCheckState& s, int step, Env& e);
void pictures_step(WindowCheckState& s, int step, Env& e);
void materials_step(WindowCheckState& s, int step, Env& e);

}  // namespace classroom_check::kit
