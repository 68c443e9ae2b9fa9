// Steps 0-6: a stroke drawn with the pen, captured while the pen is still down, then finished
// and captured again once the board paints it from its tiles; at zoom 1, then at zoom 2 with
// the same view points (so half the board units) at the same place in the window.
#include <algorithm>
#include <cmath>

#include "desktop/check_support/failure.hpp"
#include "desktop/check_support/lines.hpp"
#include "desktop/classroom_ink_check/crispness.hpp"
#include "desktop/classroom_ink_check/step_env.hpp"

namespace classroom_ink_check::steps {

namespace {

using check_support::fail;
using check_support::require;
using check_support::require_equal;

// The view region x 280 to 620, y 230 to 370: the whole test stroke.
native::LogicalRect capture_rect(const Env& e) {
  const gui::Point corner = e.at({280, 230});
  return {corner.x, corner.y, 340, 140};
}

std::vector<Rgb> capture(Env& e) {
  auto pixels = window_pixels(e.window, capture_rect(e));
  if (!pixels) fail("window capture");
  return std::move(*pixels);
}

// Pen down at (300, 300) and 60 moves along a sine; the pen stays down.
void draw_stroke(Env& e, float zoom) {
  e.on_board([&](scene::Board& b, scene::Board::Cx&) {
    b.model.zoom = zoom;
    b.model.pan = {0, 0};
    b.model.set_tool(scene::Tool::Pen);
    b.model.pointer_down(300, 300);
    for (int i = 1; i <= 60; ++i) {
      const float x = 300 + 5 * static_cast<float>(i);
      b.model.pointer_move(x, 300 + 50 * std::sin(x / 23));
    }
  });
}

void capture_live(InkCheckState& s, Env& e) {
  s.live = capture(e);
  const bool plain = std::ranges::all_of(s.live, [&](Rgb p) { return p == s.live.front(); });
  require(!s.live.empty() && !plain, "the live stroke shows");
  e.on_board([](scene::Board& b, scene::Board::Cx& cx) { b.finish_gesture(cx); });
}

void compare_finished(const InkCheckState& s, Env& e, int zoom) {
  require(tiles_composed(e.b().ink_cache()), "the finished stroke shows from a tile");
  const std::vector<Rgb> finished = capture(e);
  const auto inks = std::ranges::count_if(e.b().model.doc.objects, [](const scene::SceneObject& o) {
    return o.as<scene::InkContent>();
  });
  require_equal(static_cast<std::uint64_t>(inks), std::uint64_t{1});
  const StrokeLook look = compare_looks(s.live, finished, row_length(e.window.scale_factor()));
  require(finished_as_drawn(look), changed_sentence(look));
  check_support::write_line(crisp_line(zoom, look));
  e.on_board([](scene::Board& b, scene::Board::Cx& cx) {
    empty_board(b, cx);
    b.model.zoom = 1;
    b.model.set_tool(scene::Tool::Eraser);
    b.model.eraser_width = 10;
  });
}

}  // namespace

void ink_step(InkCheckState& s, int step, Env& e) {
  switch (step) {
    case 0:
      e.on_view([](View& v, View::Cx&) { v.popover = classroom::ClassroomPopover::None; });
      e.on_board(empty_board);
      // Away from the capture rectangle, so no cursor of ours lies over the stroke.
      e.post_move(e.at({120, e.b().bounds.size.height - 30}));
      return;
    case 1:
    case 4:
      draw_stroke(e, step == 1 ? 1.0f : 2.0f);
      return;
    case 2:
    case 5:
      capture_live(s, e);
      return;
    case 3:
      compare_finished(s, e, 1);
      return;
    case 6:
      compare_finished(s, e, 2);
      e.post_move(e.at({450, 300}));
      return;
    default:
      fail("internal error: entered unreachable code");
  }
}

}  // namespace classroom_ink_check::steps
