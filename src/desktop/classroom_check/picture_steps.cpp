// Steps 19-28: a connection notice keeps the board's size; the participant picture follows a
// real drag, shows its actions and grows from its corner inside the board; a dropped tile opens
// nothing without a room; menus register their bounds, keep presses inside, close on presses
// outside without drawing, and close when a page on the board is pressed.
#include <algorithm>
#include <vector>

#include "desktop/classroom_check/probes.hpp"
#include "desktop/classroom_check/step_kit.hpp"

namespace classroom_check::kit {

namespace {

using classroom::ClassroomPopover;

bool contains(const gui::Bounds& r, gui::Point p) {
  return p.x >= r.left() && p.x <= r.right() && p.y >= r.top() && p.y <= r.bottom();
}

bool centre_clear(const Env& e, gui::Point centre) {
  return std::ranges::none_of(e.b().floating_controls,
                              [&](const gui::Bounds& r) { return contains(r, centre); });
}

// The rectangle is relative to the board area, while posted drags need window coordinates, hence
// the conversion.
gui::Point rect_centre(const Env& e, const scene::Rect& r) {
  return e.to_window({r.position.x + r.size.x / 2, r.position.y + r.size.y / 2});
}

void require_no_drawing(const WindowCheckState& s, const Env& e) {
  require(e.object_count() == s.object_count, "dragging a picture draws nothing");
}

// The open menu's rectangle: new since `before`, or the first when there was none before.
std::optional<gui::Bounds> new_menu(const std::vector<gui::Bounds>& before,
                                    const std::vector<gui::Bounds>& now) {
  // Rectangles are matched by exact equality, so a control that merely moved would count as new
  // too. The menu is thus expected to leave the earlier controls in place.
  if (before.empty()) return now.empty() ? std::nullopt : std::optional(now.front());
  for (const gui::Bounds& r : now)
    if (std::ranges::find(before, r) == before.end()) return r;
  return std::nullopt;
}

// Checks that the drop from step 22 added no window beyond the one already there, then computes
// the frame a drop at that point would get and tests its size and place.
void dropped_tile(const WindowCheckState& s, const Env& e) {
  const scene::Board& b = e.b();
  require_equal(b.model.doc.windows.size(), std::size_t{1},
                "with no room a dropped tile opens nothing");
  const scene::Rect f = b.model.new_window_frame(
      scene::Vec2{s.drop_point.x - b.bounds.origin.x, s.drop_point.y - b.bounds.origin.y});
  const scene::Rect r = b.model.window_rect(f);
  const scene::Vec2 viewport = b.model.viewport;
  // Large in one direction is enough: in a 1000 by 600 viewport a picture 600 wide or 420 high
  // passes, since its shape may limit the other side.
  if (r.size.x < 0.6f * viewport.x && r.size.y < 0.7f * viewport.y)
    fail("a dropped picture opens large: " + frame_text(r));
  require(r.position.x >= 0 && r.position.y >= 0 && r.right() <= viewport.x + 0.5f &&
              r.bottom() <= viewport.y + 0.5f,
          "assertion failed: r.position.x >= 0.0 && r.position.y >= 0.0 && r.position.x + "
          "r.size.x <= b.model.viewport.x + 0.5 && r.position.y + r.size.y <= "
          "b.model.viewport.y + 0.5");
}

}  // namespace

// Each step judges what the one before it set off and prepares the next, so none can be run alone
// or out of order.
void pictures_step(WindowCheckState& s, int step, Env& e) {
  switch (step) {
    case 19: {
      require(s.board_bounds && e.b().bounds == *s.board_bounds,
              "a notice changed the board's size, and so the area the teacher shares");
      e.on_view([](View& v, View::Cx& cx) { v.apply_room_state(notice_teacher_state(false), cx); });
      s.object_count = e.object_count();
      s.rect = picture_rect(e.b());
      const float viewport_y = e.b().model.viewport.y;
      // The move sends the picture to the bottom-left corner. At (300, 100), sized 200 by 150 in a
      // viewport 600 high, it is (-300, 350).
      e.post_drag(rect_centre(e, s.rect), -s.rect.position.x,
                  viewport_y - s.rect.position.y - s.rect.size.y);
      return;
    }
    case 20: {
      const scene::Rect r = picture_rect(e.b());
      require(within(r.position.x, 0, 1) && within(r.bottom(), e.b().model.viewport.y, 1),
              "the picture follows the drag: " + frame_text(r));
      require_no_drawing(s, e);
      // A drag of zero length leaves the pointer resting on the picture, which step 21 needs for
      // its hover check.
      e.post_drag(rect_centre(e, r), 0, 0);
      return;
    }
    case 21: {
      if (s.tiles.empty()) fail(std::string(check_support::kNoneUnwrapped));
      const std::string key = "window:" + s.tiles.front().to_string();
      const View& v = e.v();
      // The pointer may count as over the picture or over its action bar; either key will do.
      require(v.hovered_key == key || v.hovered_bar_key == key,
              "the picture under the pointer shows its actions");
      s.rect = picture_rect(e.b());
      // Grabs 5 px inside the bottom-right corner. The picture already touches the viewport's
      // bottom, so step 22 can see whether growing keeps it inside.
      e.post_drag(e.to_window({s.rect.right() - 5, s.rect.bottom() - 5}), 80, 0);
      return;
    }
    case 22: {
      const scene::Rect r = picture_rect(e.b());
      require(
          within(r.size.x - s.rect.size.x, 80, 2) && within(r.bottom(), e.b().model.viewport.y, 1),
          "the corner scales the picture inside the board: " + frame_text(r));
      require_no_drawing(s, e);
      // Kept until step 33, which uses it to show that the material steps left the picture alone.
      s.resized_rect = r;
      const gui::Bounds bounds = e.b().bounds;
      const scene::Vec2 viewport = e.b().model.viewport;
      // The drop point is in window pixels, so step 23 takes off the board's origin before using
      // it.
      s.drop_point = {bounds.origin.x + 0.6f * viewport.x, bounds.origin.y + 0.5f * viewport.y};
      const gui::Point tile{bounds.origin.x + 122, bounds.origin.y + 74};
      e.post_drag(tile, s.drop_point.x - tile.x, s.drop_point.y - tile.y);
      return;
    }
    case 23:
      dropped_tile(s, e);
      return;
    case 24: {
      // Must be copied before the menu opens, as the menu is found by comparing the two lists.
      const std::vector<gui::Bounds> before = e.b().floating_controls;
      e.on_view([](View& v, View::Cx&) { v.popover = ClassroomPopover::Imports; });
      e.draw();
      const auto menu = new_menu(before, e.b().floating_controls);
      if (!menu) fail("the open menu registers its bounds");
      // Stored for later strokes and wheel turns as well, up to step 40, so it has to be free of
      // controls.
      s.centre = e.b().bounds.center();
      require(centre_clear(e, s.centre), "the board centre is clear of floating controls");
      s.object_count = e.object_count();
      e.post_drag({menu->left() + 6, menu->top() + 6}, 4, 0);
      return;
    }
    case 25:
      require(e.v().popover == ClassroomPopover::Imports, "a press inside the menu keeps it open");
      // This stroke should only close the menu. Step 26 repeats it unchanged, and step 27 expects
      // exactly one new object from the two.
      e.post_drag(s.centre, 40, 24);
      return;
    case 26:
      require(e.v().popover == ClassroomPopover::None, "a press outside the menu closes it");
      require(e.object_count() == s.object_count, "the press that closes a menu draws nothing");
      e.post_drag(s.centre, 40, 24);
      return;
    case 27:
      require(e.object_count() == s.object_count + 1, "the same stroke draws once no menu is open");
      e.on_view([](View& v, View::Cx&) { v.popover = ClassroomPopover::Imports; });
      // Emits the board's event directly in place of a real click inside a page; step 28 checks
      // that the menu closed in response.
      e.on_board([](scene::Board&, scene::Board::Cx& cx) { cx.emit(scene::CoursewarePointer{}); });
      return;
    case 28: {
      require(e.v().popover == ClassroomPopover::None,
              "a click inside a page closes the open menu");
      e.on_view([](View& v, View::Cx&) { v.permit_notices.reset(); });
      e.on_board([](scene::Board& b, scene::Board::Cx& cx) {
        // Places the demo PDF 45% across and 80 px down the viewport, converted to board units;
        // step 29 picks it up as the last object.
        const scene::Vec2 at{(0.45f * b.model.viewport.x - b.model.pan.x) / b.model.zoom,
                             (80 - b.model.pan.y) / b.model.zoom};
        b.pictures().insert_pdf(b, scene::BuiltinPdf{}, at, cx);
      });
      return;
    }
    default:
      fail("internal error: entered unreachable code");
  }
}

}  // namespace classroom_check::kit
