// A material window minimised in a live class: the teacher's minimise button hides it on both
// boards (the teacher's at once), a student's restore changes nothing on either side, and the
// teacher's chip brings it back in place, selected and in front.
#include "desktop/classroom/material_window.hpp"
#include "desktop/classroom/materials.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"
#include "room_class.hpp"

namespace room::testing {
namespace {

using Ids = std::vector<scene::Id>;

// Drives one class with a teacher's and a student's board in the same app. The helpers read the
// state of either side, so each step can be checked on both boards; the index and order helpers
// also find the buttons to press and the window in front.
class RoomMinimize : public RoomClass {
 protected:
  // The test indexes the lesson's pictures 0 and 1, so it needs both names; two distinct sources
  // also let placed() tell the windows apart.
  std::vector<std::string> picture_names() const override { return {"一.png", "二.png"}; }

  gui::Entity<scene::Board> board_of(const Side& s) { return app.read(v(s).classroom).board; }
  const scene::Board& b(const Side& s) { return app.read(board_of(s)); }
  // Gives the stored frame, which a minimised object keeps. Empty means the object has not reached
  // that board yet.
  std::optional<scene::Rect> frame(const Side& s, const base::Uuid& id) {
    const auto* o = b(s).model.doc.get(id);
    return o ? std::optional(o->frame) : std::nullopt;
  }
  // Minimised in the strip and hidden in the document, the window drawn nowhere.
  bool hides_exactly(const Side& s, const Ids& ids) {
    const scene::Board& board = b(s);
    // Both lists are compared whole, so an extra, repeated or reordered id fails. With no ids this
    // asks that nothing at all is minimised or hidden.
    if (board.minimized != ids || board.model.doc.hidden != ids) return false;
    for (const scene::Id& id : ids) {
      const auto* o = board.model.doc.get(id);
      // The document's own frame() must give nothing for a hidden object, although its stored
      // frame field is still there.
      if (!o || board.model.doc.frame(*o)) return false;
    }
    return true;
  }
  // The minimise button's element id carries the window's index, not its object id, so the
  // placement is computed here from the board's current state to translate one into the other.
  std::optional<std::uint64_t> window_index(const Side& s, const base::Uuid& id) {
    const scene::Board& board = b(s);
    const auto controls = [&board](const scene::SceneObject& o) {
      return classroom::has_controls(board, o, classroom::window_locks(board, o.id).controls);
    };
    for (const classroom::MaterialWindow& w :
         classroom::place_material_windows(board.model, board.minimized, controls))
      if (w.object == id) return w.index;
    return std::nullopt;
  }
  // The material ids on a board in drawing order.
  Ids windows(const Side& s) {
    Ids out;
    // The last entry is the window in front, which is what the callers read with back().
    for (const scene::SceneObject& o : b(s).model.doc.objects)
      if (b(s).locks().shared_ids.contains(o.id)) out.push_back(o.id);
    return out;
  }
  // Both sides as a failure shows them.
  std::string state_of(const base::Uuid& id) {
    std::string out;
    for (const Side* s : {&teacher, &student}) {
      const auto& scene = app.read(v(*s).live_document);
      const auto f = frame(*s, id);
      // Looked up with find, so an object missing from the replica prints "no" instead of throwing
      // while a failure is being described.
      const auto object = scene.replica.objects.find(id);
      out += std::string(s == &teacher ? "teacher" : "student") +
             ": hidden=" + std::to_string(b(*s).model.doc.hidden.size()) +
             " minimized=" + std::to_string(b(*s).minimized.size()) + " frame=" +
             (f ? std::to_string(f->position.x) + "," + std::to_string(f->position.y) : "none") +
             " front=" + (windows(*s).empty() ? "none" : windows(*s).back().to_string()) +
             " shared_minimized=" +
             (object != scene.replica.objects.end() && object->second.minimized ? "yes" : "no") +
             " in_flight=" + (scene.replica.in_flight ? "yes" : "no") +
             " failed=" + (scene.replica.failed ? scene.replica.failed->second : "") +
             " status=" + scene.status_text + "\n";
    }
    return out;
  }
  // Inserting gives the test no id back, so the object is found by its picture in the teacher's
  // replica; empty until it appears there.
  std::optional<base::Uuid> placed(const model::board::Source& source) {
    for (const auto& [key, material] : app.read(v(teacher).live_document).replica.objects)
      if (material.source == source) return key;
    return std::nullopt;
  }
};

TEST_F(RoomMinimize, TheTeachersMinimiseHidesForBothAndOnlyTheTeachersRestoreBringsItBack) {
  ASSERT_EQ(lesson.pictures.size(), 2u);
  ASSERT_TRUE(until([&] {
    return app.read(v(teacher).live_document).can_edit_materials &&
           app.read(v(student).live_document).room && !v(student).state.pending;
  }));
  v(teacher).live_document.update(
      app, [&](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx& cx) {
        // Inserted first, so this window lies below the second one and restoring it must visibly
        // change the order.
        s.insert_object(cloud_scene::ClassMaterial{"一", lesson.pictures[0]}, scene::Vec2{120, 100},
                        cx);
        s.insert_object(cloud_scene::ClassMaterial{"二", lesson.pictures[1]}, scene::Vec2{420, 160},
                        cx);
      });
  std::optional<base::Uuid> lower, upper;
  // Waits for equal frames and equal order on both boards, so later differences can come only from
  // minimising and restoring.
  ASSERT_TRUE(until([&] {
    lower = placed(lesson.pictures[0]);
    upper = placed(lesson.pictures[1]);
    return lower && upper && frame(teacher, *lower) && frame(student, *lower) &&
           frame(teacher, *lower) == frame(student, *lower) &&
           windows(teacher) == windows(student) && windows(teacher).size() == 2;
  })) << app.read(v(teacher).live_document).status_text;
  // With the other window in front now, finding the lower one last after the restore proves that
  // it was raised.
  ASSERT_EQ(windows(teacher).back(), *upper);
  const scene::Rect before = *frame(teacher, *lower);

  // The teacher's own board hides the window in the same update, before the class answers.
  const auto index = window_index(teacher, *lower);
  ASSERT_TRUE(index);
  ASSERT_TRUE(teacher.driver->click(gui::ElementId("material-minimize", *index)));
  // Checked with no wait after the click, so the hiding must come from the teacher's own board and
  // not from the class's answer.
  EXPECT_TRUE(hides_exactly(teacher, {*lower}));
  ASSERT_TRUE(until([&] {
    return hides_exactly(student, {*lower}) &&
           app.read(v(teacher).live_document).replica.objects.at(*lower).minimized &&
           !app.read(v(teacher).live_document).replica.in_flight;
  })) << app.read(v(teacher).live_document).status_text;
  // The answer has arrived by now; it must neither bring the window back nor list it a second
  // time.
  EXPECT_TRUE(hides_exactly(teacher, {*lower}));

  // The student's restore goes nowhere: both boards keep the window minimised.
  app.update(v(student).classroom,
             [&](classroom::ClassroomView& c, classroom::ClassroomView::Cx& cx) {
               c.restore_material(*lower, cx);
             });
  EXPECT_TRUE(hides_exactly(student, {*lower}));
  // The condition holds from the start, so these rounds wait for no particular state; they give a
  // late effect of the restore a chance to show before both boards are checked again.
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(until([] { return true; }));
  EXPECT_TRUE(hides_exactly(student, {*lower}));
  EXPECT_TRUE(hides_exactly(teacher, {*lower}));
  EXPECT_TRUE(app.read(v(student).live_document).replica.minimize_requests.empty());

  // The teacher's chip restores: at once on the teacher's board, selected and in front.
  ASSERT_TRUE(teacher.driver->click(gui::ElementId("minimized", 0)));
  EXPECT_TRUE(hides_exactly(teacher, {}));
  EXPECT_EQ(b(teacher).model.picked, *lower);
  EXPECT_EQ(b(teacher).model.selected(), *lower);
  EXPECT_EQ(windows(teacher).back(), *lower);
  // The student must get the old frame and the teacher's new order, and the request must have
  // finished, before the teacher's board is checked a last time.
  ASSERT_TRUE(until([&] {
    return hides_exactly(student, {}) && frame(student, *lower) == before &&
           windows(student) == windows(teacher) &&
           !app.read(v(teacher).live_document).replica.objects.at(*lower).minimized &&
           !app.read(v(teacher).live_document).replica.in_flight;
  })) << state_of(*lower);
  EXPECT_EQ(frame(teacher, *lower), before);
  EXPECT_TRUE(hides_exactly(teacher, {}));
}

}  // namespace
}  // namespace room::testing
