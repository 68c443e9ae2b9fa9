// Steps 10-18: the reward star, the highlighter and the tool cursors in the pen's colour, and a
// student's writing tools and notices following the grants the teacher gives and takes back.
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "desktop/classroom/student_state.hpp"
#include "desktop/classroom/tools.hpp"
#include "desktop/classroom_check/probes.hpp"
#include "desktop/classroom_check/step_kit.hpp"

namespace classroom_check::kit {

namespace {

// The top byte of a packed colour: 0x40112233 gives 0x40. The steps expect the highlight value for
// the highlighter and 0 for the ordinary pen.
std::uint32_t alpha(std::uint32_t color) {
  return color >> 24;
}

// Counts pixels of the pen's colour in the box around the current mouse position. It depends on
// step 10 having moved the pointer over the board and on the current cursor having been drawn; a
// capture that failed counts as not shown.
void cursor_probe(Env& e, std::string_view sentence) {
  const std::uint32_t color = pen_probe_color(e.b().model.pen_color);
  const auto count =
      native::window_region_has_color(e.window, cursor_box(e.window.mouse_position()), color);
  require(cursor_shown(count), sentence);
}

void apply(Env& e, workspace::room::ClassroomRoomState state) {
  e.on_view([&](View& v, View::Cx& cx) { v.apply_room_state(std::move(state), cx); });
}

// Equality and printing exist for require_equal, which compares the notices with an expected list
// and needs text for a mismatch.
struct Item {
  std::string icon;
  bool good = false;
  friend bool operator==(const Item&, const Item&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Item& i) {
    return out << "(\"" << i.icon << "\", " << (i.good ? "true" : "false") << ")";
  }
};
// `present` separates no list (None) from an empty one (Some([])), which compare as different.
// Order counts as well, because the vectors are compared element by element.
struct Items {
  std::vector<Item> items;
  bool present = false;
  friend bool operator==(const Items&, const Items&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Items& l) {
    if (!l.present) return out << "None";
    out << "Some([";
    for (std::size_t i = 0; i < l.items.size(); ++i) out << (i ? ", " : "") << l.items[i];
    return out << "])";
  }
};
struct Icons {
  std::vector<std::string> icons;
  bool present = false;
  friend bool operator==(const Icons&, const Icons&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Icons& l) {
    if (!l.present) return out << "None";
    out << "Some([";
    for (std::size_t i = 0; i < l.icons.size(); ++i)
      out << (i ? ", " : "") << '"' << l.icons[i] << '"';
    return out << "])";
  }
};
// Keeps only the icons, for step 16; notice_items also keeps whether each permission was granted,
// which step 18 needs.
Icons notice_icons(const View& v) {
  Icons l;
  if (!v.permit_notices) return l;
  l.present = true;
  for (const classroom::PermitNotice& n : *v.permit_notices) l.icons.push_back(n.icon);
  return l;
}
Items notice_items(const View& v) {
  Items l;
  if (!v.permit_notices) return l;
  l.present = true;
  for (const classroom::PermitNotice& n : *v.permit_notices) l.items.push_back({n.icon, n.granted});
  return l;
}

// The inline teacher states of steps 18 and 19: no participants, no reward, a later clock.
workspace::room::ClassroomRoomState later_teacher_state(std::string notice) {
  workspace::room::ClassroomRoomState s = teacher_state(0);
  s.status_line = "上课中 00:15";
  s.participants.clear();
  s.notice_line = std::move(notice);
  return s;
}

}  // namespace

workspace::room::ClassroomRoomState notice_teacher_state(bool with_notice) {
  return later_teacher_state(with_notice ? "对方画面到达不稳（检查）" : "");
}

void tools_step(WindowCheckState& s, int step, Env& e) {
  switch (step) {
    case 10: {
      // Set off by step 9, which raised the reward count from 0 to 1.
      require(e.v().star_shown_at.has_value(), "a new star must play the reward animation");
      e.on_view([](View& v, View::Cx& cx) { v.set_pen(true, std::nullopt, std::nullopt, cx); });
      // The move is real input and arrives only after this step has returned. The cursor probes of
      // steps 12 and 13 read the pointer where it lands, in the middle of the board.
      e.post_move(e.b().bounds.center());
      return;
    }
    case 11:
      require(alpha(e.b().model.pen_color) == classroom::kHighlightAlpha,
              "highlighter sets a translucent alpha");
      require_equal(e.b().model.pen_width, 16.0f);
      e.on_view([](View& v, View::Cx&) { v.star_shown_at.reset(); });
      // Draws with the width and colour that set_pen chose, so step 12 can check that the
      // highlighter's settings reach the stored ink and not just the model's pen.
      e.on_board([](scene::Board& b, scene::Board::Cx& cx) {
        b.model.set_tool(scene::Tool::Pen);
        b.model.pointer_down(80, 340);
        b.model.pointer_move(300, 340);
        b.finish_gesture(cx);
      });
      return;
    case 12: {
      const scene::SceneObject& last = last_object(e.b());
      const scene::InkContent* ink = last.as<scene::InkContent>();
      require(ink && ink->width == 16 && alpha(ink->color) == classroom::kHighlightAlpha,
              "assertion failed: matches!(& b.model.doc.objects.last().unwrap().content, "
              "Content::Ink(ink) if ink.width == 16.0 && ink.color >> 24 == HIGHLIGHT_ALPHA)");
      cursor_probe(e, "the highlighter shows as a highlighter in its colour at the pointer");
      return;
    }
    case 13:
      e.on_view([](View& v, View::Cx& cx) { v.set_pen(false, std::nullopt, std::nullopt, cx); });
      require_equal(alpha(e.b().model.pen_color), 0u);
      require_equal(e.b().model.pen_width, 3.0f);
      // The probe reads pixels, and the last frame still shows the highlighter's cursor. Without
      // this draw the pen would be looked for in the old picture.
      e.draw();
      cursor_probe(e, "the pen shows as a pen in its colour at the pointer");
      // The pen is in hand when the student state arrives, so step 14 finding Select shows that
      // the tool was taken away and not merely never chosen.
      e.on_board([](scene::Board& b, scene::Board::Cx& cx) {
        b.model.set_tool(scene::Tool::Pen);
        b.finish_gesture(cx);
      });
      apply(e, classroom::student_state("上课中 00:12 · 操作需老师授权", false, true));
      return;
    case 14:
      require(!e.b().editable() && e.b().model.tool == scene::Tool::Select,
              "a student without authorization keeps no writing tool");
      // Going from the teacher's state to this first student state must stay silent; the changes
      // between student states in steps 15 and 17 are what raise notices.
      require(!e.v().permit_notices, "joining with permissions already set shows no notice");
      return;
    case 15:
      apply(e, classroom::student_state("上课中 00:13 · 老师已授权操作", true, true));
      return;
    case 16: {
      require(e.b().editable(), "a granted student gets the writing tools");
      // Only the second flag changed, from false to true, while the third stayed true. So exactly
      // one notice is expected, and none for the microphone.
      require_equal(notice_icons(e.v()), Icons{{"pen"}, true});
      return;
    }
    case 17:
      apply(e, classroom::student_state("上课中 00:14 · 操作需老师授权", false, false));
      return;
    case 18:
      require(!e.b().editable(), "assertion failed: !board.read(cx).tools");
      // Both flags fell at once in step 17, so two notices are expected, the lock first, and
      // neither marked as granted.
      require_equal(notice_items(e.v()), Items{{{"lock", false}, {"mic-off", false}}, true});
      // Saved before the teacher state with its notice line is applied, so later steps can compare
      // against the bounds from before that notice.
      s.board_bounds = e.b().bounds;
      apply(e, notice_teacher_state(true));
      // The teacher's state goes in first, because under the student's state the board is not
      // editable. The pen is then chosen with nothing selected or picked, which gives the next
      // step a known start.
      e.on_board([](scene::Board& b, scene::Board::Cx&) {
        b.model.selection.clear();
        b.model.picked.reset();
        b.model.set_tool(scene::Tool::Pen);
      });
      return;
    default:
      fail("internal error: entered unreachable code");
  }
}

}  // namespace classroom_check::kit
