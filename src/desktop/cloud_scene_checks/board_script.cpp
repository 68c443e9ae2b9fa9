/*
 * Plays one numbered step of a scripted classroom run on a live scene, ending the run with a
 * message when a result is not as expected. Many steps act on the board and check it in the same
 * call, so a change has to show locally without waiting for the server. Steps lean on earlier
 * ones: a preparation is pinned before its item is inserted, and a material must be listed before
 * it is dragged, scaled or deleted. Some steps return quietly for the wrong role, while others
 * demand a student. The own-stroke history steps are handed to `ink_history`, whose returned
 * message becomes the failure.
 */
#include "desktop/cloud_scene_checks/board_script.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/checks/pictures.hpp"
#include "desktop/check_support/failure.hpp"
#include "desktop/cloud_scene_checks/probes.hpp"
#include "desktop/scene/check_probe.hpp"

namespace cloud_scene_checks {

namespace {

using check_support::fail;
using check_support::require;
using check_support::require_equal;

constexpr std::string_view kConfirmedEarly = "a material confirmed before the server answered";
constexpr std::string_view kNotStudent = "assertion failed: !self.teacher";
constexpr std::string_view kUnreachable = "internal error: entered unreachable code";

// Where the courseware fixture lies when the environment names none: the source tree's, in
// builds with tests.
#ifdef PELU_COURSEWARE_FIXTURE_DIR
constexpr const char* kBuiltInCourseware = PELU_COURSEWARE_FIXTURE_DIR;
#else
constexpr const char* kBuiltInCourseware = "";
#endif

std::string frame_text(const scene::Rect& r) {
  // Four `%g` numbers take at most 13 characters each, 60 with the punctuation, so 96 is enough.
  // `%g` keeps six significant digits: 1234.567 reads 1234.57, and frames differing by less than
  // that compare as equal text.
  char text[96];
  std::snprintf(text, sizeof text, "(%g, %g, %g, %g)", r.position.x, r.position.y, r.size.x,
                r.size.y);
  return text;
}

// The object's frame on the board; the run ends without one.
scene::Rect board_frame(const scene::Board& b, const Uuid& id) {
  const scene::SceneObject* object = b.model.doc.get(id);
  if (!object) fail(std::string(check_support::kNoneUnwrapped));
  return object->frame;
}

// A board point as the pointer handlers take it: pixels from the board element's corner.
scene::Vec2 to_view(const scene::Board& b, scene::Vec2 p) {
  // At zoom 2 and pan (10, 0), the board point (60, 90) becomes (130, 180).
  return {p.x * b.model.zoom + b.model.pan.x, p.y * b.model.zoom + b.model.pan.y};
}

// Drags through the same pointer handlers a mouse would use. `from` and `by` are in board units,
// so at zoom 2 a `by` of (110, 35) covers 220 by 70 pixels. The board is left with the Select
// tool.
void drag(scene::Board& b, const Uuid& id, scene::Vec2 from, scene::Vec2 by, scene::Board::Cx& cx) {
  b.model.tool = scene::Tool::Select;
  // Both ends are converted before the press, so nothing the gesture does to zoom or pan can shift
  // the target.
  const scene::Vec2 start = to_view(b, from);
  const scene::Vec2 end = to_view(b, {from.x + by.x, from.y + by.y});
  b.pointer_down(start.x, start.y, id, cx);
  b.pointer_move((start.x + end.x) / 2, (start.y + end.y) / 2, true, cx);
  b.pointer_move(end.x, end.y, true, cx);
  b.pointer_up(end.x, end.y, cx);
}

scene::Vec2 centre(const scene::Rect& r) {
  return {r.position.x + r.size.x / 2, r.position.y + r.size.y / 2};
}

// Where the test stroke starts: the material's corner, or its first PDF page's where that page
// overlaps the frame.
scene::Vec2 stroke_start(const scene::Board& b, const Uuid& id) {
  const scene::Rect frame = board_frame(b, id);
  // The dereference relies on `board_frame` above, which has already ended the run if the object
  // is missing.
  const auto pages = b.model.doc.pdf_pages_on_board(*b.model.doc.get(id));
  if (pages.empty() || !scene::overlaps_strictly(pages.front().rect, frame)) return frame.position;
  // Gives the upper left corner of the overlap: a frame at (60, 90) with a page at (80, 70) gives
  // (80, 90).
  return {std::max(frame.position.x, pages.front().rect.position.x),
          std::max(frame.position.y, pages.front().rect.position.y)};
}

// Where a drag takes a material: inside its corner, clear of the test stroke.
scene::Vec2 grip_point(const scene::Rect& r) {
  // A 200 wide material is gripped 12 in from its edge, a 20 wide one 5 in, so the point stays
  // inside small materials as well. The test stroke begins 20 right and 35 down of its own start.
  return {r.position.x + std::min(12.0f, r.size.x / 4),
          r.position.y + std::min(12.0f, r.size.y / 4)};
}

// The test pictures outlive the step: their sends read them afterwards.
std::vector<checks::SameNamePictures>& held_pictures() {
  // Static, so the pictures last until the program exits; each run of step 50 adds another set.
  static std::vector<checks::SameNamePictures> held;
  return held;
}

}  // namespace

// Steps 37 and 38 undo and redo; 39 scales and 40 deletes the first stroke named by the newest
// undo entry. Gives a message when that entry is missing or empty. Nothing is returned on success,
// and equally for a step number that is not one of these four.
std::optional<std::string> ink_history(CloudScene& s, int step, Cx& cx) {
  if (step == 37 || step == 38) {
    cx.update(s.board, [&](scene::Board& b, scene::Board::Cx& bcx) {
      b.model.set_tool(scene::Tool::Pen);  // the first tool; ends the gesture in progress
      b.model.selection.clear();
      b.model.picked.reset();
      b.undo_redo(step == 38, bcx);
    });
    return std::nullopt;
  }
  if (step != 39 && step != 40) return std::nullopt;
  if (s.ink.history.undo.empty() || s.ink.history.undo.back().empty()) return "ink history missing";
  // Copied out before the board is updated, so the edit does not depend on the history entry
  // staying where it is.
  const Uuid target = s.ink.history.undo.back().front().id;
  cx.update(s.board, [&](scene::Board& b, scene::Board::Cx& bcx) {
    b.model.set_tool(scene::Tool::Select);
    b.model.selection = {target};
    b.model.picked = target;
    if (step == 39) {
      // A locked stroke is left as it is, and the step still counts as done.
      if (!b.is_locked(target)) b.scale_selection(1.2f, bcx);
    } else {
      // The board's delete: its pending eraser deletions when there are any, else the stroke.
      b.commit_pending_erase(bcx);
    }
  });
  return std::nullopt;
}

// Runs the step with the given number; a number with no branch ends the run. Each step looks its
// material up again, so nothing is carried over between calls except what the scene itself holds.
void courseware_fixture_step(CloudScene& s, std::uint64_t step, Cx& cx) {
  // The first listed material, by value because the list ends with the call. An empty list ends
  // the run.
  const auto first = [&]() -> ListedObject {
    const auto listed = listed_materials(s);
    if (listed.empty()) fail(std::string(check_support::kNoneUnwrapped));
    return listed.front();
  };
  // Passes when no material is listed; otherwise each one must still be unknown to the replica's
  // confirmed objects.
  const auto none_confirmed = [&] {
    for (const ListedObject& o : listed_materials(s))
      require(!s.replica.objects.contains(o.id), kConfirmedEarly);
  };
  const auto on_board = [&](auto&& action) {
    // A failure comes back out of the board's update as a value and is thrown again here.
    return check_support::thrown_again(
        cx.update(s.board, [&](scene::Board& b, scene::Board::Cx& bcx) {
          return check_support::caught([&] { return action(b, bcx); });
        }));
  };
  switch (step) {
    case 0: {
      // The items of the version pinned here are what steps 1 and 8 insert, so they must have
      // arrived before those steps run.
      require(!s.lesson.preparations.empty(), "published prep missing");
      s.pin_preparation_version(s.lesson.preparations.front().id, cx);
      return;
    }
    case 1: {
      require(!s.lesson.pinned_items.empty(), "pinned preparation has no items");
      s.insert_object(s.lesson.pinned_items.front(), scene::Vec2{60, 90}, cx);
      // Counts all objects in the document, so the board has to be empty before this step.
      require(cx.read(s.board).model.doc.objects.size() == 1,
              "insert must be visible before HTTP acknowledgement");
      none_confirmed();
      return;
    }
    case 2: {
      const ListedObject material = first();
      on_board([&](scene::Board& b, scene::Board::Cx& bcx) {
        const scene::Rect before = board_frame(b, material.id);
        drag(b, material.id, grip_point(before), {110, 35}, bcx);
        // Any change of position will do; the exact distance is not checked, only that the move
        // shows within the same update.
        require(!(board_frame(b, material.id).position == before.position),
                "drag waited for server");
      });
      return;
    }
    case 3:
      // Acts on whatever is picked at the time; with nothing picked, or a locked object, the step
      // does nothing.
      on_board([](scene::Board& b, scene::Board::Cx& bcx) {
        if (b.model.picked && !b.is_locked(*b.model.picked)) b.scale_selection(1.2f, bcx);
      });
      return;
    case 4: {
      const ListedObject material = first();
      on_board([&](scene::Board& b, scene::Board::Cx& bcx) {
        b.model.picked = material.id;
        b.delete_selection(bcx);
      });
      return;
    }
    // Undo after the deletion must not bring a shared object back. The ids listed before the undo
    // are the only ones allowed after it, and the media held for the deleted material must be gone
    // as well.
    case 5: {
      none_confirmed();
      std::set<Uuid> before;
      for (const ListedObject& o : s.replica.listed_objects()) before.insert(o.id);
      on_board([](scene::Board& b, scene::Board::Cx& bcx) { b.undo_redo(false, bcx); });
      // One-way check: with {A} listed before, an empty list afterwards passes, but {A, B} fails.
      for (const ListedObject& o : s.replica.listed_objects())
        require(before.contains(o.id), "undo resurrected deleted shared ID");
      // These demand entirely empty stores, so the step fits only a board with no other image,
      // PDF, video or web page left.
      require(s.images.empty(), "deleted image texture retained");
      require(s.pdf_pages.empty(), "deleted PDF retained");
      require(s.videos.empty(), "deleted video retained");
      require(s.web_pages.empty(), "deleted web retained");
      const scene::Board& b = cx.read(s.board);
      require(b.embedded().page_hosts.empty(), "deleted web retained");
      require(b.embedded().videos.empty(), "deleted player retained");
      return;
    }
    // A student tries to scale, delete, raise and page a material in turn. Reading the frame at
    // the end covers the deletion too, since `board_frame` ends the run for an object that is
    // gone.
    case 6: {
      require(!s.teacher, kNotStudent);
      const ListedObject material = first();
      on_board([&](scene::Board& b, scene::Board::Cx& bcx) {
        const scene::Rect before = board_frame(b, material.id);
        b.model.picked = material.id;
        b.scale_selection(2.0f, bcx);
        b.delete_object(material.id, bcx);
        if (b.raise(material.id)) b.objects_changed(bcx);
        b.reading().turn_pdf_page(b, material.id, 1, bcx);
        require_equal(frame_text(board_frame(b, material.id)), frame_text(before));
      });
      return;
    }
    case 7: {
      const ListedObject material = first();
      on_board([&](scene::Board& b, scene::Board::Cx& bcx) {
        // A shared PDF turns its reading view's page; the page shown is that one.
        b.reading().turn_pdf_page(b, material.id, 1, bcx);
        const auto shown = b.pdf_page_info(material.id);
        // Pages count from 0, so index 1 is the second page; the step expects the PDF to stand on
        // the first page when it begins.
        require(shown && shown->first == 1, "page did not change immediately");
      });
      return;
    }
    case 8: {
      require(!s.lesson.pinned_items.empty(), "pinned preparation has no items");
      s.insert_object(s.lesson.pinned_items.front(), scene::Vec2{480, 90}, cx);
      // Exactly two are expected: the material already listed and this second copy of the same
      // item.
      require_equal(listed_materials(s).size(), std::size_t{2});
      return;
    }
    // Two copies of one PDF must keep their own page. With step 7 having turned the first copy and
    // step 8 having added another, the pages are 1 and 0; the copy still on page 0 is then
    // deleted.
    case 9: {
      const auto states = pdf_page_states(cx.read(s.board));
      require_equal(states.size(), std::size_t{2});
      std::optional<Uuid> on_first;
      std::set<std::uint64_t> pages;
      for (const auto& [id, state] : states) {
        pages.insert(state.second);
        if (state.second == 0) on_first = id;
      }
      // If the copies shared a page, the set would hold one number and fail. Passing also proves
      // that some copy stands on page 0, so `on_first` has a value when it is dereferenced below.
      require(pages == std::set<std::uint64_t>{0, 1}, "PDF instances shared page state");
      on_board([&](scene::Board& b, scene::Board::Cx& bcx) {
        // The board deletes its selection before its picked object: select the one instance.
        b.model.selection = {*on_first};
        b.model.picked = *on_first;
        b.delete_selection(bcx);
      });
      return;
    }
    case 10:
    case 11: {
      require(s.ink.enabled, "student permission not delivered");
      const ListedObject material = first();
      // Counted before the stroke, as the baseline for the check after it.
      const std::size_t confirmed = s.ink.confirmed().size();
      on_board([&](scene::Board& b, scene::Board::Cx& bcx) {
        const scene::Vec2 start = stroke_start(b, material.id);
        b.model.tool = scene::Tool::Pen;
        // A short wave near the material's (or its first page's) upper left corner.
        const scene::Vec2 press = to_view(b, {start.x + 20, start.y + 35});
        b.pointer_down(press.x, press.y, std::nullopt, bcx);
        // The wave runs 69.3 pixels to the right and swings up to 12 pixels either way, in view
        // pixels, so its size on the board shrinks as the zoom grows.
        for (int i = 1; i <= 99; ++i)
          b.pointer_move(press.x + 0.7f * static_cast<float>(i),
                         press.y + 12.0f * std::sin(0.1f * static_cast<float>(i)), true, bcx);
        b.finish_gesture(bcx);
      });
      // The new stroke must be on the board beside the confirmed ones at once. The sum holds only
      // if no earlier stroke is still waiting for its answer.
      require(board_ink_objects(s, cx).size() == confirmed + 1,
              "ink missing before acknowledgement");
      return;
    }
    // Needs at least one confirmed stroke of the student's own and one of somebody else's; the run
    // ends if either is missing. Deleting the other's stroke must leave it in the document, while
    // the student's own is scaled.
    case 12: {
      require(!s.teacher, kNotStudent);
      std::optional<Uuid> own, other;
      for (const auto& [id, head] : s.ink.confirmed()) {
        if (s.ink.own(head) && !own) own = id;
        if (!s.ink.own(head) && !other) other = id;
      }
      const Uuid theirs = check_support::unwrap(other);
      const Uuid mine = check_support::unwrap(own);
      on_board([&](scene::Board& b, scene::Board::Cx& bcx) {
        b.model.tool = scene::Tool::Select;
        b.model.picked = theirs;
        b.delete_selection(bcx);
        b.model.picked = mine;
        b.scale_selection(1.3f, bcx);
        require(b.model.doc.get(theirs) != nullptr, "student removed teacher stroke");
      });
      return;
    }
    case 13:
    case 14:
    case 15: {
      const ListedObject material = first();
      const auto command = step == 13   ? scene::video::VideoCommand::Play
                           : step == 14 ? scene::video::VideoCommand::Seek
                                        : scene::video::VideoCommand::Pause;
      on_board([&](scene::Board& b, scene::Board::Cx& bcx) {
        // Only the seek carries a position, 7.0; play and pause pass 0.
        b.media().control_video(b, material.id, command, step == 14 ? 7.0 : 0.0, bcx);
      });
      return;
    }
    case 16:
    case 17:
    case 18: {
      const ListedObject material = first();
      const std::uint32_t action = step == 16 ? 4 : step == 17 ? 10 : 0;
      on_board([&](scene::Board& b, scene::Board::Cx& bcx) {
        b.media().activate_web_page(b, material.id, action, bcx);
      });
      return;
    }
    // A student's scroll, zoom and page turn must leave the PDF's view and frame as they were. On
    // the teacher's side the step does nothing.
    case 19:
    case 24:
    case 28: {
      if (s.teacher) return;
      const ListedObject material = first();
      on_board([&](scene::Board& b, scene::Board::Cx& bcx) {
        // Gives a copy of the view, or none when the PDF has no entry, so the earlier state
        // survives whatever the calls below do to the map.
        const auto view_of = [&] {
          const auto v = b.model.doc.pdf_views.find(material.id);
          return v == b.model.doc.pdf_views.end() ? std::optional<scene::PdfView>()
                                                  : std::optional(v->second);
        };
        const auto view = view_of();
        const scene::Rect frame = board_frame(b, material.id);
        const bool scrolled =
            b.reading().scroll_pdf(b, material.id, 0, -120, scene::PdfZoomRequest{0, 0, 1.3f}, bcx);
        b.reading().turn_pdf_page(b, material.id, 2, bcx);
        require(!scrolled, "a student read the PDF apart");
        const auto now = view_of();
        // Presence is compared first: once both sides agree on it and `now` has a value, `view`
        // has one too and can be dereferenced.
        const bool same_view =
            now.has_value() == view.has_value() && (!now || now->same_position(*view));
        require(same_view && board_frame(b, material.id) == frame, "a student moved the PDF");
      });
      return;
    }
    // Teacher only: one page forward in step 20, one back in step 21.
    case 20:
    case 21: {
      if (!s.teacher) return;
      const ListedObject material = first();
      on_board([&](scene::Board& b, scene::Board::Cx& bcx) {
        b.reading().turn_pdf_page(b, material.id, step == 20 ? 1 : -1, bcx);
      });
      return;
    }
    case 22:
    case 26:
    case 29:
    case 30:
      // Accepted without doing anything, so these numbers do not end in the failure at the bottom.
      return;
    case 23:
    case 25: {
      if (!s.teacher) return;
      const ListedObject material = first();
      on_board([&](scene::Board& b, scene::Board::Cx& bcx) {
        const auto before = b.model.doc.pdf_views.find(material.id);
        require(before != b.model.doc.pdf_views.end(), "no entry found for key");
        // A copy, since the entry itself is what the scroll is expected to change; the entry is
        // looked up again afterwards for the same reason.
        const scene::PdfView was = before->second;
        b.reading().scroll_pdf(b, material.id, 0, step == 23 ? -120.0f : -260.0f, std::nullopt,
                               bcx);
        const auto after = b.model.doc.pdf_views.find(material.id);
        require(after != b.model.doc.pdf_views.end(), "no entry found for key");
        // The PDF needs room to scroll in this direction: a view already at its end would stay put
        // and fail here.
        require(!after->second.same_position(was), "reading input waited for network");
      });
      return;
    }
    case 33:
    case 34:
      // Undo in step 33, redo in step 34, with the Select tool; steps 37 and 38 do the same with
      // the Pen tool and an empty selection.
      on_board([&](scene::Board& b, scene::Board::Cx& bcx) {
        b.model.tool = scene::Tool::Select;
        b.undo_redo(step == 34, bcx);
      });
      return;
    case 36: {
      const ListedObject material = first();
      on_board([&](scene::Board& b, scene::Board::Cx& bcx) {
        // The shared layout raises only the selected object: select it first, as a click does.
        b.model.tool = scene::Tool::Select;
        b.model.selection = {material.id};
        b.model.picked = material.id;
        // The board is told of a change only when `raise` reports one; a locked material is
        // skipped.
        if (!b.is_locked(material.id) && b.raise(material.id)) b.objects_changed(bcx);
      });
      return;
    }
    case 37:
    case 38:
    case 39:
    case 40:
      // The own-stroke history: undo, redo, and an edit of the stroke its newest step names.
      if (auto failed = ink_history(s, static_cast<int>(step), cx)) fail(*failed);
      return;
    // A student allowed to edit materials still must not arrange them. Two handle drags and a
    // whole drag are tried, then frame, stacking order and the queue of layout changes are all
    // checked.
    case 41: {
      require(!s.teacher && s.can_edit_materials, "an authorized student");
      const ListedObject material = first();
      on_board([&](scene::Board& b, scene::Board::Cx& bcx) {
        const scene::Rect before = board_frame(b, material.id);
        // The order is recorded because a drag could raise the material without moving it, which
        // the frame alone would not show.
        std::vector<scene::Id> order;
        for (const scene::SceneObject& o : b.model.doc.objects) order.push_back(o.id);
        // The top edge's handle and the lower right one, each dragged by (90, 40); then the
        // whole material from its centre by (120, 60).
        const struct {
          scene::Vec2 at;
          scene::Grip grip;
        } handles[] = {{{before.position.x + 20, before.position.y}, scene::Grip{true, 0, -1}},
                       {{before.right(), before.bottom()}, scene::Grip{true, 1, 1}}};
        b.model.tool = scene::Tool::Select;
        for (const auto& handle : handles) {
          // `press_handle` gets the point with the board's origin added, while the move and
          // release below take it from the board element's corner. Both drags start from `before`,
          // which fits as long as the first one moved nothing.
          const scene::Vec2 at = to_view(b, handle.at);
          b.press_handle(material.id, {at.x + b.bounds.origin.x, at.y + b.bounds.origin.y},
                         handle.grip, bcx);
          b.pointer_move(at.x + 90, at.y + 40, true, bcx);
          b.pointer_up(at.x + 90, at.y + 40, bcx);
        }
        drag(b, material.id, centre(before), {120, 60}, bcx);
        std::vector<scene::Id> now;
        for (const scene::SceneObject& o : b.model.doc.objects) now.push_back(o.id);
        require_equal(frame_text(board_frame(b, material.id)), frame_text(before),
                      "an authorized student arranged a material");
        require(now == order, "an authorized student arranged a material");
      });
      // Catches a change that was queued although the board looks untouched. Nothing may be
      // waiting or in flight from earlier steps either.
      require(s.replica.local_placements.empty() && !s.replica.in_flight,
              "an authorized student queued a layout change");
      return;
    }
    // Sends two pictures that share a file name to different places, one directly after the other.
    case 50: {
      auto pictures = checks::write_same_name_pictures();
      require(pictures.has_value(), "test pictures");
      // Read before the set is moved into the held list, after which `pictures` no longer owns it.
      const auto paths = pictures->paths();
      held_pictures().push_back(std::move(*pictures));
      s.send_local_file(paths[0], scene::Vec2{520, 120}, cx);
      s.send_local_file(paths[1], scene::Vec2{560, 160}, cx);
      return;
    }
    case 51:
    case 52: {
      const std::vector<ListedObject> listed = s.replica.listed_objects();
      if (listed.empty()) fail(std::string(check_support::kNoneUnwrapped));
      const ListedObject* top = &listed.front();
      // The topmost object wins, and among equals the later in the list: depths 3, 5, 5 pick the
      // third.
      for (const ListedObject& o : listed)
        if (o.placement.z_index >= top->placement.z_index) top = &o;
      const Uuid id = top->id;
      on_board([&](scene::Board& b, scene::Board::Cx& bcx) { b.delete_object(id, bcx); });
      return;
    }
    case 60: {
      const char* given = std::getenv("WEXA_COURSEWARE_FIXTURE");
      // The environment's folder takes precedence over the built-in one.
      const std::string folder = given ? given : kBuiltInCourseware;
      s.send_local_file(folder, scene::Vec2{80, 60}, cx);
      return;
    }
    default:
      break;
  }
  // Courseware steps: 61 clicks as teacher, 63 as student, 65 and 66 turn a page as teacher. 62
  // and 64, and the other role in each of these, only require that courseware is there.
  if ((step >= 61 && step <= 66) || step >= 10000) {
    if (s.courseware.controls.empty()) fail("courseware missing");
    // The first control in the container's order; the steps do not tell several coursewares apart.
    const Uuid id = s.courseware.controls.begin()->first;
    const scene::Board& b = cx.read(s.board);
    // Without a page host on this board there is nothing to click or turn, and the step ends
    // without failing.
    if (!b.embedded().page_hosts.contains(id)) return;
    if (step == 61 && s.teacher) scene::CheckProbe::click_page_element(b, id, 0);
    if (step == 63 && !s.teacher) scene::CheckProbe::click_page_element(b, id, 1);
    if ((step == 65 || step == 66) && s.teacher) {
      // The turn goes through the window bar's stepper, which shows only for a deck of pages
      // and turns only with the page's grant.
      const auto pages = b.media().courseware_page_info(id);
      require(pages && pages->count > 1 && pages->operable,
              "the deck offers its pages to the window bar");
      on_board(
          [&](scene::Board& bd, scene::Board::Cx&) { bd.media().turn_courseware_page(id, 1); });
    }
    if (step >= 10000 && s.teacher)
      scene::CheckProbe::click_page_element(b, id, static_cast<std::uint32_t>(step - 10000));
    return;
  }
  // Reached by numbers that no branch above takes, such as 27 or 35.
  fail(std::string(kUnreachable));
}

}  // namespace cloud_scene_checks
