/*
 * Reads what a room's board holds and judges whether two rooms agree after a change to a stroke.
 * read_room_ink gathers one room's reading inside an update, and both step functions reuse it for
 * a single field. The two predicates only compare finished readings, so they need readings taken
 * with the settled flag asked for.
 */
#include "desktop/room_checks/ink_history_check.hpp"

#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/room_checks/room_step.hpp"

namespace room_checks::ink_history_check {

bool step_converged(const RoomInk& acting, const RoomInk& other, std::uint64_t recorded,
                    std::size_t starting_strokes, bool removed) {
  // With 7 recorded before the action, two rooms still at 7 have not seen it yet; both at 8 go on
  // to the next tests.
  if (acting.saved_revision != other.saved_revision || recorded >= acting.saved_revision)
    return false;
  if (!acting.settled || !other.settled) return false;
  if (acting.strokes != other.strokes) return false;
  // Starting from 2 strokes, 1 is expected after a removal and 2 otherwise. From 0 the subtraction
  // would wrap, which the test for more than 0 below rejects.
  const std::size_t expected = removed ? starting_strokes - 1 : starting_strokes;
  return starting_strokes > 0 && acting.strokes.size() == expected;
}

bool share_two_strokes(const RoomInk& teacher, const RoomInk& student) {
  return teacher.settled && student.settled && teacher.strokes.size() == 2 &&
         teacher.strokes == student.strokes;
}

RoomInk read_room_ink(room::RoomView& view, bool ask_settled, room::RoomView::Cx& cx) {
  RoomInk out;
  // Without a live document the reading keeps revision 0 and no strokes.
  if (view.live_document) {
    const cloud_scene::CloudScene& s = cx.read(view.live_document);
    out.saved_revision = s.replica.applied_revision;
    out.strokes = stroke_snapshots(cx.read(s.board).model.doc.objects.items());
  }
  // When not asked, settled stays false, and neither predicate above can pass on such a reading.
  if (ask_settled) out.settled = view.board_revision_settled(cx);
  return out;
}

std::expected<std::vector<StrokeSnapshot>, std::string> stroke_snapshot(
    gui::App& app, gui::AnyWindowHandle window, const gui::Entity<room::RoomView>& room) {
  return room_step<std::vector<StrokeSnapshot>>(
      app, window, room, [](room::RoomView& view, gui::Window&, room::RoomView::Cx& cx) {
        return read_room_ink(view, false, cx).strokes;
      });
}

std::expected<std::uint64_t, std::string> saved_revision(gui::App& app, gui::AnyWindowHandle window,
                                                         const gui::Entity<room::RoomView>& room) {
  return room_step<std::uint64_t>(app, window, room,
                                  [](room::RoomView& view, gui::Window&, room::RoomView::Cx& cx) {
                                    return read_room_ink(view, false, cx).saved_revision;
                                  });
}

}  // namespace room_checks::ink_history_check
