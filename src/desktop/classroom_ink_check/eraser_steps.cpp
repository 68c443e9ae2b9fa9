// Steps 7, 8 and the first half of 9: the eraser's own cursor at the pointer (the window's
// capture never holds the system pointer), one eraser drag across a straight stroke that cuts
// it into its two ends, and one undo that brings the stroke back under its old id.
#include <string>
#include <variant>

#include "desktop/check_support/failure.hpp"
#include "desktop/check_support/lines.hpp"
#include "desktop/classroom_ink_check/board_rules.hpp"
#include "desktop/classroom_ink_check/step_env.hpp"

namespace classroom_ink_check::steps {

namespace {

using check_support::fail;
using check_support::require;

constexpr std::uint32_t kRubber = 0xFFFFFF;
constexpr std::uint64_t kSleevePixels = 41;

void eraser_cursor(InkCheckState& s, Env& e) {
  const gui::Point p = e.at({450, 300});
  const std::uint64_t up_right = e.count({p.x + 1, p.y - 17, 16, 16}, kAccent);
  const std::uint64_t down_left = e.count({p.x - 17, p.y + 1, 16, 16}, kAccent);
  const std::uint64_t at_pointer = e.count({p.x - 2, p.y - 2, 4, 4}, kRubber);
  e.shot("eraser-cursor");
  require(up_right >= kSleevePixels && down_left == 0 && at_pointer > 0,
          "the eraser cursor: sleeve " + std::to_string(up_right) + " up right, " +
              std::to_string(down_left) + " down left, rubber " + std::to_string(at_pointer) +
              " at the pointer");
  s.ids = e.on_board([](scene::Board& b, scene::Board::Cx& cx) {
    b.model.set_tool(scene::Tool::Pen);
    b.model.pointer_down(300, 300);
    for (float x = 310; x <= 600; x += 10) b.model.pointer_move(x, 300);
    b.finish_gesture(cx);
    b.model.set_tool(scene::Tool::Eraser);
    return std::vector<scene::Id>{first_ink(b.model.doc)};
  });
  // Down, one move and up 100 pixels apart: the eraser must cut between the points it is given.
  e.post_drag(e.at({450, 250}), 0, 100);
}

void partial_erase(const InkCheckState& s, Env& e) {
  if (s.ids.empty()) fail("index out of bounds: the len is 0 but the index is 0");
  // A cut the board still holds as its gesture is committed as the release would have.
  e.on_board([](scene::Board& b, scene::Board::Cx& cx) {
    if (std::holds_alternative<scene::gesture::Erase>(b.model.gesture)) b.commit_pending_erase(cx);
  });
  require_cut_in_two(e.b().model, s.ids.front());
  const std::uint32_t ink = pen_probe_color(e.b().model.pen_color);
  const gui::Point crossing = e.at({445, 295}), left = e.at({320, 295});
  const std::uint64_t erased = e.count({crossing.x, crossing.y, 10, 10}, ink);
  const std::uint64_t kept = e.count({left.x, left.y, 10, 10}, ink);
  e.shot("eraser-partial");
  require(erased == 0 && kept > 0, "erased where it passed (" + std::to_string(erased) +
                                       " pixels left), kept elsewhere (" + std::to_string(kept) +
                                       ")");
  e.on_board([](scene::Board& b, scene::Board::Cx& cx) { b.undo_redo(false, cx); });
}

}  // namespace

void eraser_step(InkCheckState& s, int step, Env& e) {
  switch (step) {
    case 7:
      eraser_cursor(s, e);
      return;
    case 8:
      partial_erase(s, e);
      return;
    case 9:
      require_whole_again(e.b().model.doc, s.ids);
      check_support::write_line(kEraserLine);
      return;
    default:
      fail("internal error: entered unreachable code");
  }
}

}  // namespace classroom_ink_check::steps
