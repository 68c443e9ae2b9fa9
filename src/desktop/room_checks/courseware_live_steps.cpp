/*
 * Answers each question about one client's board in a single update and returns either the answer
 * or an error text. The waiting conditions go through polled, which takes a fresh reading with
 * read_board and hands it to the rule of the same name. The remaining reads and the room actions
 * go through room_step and do not force a frame here. Nothing is kept between calls, so an answer
 * describes only the moment it was taken, and a caller that waits has to ask again.
 */
#include "desktop/room_checks/courseware_live_steps.hpp"

#include "desktop/check_support/waits.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/gui/app/context_impl.hpp"
#include "desktop/room_checks/room_step.hpp"

namespace room_checks::courseware_live_check {

namespace {

// Every instance's shared "state" ({path, data}; null when missing), in id order as the rows:
// the controls are kept by id.
std::vector<Json> states_of(const cloud_scene::CloudScene& scene) {
  // An instance without a state still takes its slot, so that the same index means the same
  // instance here and in the rows.
  std::vector<Json> states;
  states.reserve(scene.courseware.controls.size());
  for (const auto& [id, c] : scene.courseware.controls)
    states.push_back(base::json::member_or_null(c.record, "state"));
  return states;
}

// One read of the room view's board view in an update of the room view.
template <class R, class F>
StepAnswer<R> on_scene(gui::App& app, gui::AnyWindowHandle window, const Room& room, F f) {
  // The callback gets the scene by reference inside the update, so what it returns should be a
  // copy that holds no reference into the scene.
  return room_step<R>(app, window, room,
                      [&](room::RoomView& v, gui::Window&, room::RoomView::Cx& cx) {
                        return f(v, cx.read(v.live_document), cx);
                      });
}

// Keeps two outcomes apart: false means the condition does not hold yet, while an error means the
// board could not be read and is passed on unchanged.
template <class F>
StepAnswer<bool> polled(gui::App& app, gui::AnyWindowHandle window, const Room& room, F holds) {
  auto reading = read_board(app, window, room);
  if (!reading) return std::unexpected(reading.error());
  return holds(*reading);
}

}  // namespace

StepAnswer<BoardReading> read_board(gui::App& app, gui::AnyWindowHandle window, const Room& room) {
  return window_step<BoardReading>(app, window, [&](gui::Window& w, gui::App& a) {
    // Drawn before the room is read, so whatever this frame changes is already part of the
    // reading.
    check_support::force_frame(w, a);
    // The result of the inner read is carried out of room.update as a value and unpacked outside
    // it, so a failure while reading is raised again only after the update has returned.
    return check_support::thrown_again(
        room.update(a, [&](room::RoomView& v, room::RoomView::Cx& cx) {
          return check_support::caught([&] {
            BoardReading reading;
            // Rows, states and the settled flag are taken in the same update and so describe one
            // moment. Read in separate updates, a new hash could be paired with an older state or
            // flag.
            const cloud_scene::CloudScene& scene = cx.read(v.live_document);
            reading.rows = scene.courseware_revisions();
            reading.states = states_of(scene);
            reading.settled = v.board_revision_settled(cx);
            return reading;
          });
        }));
  });
}

StepAnswer<bool> deck_loaded(gui::App& app, gui::AnyWindowHandle window, const Room& room) {
  // The single BoardReading argument selects the rule's overload, not this function; the polling
  // steps below work the same way.
  return polled(app, window, room, [](const BoardReading& r) { return deck_loaded(r); });
}

StepAnswer<bool> anim_step_seen(gui::App& app, gui::AnyWindowHandle window, const Room& room,
                                bool teacher, const std::vector<Json>& accepted,
                                const Json& previous) {
  // Capturing by reference is enough, because polled calls the condition before it returns and
  // does not keep it.
  return polled(app, window, room, [&](const BoardReading& r) {
    return anim_step_seen(r, teacher, accepted, previous);
  });
}

StepAnswer<bool> literacy_loaded(gui::App& app, gui::AnyWindowHandle window, const Room& room) {
  return polled(app, window, room, [](const BoardReading& r) { return literacy_loaded(r); });
}

StepAnswer<bool> set_opened(gui::App& app, gui::AnyWindowHandle window, const Room& room) {
  return polled(app, window, room, [](const BoardReading& r) { return set_opened(r); });
}

StepAnswer<bool> mark_logged(gui::App& app, gui::AnyWindowHandle window, const Room& room,
                             std::size_t mark) {
  return polled(app, window, room, [mark](const BoardReading& r) { return mark_logged(r, mark); });
}

StepAnswer<bool> page_reached(gui::App& app, gui::AnyWindowHandle window, const Room& room,
                              bool teacher, std::uint64_t target) {
  // Polling can miss a page shown only between two readings. The follower's rule accepts later
  // pages, so a missed page does not leave its wait hanging.
  return polled(app, window, room,
                [&](const BoardReading& r) { return page_reached(r, teacher, target); });
}

StepAnswer<bool> loaded(gui::App& app, gui::AnyWindowHandle window, const Room& room) {
  return polled(app, window, room, [](const BoardReading& r) { return loaded(r); });
}

StepAnswer<bool> next_seen(gui::App& app, gui::AnyWindowHandle window, const Room& room) {
  return polled(app, window, room, [](const BoardReading& r) { return next_seen(r); });
}

StepAnswer<bool> grant_seen(gui::App& app, gui::AnyWindowHandle window, const Room& room) {
  // Holds as soon as the row names an editing student; which student it is does not get compared.
  return polled(app, window, room, [](const BoardReading& r) { return grant_seen(r); });
}

StepAnswer<bool> pick_seen(gui::App& app, gui::AnyWindowHandle window, const Room& room,
                           const Json& expected) {
  // The pick is compared as a whole list, so an extra character or another order does not count as
  // seen.
  return polled(app, window, room, [&](const BoardReading& r) { return pick_seen(r, expected); });
}

StepAnswer<Json> page_data(gui::App& app, gui::AnyWindowHandle window, const Room& room) {
  return on_scene<Json>(app, window, room,
                        [](room::RoomView&, const cloud_scene::CloudScene& s, auto&) {
                          // Only the states are filled, which is all the data rule reads. The rows
                          // stay empty and settled stays false, so this reading would fail
                          // in_step, and the data returned may come from a page that is not in
                          // step.
                          BoardReading r;
                          r.states = states_of(s);
                          return courseware_live_check::page_data(r);
                        });
}

StepAnswer<std::vector<Json>> courseware_states(gui::App& app, gui::AnyWindowHandle window,
                                                const Room& room) {
  return on_scene<std::vector<Json>>(
      app, window, room,
      [](room::RoomView&, const cloud_scene::CloudScene& s, auto&) { return states_of(s); });
}

StepAnswer<LiteracyStatus> literacy_status(gui::App& app, gui::AnyWindowHandle window,
                                           const Room& room) {
  return on_scene<LiteracyStatus>(
      app, window, room, [](room::RoomView&, const cloud_scene::CloudScene& s, auto&) {
        // The fields are filled by position: tracked, sent, waiting, notice. Uploaded marks count
        // as sent and pending ones as waiting; both are numbers, so swapping them would still
        // compile and exchange the two counts.
        return literacy_status(LiteracyState{s.marks.literacy_active, s.marks.uploaded,
                                             s.marks.pending, s.marks.notice});
      });
}

StepAnswer<std::string> board_summary(gui::App& app, gui::AnyWindowHandle window,
                                      const Room& room) {
  return room_step<std::string>(app, window, room,
                                [](room::RoomView& v, gui::Window&, room::RoomView::Cx& cx) {
                                  return v.board_sync_summary(cx);
                                });
}

StepAnswer<bool> room_action(gui::App& app, gui::AnyWindowHandle window, const Room& room,
                             std::uint64_t action) {
  return room_step<bool>(app, window, room,
                         [action](room::RoomView& v, gui::Window&, room::RoomView::Cx& cx) {
                           // True only says that the action was handed to the room, not that it
                           // took effect; the effect has to be read from the board afterwards.
                           v.handle_room_action(action, cx);
                           return true;
                         });
}

StepAnswer<bool> room_action_when_idle(gui::App& app, gui::AnyWindowHandle window, const Room& room,
                                       std::uint64_t action) {
  return room_step<bool>(app, window, room,
                         [action](room::RoomView& v, gui::Window&, room::RoomView::Cx& cx) {
                           // The test and the sending share one update, so no other command can
                           // start in between. False means nothing was sent and the caller may try
                           // again.
                           if (v.state.pending) return false;
                           v.handle_room_action(action, cx);
                           return true;
                         });
}

StepAnswer<std::uint64_t> call_phase(gui::App& app, gui::AnyWindowHandle window, const Room& room) {
  return room_step<std::uint64_t>(app, window, room,
                                  [](room::RoomView& v, gui::Window&, room::RoomView::Cx& cx) {
                                    // The phase is passed on as the plain number the snapshot
                                    // holds.
                                    return v.media_check_snapshot(cx.app()).phase;
                                  });
}

}  // namespace room_checks::courseware_live_check
