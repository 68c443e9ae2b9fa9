/*
 * Plays one side, teacher or student, of a scenario that two processes run in step through files
 * in a shared folder. The task polls until the call's pictures are on the board and takes their
 * number as the base count. Each step then performs its action, polls a probe until the listing
 * has the expected size, publishes the layout as text and compares it with the peer's. Both sides
 * must go through the same steps in the same order, since each waits for a file named after the
 * step and the other role. A probe answers with nothing while the board is still changing, which
 * means try again, while a broken rule ends the check through fail.
 */
#include "desktop/room_checks/live_video_check.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "desktop/call_session/status_keys.hpp"
#include "desktop/check_support/barrier.hpp"
#include "desktop/check_support/failure.hpp"
#include "desktop/check_support/lines.hpp"
#include "desktop/classroom/stage_windows.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/room/board_slots.hpp"
#include "desktop/room_checks/room_step.hpp"
#include "desktop/room_checks/window_step.hpp"

namespace room_checks::live_video_check {

namespace {

using namespace std::chrono_literals;
using call_session::MediaSession;
using classroom::ClassroomView;
using cloud_scene::CloudScene;

// layout_probe reads a missing phase as 0, so an absent status fails the comparison with this
// value just as another phase does.
constexpr std::uint64_t kPhaseInCall = 2;

std::string frame_text(const scene::Rect& r) {
  return fmt::format("Frame {{ position: ({}, {}), size: ({}, {}) }}", r.position.x, r.position.y,
                     r.size.x, r.size.y);
}

std::string windows_text(std::span<const scene::SceneWindow> windows) {
  std::string out = "[";
  for (const scene::SceneWindow& w : windows) {
    // The text holds the opening bracket from the start, so a size above 1 means an entry is
    // already there. No windows give "[]".
    if (out.size() > 1) out += ", ";
    out += fmt::format("VideoWindow {{ id: {}, source: {}, frame: {} }}", w.id.to_string(),
                       w.content.dump(), frame_text(w.frame));
  }
  return out + "]";
}

// Positions and sizes are compared exactly, without the tolerance of require_in_slot, because an
// attempt that was refused must leave the numbers untouched.
bool same_window(const scene::SceneWindow& a, const scene::SceneWindow& b) {
  return a.id == b.id && a.content == b.content && a.frame.position == b.frame.position &&
         a.frame.size == b.frame.size;
}

// The window of a listed object on the board.
scene::SceneWindow* window_of(scene::Board& board, const base::Uuid& id) {
  auto& windows = board.model.doc.windows;
  // The pointer leads into the board's own vector, so it must not be kept across an insert or
  // erase. Null means that the board has no window with this id.
  const auto found = std::ranges::find_if(windows, [&](const auto& w) { return w.id == id; });
  return found == windows.end() ? nullptr : &*found;
}

std::vector<ListedObject> listing(const CloudScene& scene) {
  return scene.replica.listed_objects();
}

// The result refers into the vector passed in. Callers that pass a temporary listing must copy
// what they need within the same expression, as they do with the id.
const ListedObject& first_listed(const std::vector<ListedObject>& listed) {
  if (listed.empty()) check_support::fail("index out of bounds: the listing is empty");
  return listed.front();
}

// A deletion as the board's own close does it: off the model, then the change hub.
void delete_window(scene::Board& b, scene::Board::Cx& bcx, const base::Uuid& id) {
  // A locked window stays where it is, and the gesture and the change hub are left alone too.
  if (b.is_locked(id)) return;
  // A gesture under way ends while its window still exists, before the erase takes the window out
  // of the model.
  b.model.finish_gesture();
  std::erase_if(b.model.doc.windows, [&](const scene::SceneWindow& w) { return w.id == id; });
  b.objects_changed(bcx);
}

// Both the teacher's inserts and the student's attempt come through here. The student's passes no
// point.
void drop_picture(room::RoomView& view, const call_session::FrameKey& source,
                  std::optional<gui::Point> at, room::RoomView::Cx& cx) {
  cx.update(view.classroom, [&](ClassroomView& c, ClassroomView::Cx& ccx) {
    c.place_live_video(classroom::LiveDrag{source.first, source.second}, at, ccx);
  });
}

// Puts the same remote picture on the board twice, which gives require_shared_frames two views of
// one participant to compare.
void teacher_inserts(room::RoomView& view, std::size_t base, room::RoomView::Cx& cx) {
  const MediaSession& media = cx.read(view.media);
  std::optional<call_session::FrameKey> other;
  // The list may hold the local user as well, so the first key with another user id is taken. If
  // there is none, the unwrap below has nothing to give.
  for (const auto& key : media.remote_users())
    if (!other && key.second != media.user_id) other = key;
  const call_session::FrameKey source = check_support::unwrap(other);
  const gui::Bounds area = cx.read(cx.read(view.classroom).board).bounds;
  // The offsets count from the board's corner: with an origin of (200, 50) the drops land at (240,
  // 130) and (630, 130).
  for (const float x : {40.0f, 430.0f})
    drop_picture(view, source, gui::Point{area.origin.x + x, area.origin.y + 80}, cx);
  const CloudScene& scene = cx.read(view.live_document);
  const std::size_t listed = listing(scene).size();
  // The count is read in the same update as the drops, with no wait between them, so an insert
  // that is listed only after an answer from elsewhere fails here. A base of 2 must give 4 at
  // once.
  check_support::require_equal(listed, base + 2, "insert waited for server");
  check_support::require_equal(cx.read(scene.board).model.doc.windows.size(), listed);
}

void teacher_moves(room::RoomView& view, room::RoomView::Cx& cx) {
  const base::Uuid id = first_listed(listing(cx.read(view.live_document))).id;
  const bool found =
      cx.update(cx.read(view.classroom).board, [&](scene::Board& b, scene::Board::Cx& bcx) {
        scene::SceneWindow* w = window_of(b, id);
        if (w == nullptr) return false;
        // holds_moved_picture looks for exactly these four numbers on both sides, so a change here
        // must be made there too.
        w->frame = scene::Rect{{100, 120}, {400, 300}};
        b.finish_gesture(bcx);
        return true;
      });
  if (!found) check_support::fail(std::string(check_support::kNoneUnwrapped));
}

// Tries a drag, a deletion and an insert as the student. The windows are copied before and after
// the first two and must be equal, and the insert must leave the listing at the base count plus
// the teacher's two pictures.
void student_tries(room::RoomView& view, std::size_t base, room::RoomView::Cx& cx) {
  const base::Uuid id = first_listed(listing(cx.read(view.live_document))).id;
  const gui::Entity<scene::Board> board = cx.read(view.classroom).board;
  const std::vector<scene::SceneWindow> before = cx.read(board).model.doc.windows;
  if (before.empty()) check_support::fail("index out of bounds: no video window");
  const std::vector<scene::SceneWindow> after =
      cx.update(board, [&](scene::Board& b, scene::Board::Cx& bcx) {
        const scene::Rect rect = b.model.window_rect(before.front().frame);
        // The lock is read once and decides both the drag and the deletion, so each is really
        // carried out if the window turns out to be unlocked, and the comparison below then shows
        // the change.
        const bool locked = b.is_locked(id);
        if (!locked) {
          b.texts().finish(b, bcx);
          // The drag takes hold 20 units inside the window's corner and the pointer then goes to
          // (120, 60) from that corner, a move of 100 by 40 that could not pass unnoticed.
          b.model.begin_window_drag(id, rect.position.x + 20, rect.position.y + 20,
                                    scene::gesture::WindowDrag::Grip{});
          bcx.notify();
        }
        // The move and the end of the gesture run even when no drag was begun, so a stray pointer
        // move on a locked window is tested as well.
        b.model.pointer_move(rect.position.x + 120, rect.position.y + 60);
        b.finish_gesture(bcx);
        if (!locked) delete_window(b, bcx, id);
        return b.model.doc.windows;
      });
  require_same_windows(after, before);
  const auto sources = cx.read(view.media).remote_users();
  if (sources.empty()) check_support::fail("index out of bounds: no call source");
  drop_picture(view, sources.front(), std::nullopt, cx);
  check_support::require_equal(listing(cx.read(view.live_document)).size(), base + 2,
                               "student inserted shared view");
}

// The listing is read afresh on each call, so the call in step 6 takes whatever stands first after
// the deletion in step 4.
void teacher_deletes(room::RoomView& view, room::RoomView::Cx& cx) {
  const base::Uuid id = first_listed(listing(cx.read(view.live_document))).id;
  cx.update(cx.read(view.classroom).board,
            [&](scene::Board& b, scene::Board::Cx& bcx) { delete_window(b, bcx, id); });
}

// The shared board made afresh over the classroom's board, from the room's state alone.
void rebuild(room::RoomView& view, room::RoomView::Cx& cx) {
  const gui::Entity<scene::Board> board = cx.read(view.classroom).board;
  // The shared objects are emptied first, so the layout that the next probe sees has to come from
  // the new scene and not from leftovers of the old one.
  cx.update(board, [](scene::Board& b, scene::Board::Cx& bcx) {
    b.apply_shared_objects({}, false, {}, bcx);
  });
  // The course id is copied out while the old document is still in place, because the last line of
  // this method replaces it.
  std::string course = cx.read(view.live_document).course_id;
  auto fresh = cx.template new_entity<CloudScene>(
      [&](CloudScene::Cx& c) { return CloudScene::make(board, std::move(course), c); });
  std::optional<control::room::RoomHandle> handle;
  // A room without a handle passes an empty optional on to the new scene.
  if (auto h = view.room.handle()) handle = std::move(*h);
  const control::room::RoomState state = view.room.state();
  cx.update(fresh, [&](CloudScene& s, CloudScene::Cx& c) {
    s.apply_room_state(state, std::move(handle), c);
  });
  cx.update(view.classroom, [&](ClassroomView& v, ClassroomView::Cx& c) {
    v.attach_cloud(fresh, room::board_slots(fresh.downgrade()), c);
  });
  // The probes and the later steps reach the scene through this member, so they read the rebuilt
  // one from here on.
  view.live_document = fresh;
}

// The side that has no part in a step does nothing here but still goes through the probe and the
// comparison. Step 1 has no action for either role, and step 5 rebuilds the board on both.
void perform_step(room::RoomView& view, std::uint32_t step, bool teacher, std::size_t base,
                  room::RoomView::Cx& cx) {
  if (step == 0 && teacher) teacher_inserts(view, base, cx);
  if (step == 2 && teacher) teacher_moves(view, cx);
  if (step == 3 && !teacher) student_tries(view, base, cx);
  if ((step == 4 || step == 6) && teacher) teacher_deletes(view, cx);
  if (step == 5) rebuild(view, cx);
}

std::expected<Arrangement, std::string> pictures_arranged(gui::App& app,
                                                          gui::AnyWindowHandle window,
                                                          const Room& room) {
  // The frame is drawn in an update of its own, before the room is read in a second one.
  auto drawn = window_step<bool>(app, window, [](gui::Window& w, gui::App& a) {
    check_support::force_frame(w, a);
    return true;
  });
  if (!drawn) return std::unexpected(drawn.error());
  return room_step<Arrangement>(
      app, window, room, [](room::RoomView& view, gui::Window&, room::RoomView::Cx& cx) {
        // An unsettled board gives an empty reading, which the caller takes as not yet, and not as
        // a failure.
        if (!view.board_revision_settled(cx)) return Arrangement{};
        const CloudScene& scene = cx.read(view.live_document);
        return Arrangement{std::pair{listing(scene).size(), scene.video_bindings.size()}};
      });
}

// There are three outcomes: an error when a window or room step failed, an empty answer when the
// caller should poll again, and the layout text once the step's state is complete on this side.
std::expected<std::optional<std::string>, std::string> layout_probe(gui::App& app,
                                                                    gui::AnyWindowHandle window,
                                                                    const Room& room,
                                                                    std::size_t expected,
                                                                    std::uint32_t step) {
  auto drawn = window_step<bool>(app, window, [](gui::Window& w, gui::App& a) {
    check_support::force_frame(w, a);
    return true;
  });
  if (!drawn) return std::unexpected(drawn.error());
  using Answer = std::optional<std::string>;
  return room_step<Answer>(
      app, window, room, [&](room::RoomView& view, gui::Window&, room::RoomView::Cx& cx) {
        if (!view.board_revision_settled(cx)) return Answer{};
        const std::vector<ListedObject> listed = listing(cx.read(view.live_document));
        if (listed.size() != expected) return Answer{};
        // The count stays the same from step 0 to step 3, so it cannot show that the teacher's
        // move has arrived. Later steps delete a picture, possibly the moved one, and so do not
        // ask for it.
        if ((step == 2 || step == 3) && !holds_moved_picture(listed)) return Answer{};
        const MediaSession& media = cx.read(view.media);
        // A call that has left this phase ends the check at once instead of using up the time
        // limit.
        check_support::require_equal(call_session::unsigned_key(media.status, "phase").value_or(0),
                                     kPhaseInCall, "layout operation stopped RTC");
        std::vector<FramedView> views;
        for (const scene::SceneWindow& w :
             cx.read(cx.read(view.classroom).board).model.doc.windows) {
          const auto feed = classroom::stage_feed(w);
          // Windows that show no call feed are passed over, and a feed whose image is not there
          // yet is not counted.
          if (!feed) continue;
          gui::Image image = media.frame_image(*feed);
          if (image) views.emplace_back(*feed, std::move(image));
        }
        // Fewer images than listed objects means that some picture has not arrived, so the texture
        // comparison waits until all of them can take part.
        if (views.size() != listed.size()) return Answer{};
        require_shared_frames(views);
        return Answer{layout_text(listed)};
      });
}

std::expected<void, std::string> teacher_picture_first(gui::App& app, gui::AnyWindowHandle window,
                                                       const Room& room) {
  auto done = window_step<bool>(app, window, [&](gui::Window&, gui::App& a) {
    const room::RoomView& view = a.read(room);
    const std::string& own = a.read(view.media).user_id;
    const scene::Board& b = a.read(a.read(view.classroom).board);
    // The first window whose feed carries the teacher's own user id is taken, and it must sit in
    // slot 0 of the cascade, worked out with the board's current right inset.
    const auto picture = std::ranges::find_if(b.model.doc.windows, [&](const auto& w) {
      const auto feed = classroom::stage_feed(w);
      return feed && feed->second == own;
    });
    if (picture == b.model.doc.windows.end()) check_support::fail("the teacher's own picture");
    require_in_slot(picture->frame, b.model.cascade_frame(0, b.right_inset));
    return true;
  });
  if (!done) return std::unexpected(done.error());
  return {};
}

std::string read_whole(const std::filesystem::path& path) {
  // Binary mode keeps the bytes as they were written, since the text is compared with the local
  // one character by character.
  std::ifstream in(path, std::ios::binary);
  if (!in)
    check_support::fail(
        fmt::format("{}: cannot read {}", check_support::kErrUnwrapped, path.string()));
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

bool arranged(const Arrangement& reading) {
  // (2, 2) passes. (1, 1) has too few pictures, (3, 2) lists an object that is not among the
  // bindings, and an empty reading never passes.
  return reading && reading->second >= 2 && reading->first == reading->second;
}

std::string arrangement_text(const Arrangement& reading) {
  if (!reading) return "None";
  return fmt::format("Some(({}, {}))", reading->first, reading->second);
}

std::string layout_text(std::span<const ListedObject> listed) {
  std::string out = "[";
  for (const ListedObject& o : listed) {
    if (out.size() > 1) out += ", ";
    const model::board::Placement& p = o.placement;
    // The title is written quoted and escaped, so a comma or bracket inside it cannot be mistaken
    // for the end of a field when the two sides' texts are compared.
    out += fmt::format(
        "({}, {}({}), Placement {{ x: {}, y: {}, width: {}, height: {}, zIndex: {} }}, {:?})",
        o.id.to_string(), o.live ? "Participant" : "Asset", o.source_id.to_string(), p.x, p.y,
        p.width, p.height, p.z_index, o.title);
  }
  return out + "]";
}

bool holds_moved_picture(std::span<const ListedObject> listed) {
  return std::ranges::any_of(listed, [](const ListedObject& o) {
    const model::board::Placement& p = o.placement;
    return p.x == 100 && p.y == 120 && p.width == 400 && p.height == 300;
  });
}

void require_shared_frames(std::span<const FramedView> views) {
  // Each pair is looked at once, so four views make six comparisons. Views of different
  // participants may hold different images, and fewer than two views pass.
  for (std::size_t i = 0; i < views.size(); ++i)
    for (std::size_t j = i + 1; j < views.size(); ++j)
      if (views[i].first == views[j].first && views[i].second != views[j].second)
        check_support::fail("duplicate views copied the texture");
}

void require_in_slot(const scene::Rect& frame, const scene::Rect& slot) {
  // The limit itself is outside: 100.4 matches 100, but 100.5 does not. Height takes no part in
  // the comparison.
  const auto near = [](float a, float b) { return std::fabs(a - b) < 0.5f; };
  if (near(frame.position.x, slot.position.x) && near(frame.position.y, slot.position.y) &&
      near(frame.size.x, slot.size.x))
    return;
  check_support::fail(fmt::format("the teacher's picture is not first on the right: {} vs {}",
                                  frame_text(frame), frame_text(slot)));
}

void require_same_windows(std::span<const scene::SceneWindow> now,
                          std::span<const scene::SceneWindow> before) {
  // Length and order count as well as content, so a window that only changed its place in the list
  // is also reported.
  const bool same = std::ranges::equal(now, before, same_window);
  if (same) return;
  check_support::fail(fmt::format(
      "assertion `left == right` failed: a student changed the teacher's picture (left: {}, "
      "right: {})",
      windows_text(now), windows_text(before)));
}

// With a base of 2, steps 0 to 3 expect 4 objects, steps 4 and 5 expect 3 after the first
// deletion, and step 6 expects 2 again.
std::size_t expected_count(std::size_t base, std::uint32_t step) {
  if (step <= 3) return base + 2;
  if (step <= 5) return base + 1;
  return base;
}

gui::Task<void> run(gui::App& app, check_support::Waits& waits, gui::AnyWindowHandle window,
                    Room room, std::string role) {
  // The task holds the app and the waits by reference, so both must outlive it. The room and the
  // role are moved into it.
  return app.foreground().spawn([&app, &waits, window, room = std::move(room),
                                 role = std::move(role)]() -> gui::Task<void> {
    // Any role other than exactly "teacher" acts as the student, and the role text also goes into
    // the names of the files the peer waits for.
    const bool teacher = role == "teacher";
    const std::string peer = teacher ? "student" : "teacher";
    const std::filesystem::path folder = check_support::barrier_folder();
    const auto snapshot = [&] {
      return step_answer(window_step<room::MediaCheckSnapshot>(
          app, window,
          [&](gui::Window&, gui::App& a) { return a.read(room).media_check_snapshot(a); }));
    };
    // Taken before any picture is touched, as the mark that the frame count must have passed at
    // the end.
    const std::uint64_t first_frames = snapshot().remote_frames;

    gui::TimePoint start = app.foreground().now();
    Arrangement reading;
    for (;;) {
      co_await waits.pause(100ms);
      reading = step_answer(pictures_arranged(app, window, room));
      if (arranged(reading)) break;
      if (check_support::limit_reached(start, app.foreground().now(), 15s))
        check_support::fail(fmt::format("the call pictures were not put on the board: {}",
                                        arrangement_text(reading)));
    }
    // The loop ends only with a filled reading, so it can be read without a test. All later counts
    // are relative to this number.
    const std::size_t base = reading->first;
    check_support::write_marker(folder / ("live-arranged-" + role), "ok");
    // Named, never temporaries, in a co_await's full expression: the compiler would free them
    // twice.
    std::filesystem::path arranged_peer = folder / ("live-arranged-" + peer);
    check_support::BarrierPoint arranged_point{50ms, 15s, "peer did not see the pictures arranged"};
    co_await check_support::wait_for_file(app, waits, arranged_peer, arranged_point);
    if (teacher) step_answer(teacher_picture_first(app, window, room));

    for (std::uint32_t step = 0; step < kSteps; ++step) {
      // The action runs once per step, outside the polling loop, because repeating it would insert
      // or delete again.
      step_answer(room_step<bool>(app, window, room,
                                  [&](room::RoomView& view, gui::Window&, room::RoomView::Cx& cx) {
                                    perform_step(view, step, teacher, base, cx);
                                    return true;
                                  }));
      const std::size_t expected = expected_count(base, step);
      // Each step gets a time limit of its own, counted from the end of its action.
      start = app.foreground().now();
      std::string own;
      for (;;) {
        co_await waits.pause(50ms);
        if (auto text = step_answer(layout_probe(app, window, room, expected, step))) {
          own = std::move(*text);
          break;
        }
        if (check_support::limit_reached(start, app.foreground().now(), 15s))
          check_support::fail(fmt::format("live video layout did not converge at step {}", step));
      }
      // The own text goes out before the wait for the peer's. If both sides waited first, neither
      // would ever find a file.
      check_support::publish_data(folder, fmt::format("live-{}-{}", step, role), own);
      std::filesystem::path peer_file = folder / fmt::format("live-{}-{}", step, peer);
      check_support::BarrierPoint step_point{50ms, 15s,
                                             fmt::format("peer did not finish live step {}", step)};
      co_await check_support::wait_for_file(app, waits, peer_file, step_point);
      check_support::require_equal(own, read_whole(peer_file), "different shared layouts");
    }

    start = app.foreground().now();
    // The count must be strictly higher than at the start: 120 then needs at least 121 now.
    while (snapshot().remote_frames <= first_frames) {
      if (check_support::limit_reached(start, app.foreground().now(), 10s))
        check_support::fail("removing views stopped media frames");
      co_await waits.pause(100ms);
    }
    // Neither side leaves the call before the other has seen its frames go on.
    check_support::write_marker(folder / ("live-done-" + role), "ok");
    std::filesystem::path done_peer = folder / ("live-done-" + peer);
    check_support::BarrierPoint done_point{50ms, 15s, "peer did not finish the live video check"};
    co_await check_support::wait_for_file(app, waits, done_peer, done_point);
    // Reached only when each comparison on this side has held and the peer has written its last
    // marker.
    check_support::write_line(kLiveVideoLine, check_support::Stream::standard_output);
  });
}

}  // namespace room_checks::live_video_check
