/*
 * Drives a paste scenario over two rooms that share one window: a picture, a text and a file go
 * through the clipboard into the teacher's board, and after each paste the task waits until the
 * student's room matches. run first takes the agreed material count as its base, and later waits
 * expect base + 1, base + 1, base + 2 and, after the erase, base again, so the steps depend on
 * their order. Each wait shows the rooms in turn by swapping the root's classroom. A step line is
 * printed only once its paste has been judged and both sides agree.
 */
#include "desktop/product/check/paste_sync.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "desktop/check_support/failure.hpp"
#include "desktop/check_support/fault_points.hpp"
#include "desktop/check_support/lines.hpp"
#include "desktop/check_support/shots.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/cloud_scene/insert.hpp"
#include "desktop/cloud_scene_checks/probes.hpp"
#include "desktop/gui/platform/clipboard.hpp"
#include "desktop/native/capture.hpp"
#include "desktop/paste_check/keepsake.hpp"
#include "desktop/paste_check/paste_check.hpp"
#include "desktop/paste_check/sync_judges.hpp"
#include "desktop/product/check/in_window.hpp"
#include "desktop/workspace/paste/paste_input.hpp"

namespace product::check::paste_sync {

namespace {

using namespace std::chrono_literals;
using check_support::fail;
namespace paste = workspace::paste;
namespace judges = paste_check;

const scene::Board& board_of(const ClassView& room, const gui::App& app) {
  return app.read(app.read(room.classroom).board);
}

bool settled(gui::App& app, const gui::Entity<ClassView>& room) {
  // An exception from the settled test is caught inside the entity update and thrown again after
  // the update has returned, so it does not unwind through the update itself.
  return check_support::thrown_again(room.update(app, [&](ClassView& v, ClassView::Cx& cx) {
    return check_support::caught([&] { return v.board_revision_settled(cx); });
  }));
}

bool same_listing(const std::vector<judges::ListedObject>& a,
                  const std::vector<judges::ListedObject>& b) {
  // The comparison is pairwise, so the same objects in another order, or lists of different
  // length, count as different. Positions and sizes must match exactly, with no tolerance.
  return std::ranges::equal(a, b, [](const auto& l, const auto& r) {
    return l.id == r.id && l.placement.x == r.placement.x && l.placement.y == r.placement.y &&
           l.placement.width == r.placement.width && l.placement.height == r.placement.height &&
           l.placement.z_index == r.placement.z_index && l.live == r.live &&
           l.source_id == r.source_id;
  });
}

// One update of the window; a step's failure ends the check with its own sentence.
template <class R, class F>
R in_window_update(gui::App& app, gui::AnyWindowHandle window, F f) {
  auto answer = in_update<R>(app, window, std::move(f));
  // fail does not come back, so the value below is read only when the update gave one.
  if (!answer) fail(std::move(answer.error()));
  return std::move(*answer);
}

void show(gui::App& app, gui::Window& w, const gui::Entity<ProductRoot>& root,
          const gui::Entity<ClassView>& room) {
  // notify only asks for a redraw; the forced frame afterwards draws the swapped room before the
  // function returns. Without it a room replaced moments later in the same update might not be
  // drawn at all.
  root.update(app, [&](ProductRoot& r, ProductRoot::Cx& cx) {
    r.classroom = room;
    cx.notify();
  });
  check_support::force_frame(w, app);
}

std::vector<judges::ListedObject> teacher_listing(const gui::App& app, const RoomPair& pair) {
  return app.read(app.read(pair.teacher).live_document).replica.listed_objects();
}

// Until both rooms agree (with the teacher's count when one is expected), evaluated at once and
// then every 60 ms; `label` is the failure once `limit` whole seconds have passed.
gui::Task<std::size_t> wait_agreed(gui::App& app, gui::AnyWindowHandle window,
                                   const gui::Entity<ProductRoot>& root, const RoomPair& pair,
                                   std::string label, std::chrono::seconds limit,
                                   std::optional<std::size_t> expected,
                                   check_support::Waits& waits) {
  const gui::TimePoint start = app.foreground().now();
  for (;;) {
    // The student is shown first and the teacher last, so when the wait ends the teacher's room is
    // the one in the window, ready for the next paste.
    const auto count =
        in_window_update<std::optional<std::size_t>>(app, window, [&](gui::Window& w, gui::App& a) {
          show(a, w, root, pair.student);
          show(a, w, root, pair.teacher);
          return boards_agree(a, pair);
        });
    // Agreement alone is not enough when a count is expected. Right after a paste both rooms may
    // still agree on the old state: with a base of 3 they would both report 3, and only 4 shows
    // that the new material has reached both.
    if (count && (!expected || *count == *expected)) co_return *count;
    // The time limit is tested after the rooms, so an agreement found by the last poll still
    // counts.
    if (check_support::limit_reached(start, app.foreground().now(), limit)) fail(label);
    co_await waits.pause(60ms);
  }
}

bool has_text(const std::vector<TextEntry>& entries, const base::Uuid& id) {
  return std::ranges::find(entries, id, &TextEntry::id) != entries.end();
}

void put_on_clipboard(gui::ClipboardItem item) {
  gui::write_to_clipboard(item);
}

}  // namespace

std::vector<TextEntry> texts(const ClassView& room, const gui::App& app) {
  std::vector<TextEntry> out;
  for (const scene::SceneObject& o : board_of(room, app).model.doc.objects)
    if (const auto* t = o.as<scene::TextContent>())
      out.push_back({o.id, t->text, o.frame.position.x, o.frame.position.y});
  // The two rooms may hold their objects in different orders; sorting by id lets boards_agree
  // compare the lists directly.
  std::ranges::sort(out,
                    [](const TextEntry& a, const TextEntry& b) { return a.id.bytes < b.id.bytes; });
  return out;
}

std::optional<std::size_t> boards_agree(gui::App& app, const RoomPair& pair) {
  // The replicas' listings come first; nothing else is asked while they differ, and an empty
  // answer here means only that the caller should poll again.
  if (!same_listing(teacher_listing(app, pair),
                    app.read(app.read(pair.student).live_document).replica.listed_objects()))
    return std::nullopt;
  if (!settled(app, pair.teacher) || !settled(app, pair.student)) return std::nullopt;
  const cloud_scene::CloudScene& teacher = app.read(app.read(pair.teacher).live_document);
  const cloud_scene::CloudScene& student = app.read(app.read(pair.student).live_document);
  if (teacher.replica.applied_revision != student.replica.applied_revision) return std::nullopt;
  // Each side's loaded count must equal its material count. Two sides that both have 3 materials
  // with 2 loaded are alike, yet they do not agree here.
  const auto [count, loaded] = cloud_scene_checks::material_content_counts(teacher);
  const auto [student_count, student_loaded] = cloud_scene_checks::material_content_counts(student);
  if (count != loaded || student_count != student_loaded || count != student_count)
    return std::nullopt;
  // The listings above come from the replicas, while these texts are read from the board models,
  // so the boards themselves must have taken over the same text.
  if (texts(app.read(pair.teacher), app) != texts(app.read(pair.student), app)) return std::nullopt;
  return count;
}

void press_paste(gui::Window& window, gui::App& app, const ClassView& room,
                 std::optional<gui::Point> at) {
  const scene::Board& b = board_of(room, app);
  // A given point is relative to the board, so the board's origin is added: with an origin of
  // (200, 40), the point (10, 20) becomes (210, 60). Without a point the override says so
  // explicitly, so that the real pointer does not decide where the paste lands.
  if (at)
    paste::set_paste_point({paste::PastePointOverride::Mode::At, b.bounds.origin + *at});
  else
    paste::set_paste_point({paste::PastePointOverride::Mode::Nowhere, {}});
  // The paste point and the focus are both set before the key press, so the keys go to this board
  // and the paste finds its position already in place.
  window.focus(b.focus);
  paste_check::press_paste(window, app);
}

gui::Task<void> run(gui::App& app, gui::AnyWindowHandle window, gui::Entity<ProductRoot> root,
                    RoomPair pair, check_support::Waits& waits) {
  // root and pair are moved into the task and live as long as it does; app and waits are
  // references, so the caller must keep them alive until the task ends.
  return app.foreground().spawn([&app, &waits, window, root = std::move(root),
                                 pair = std::move(pair)]() -> gui::Task<void> {
    waits.mark(judges::kSyncStarts);
    const char* fixture_env = std::getenv("WEXA_MATERIAL_FIXTURE");
    if (!fixture_env) fail("material fixture");
    const std::filesystem::path fixture(fixture_env);
    // Given back on every way out: the user's clipboard in all its formats and the pointer.
    const paste_check::Keepsake keepsake;
    // The inner task refers to root and pair inside this task. That holds because every call is
    // awaited on the spot, so this task is still there while the inner one runs.
    const auto agreed = [&](std::string label, std::chrono::seconds limit,
                            std::optional<std::size_t> expected) {
      // Started on the executor, as every task awaited here is.
      return app.foreground().spawn(
          [&app, &waits, window, &root, &pair, label = std::move(label), limit, expected] {
            return wait_agreed(app, window, root, pair, label, limit, expected, waits);
          });
    };
    const auto paste_at = [&](std::optional<gui::Point> at) {
      in_window_update<bool>(app, window, [&](gui::Window& w, gui::App& a) {
        press_paste(w, a, a.read(pair.teacher), at);
        return true;
      });
    };
    // Pasting is gated on the room's grant: the teacher's board must take the keys first.
    const std::size_t base = co_await agreed("the board did not settle before pasting", 30s, {});
    if (!in_window_update<bool>(app, window, [&](gui::Window&, gui::App& a) {
          return board_of(a.read(pair.teacher), a).editable();
        }))
      fail("the teacher's board is not editable before pasting");

    // The expected centre is worked out before the paste, from the size, left inset, pan and zoom
    // of the view the picture will be pasted into. Reading it later could compare the picture with
    // a view that has since changed.
    const gui::Point centre =
        in_window_update<gui::Point>(app, window, [&](gui::Window&, gui::App& a) {
          put_on_clipboard({std::nullopt,
                            paste_check::test_png(judges::kPictureWidth, judges::kPictureHeight),
                            {}});
          const scene::Board& b = board_of(a.read(pair.teacher), a);
          return judges::visible_centre(b.bounds.size.width, b.bounds.size.height, b.left_inset,
                                        {b.model.pan.x, b.model.pan.y}, b.model.zoom);
        });
    paste_at(std::nullopt);
    // The forced failure sits after the key press, when the clipboard and the paste point have
    // already been changed, so it exercises the giving back on a failing way out.
    if (PELU_FAULT("paste-sync-fails-after-paste")) fail("a forced failure after the paste");
    (void)co_await agreed("the pasted screenshot did not reach both sides", 40s, base + 1);
    // The pasted picture is taken to be the topmost object of the teacher's listing. Looking at
    // the teacher alone is enough, since the wait just before found the student's listing to be
    // the same.
    const base::Uuid picture =
        in_window_update<base::Uuid>(app, window, [&](gui::Window&, gui::App& a) {
          const auto top = judges::topmost(teacher_listing(a, pair));
          if (!top) fail(std::string(check_support::kNoneUnwrapped));
          if (auto failure = judges::screenshot_failure(*top, centre)) fail(*failure);
          return top->id;
        });
    check_support::write_line(judges::kScreenshotStepLine, check_support::Stream::standard_output);
    waits.mark(judges::kScreenshotStepLine);

    put_on_clipboard({std::string(judges::kSyncText), std::nullopt, {}});
    paste_at(judges::kTextPoint);
    // The text is looked up on the teacher's board straight after the key press, with no wait
    // between. The first object holding exactly this text wins, so the board must not contain the
    // same text beforehand.
    const base::Uuid text =
        in_window_update<base::Uuid>(app, window, [&](gui::Window&, gui::App& a) {
          const scene::Board& b = board_of(a.read(pair.teacher), a);
          for (const scene::SceneObject& o : b.model.doc.objects) {
            const auto* t = o.as<scene::TextContent>();
            if (!t || t->text != judges::kSyncText) continue;
            const scene::Rect bounds = check_support::unwrap(b.model.doc.frame(o));
            // The view point is converted with the board's pan and zoom, so that it can be
            // compared with the object's bounds in board coordinates.
            const gui::Point at = paste::to_board_point(
                judges::kTextPoint, {b.model.pan.x, b.model.pan.y}, b.model.zoom);
            if (auto failure = judges::text_failure({bounds.position.x, bounds.position.y}, at))
              fail(*failure);
            return o.id;
          }
          fail("no pasted text");
        });
    (void)co_await agreed("the pasted text did not reach the student", 30s, base + 1);
    // A text is not a material, so the count stayed at base + 1 and says nothing about its
    // arrival. The wait relied on the comparison of texts, and this looks for the very id found on
    // the teacher's board.
    check_support::require(in_window_update<bool>(app, window,
                                                  [&](gui::Window&, gui::App& a) {
                                                    return has_text(texts(a.read(pair.student), a),
                                                                    text);
                                                  }),
                           "assertion failed: the student has the pasted text");
    check_support::write_line(judges::kTextStepLine, check_support::Stream::standard_output);
    waits.mark(judges::kTextStepLine);

    // Only the file list is filled, with neither text nor picture, so that the paste has nothing
    // but the file to take.
    put_on_clipboard({std::nullopt, std::nullopt, {fixture.string()}});
    paste_at(judges::kFilePoint);
    (void)co_await agreed("the copied file did not reach both sides", 40s, base + 2);
    const base::Uuid file =
        in_window_update<base::Uuid>(app, window, [&](gui::Window&, gui::App& a) {
          const auto top = judges::topmost(teacher_listing(a, pair));
          if (!top) fail(std::string(check_support::kNoneUnwrapped));
          const scene::Board& b = board_of(a.read(pair.teacher), a);
          const gui::Point at = paste::to_board_point(judges::kFilePoint,
                                                      {b.model.pan.x, b.model.pan.y}, b.model.zoom);
          // The expected corner follows from the paste point, the drop box and the size the object
          // really got, so the fixture's own proportions need not be known here.
          const gui::Point corner =
              judges::fitted_corner(at, {cloud_scene::kDropWidth, cloud_scene::kDropHeight},
                                    top->placement.width, top->placement.height);
          if (auto failure = judges::file_failure(*top, fixture.filename().string(), corner))
            fail(*failure);
          return top->id;
        });
    check_support::write_line(judges::kFileStepLine, check_support::Stream::standard_output);
    waits.mark(judges::kFileStepLine);

    if (const auto folder = check_support::shot_folder()) {
      for (const auto& [name, room] :
           {std::pair{"teacher", pair.teacher}, std::pair{"student", pair.student}}) {
        // Ten forced frames with 50 ms pauses give each room at least half a second to finish
        // drawing before its picture is saved.
        for (int i = 0; i < 10; ++i) {
          in_window_update<bool>(app, window, [&](gui::Window& w, gui::App& a) {
            show(a, w, root, room);
            return true;
          });
          co_await waits.pause(50ms);
        }
        in_window_update<bool>(app, window, [&](gui::Window& w, gui::App&) {
          return native::save_window_capture(w, fmt::format("{}/paste-{}.png", *folder, name));
        });
      }
      // The student was shown last, so the teacher's room is put back, as the waits also leave it.
      in_window_update<bool>(app, window, [&](gui::Window& w, gui::App& a) {
        show(a, w, root, pair.teacher);
        return true;
      });
    }

    in_window_update<bool>(app, window, [&](gui::Window&, gui::App& a) {
      const auto board = a.read(a.read(pair.teacher).classroom).board;
      board.update(a, [&](scene::Board& b, scene::Board::Cx& cx) {
        // Each object is made the sole selection and erased in turn, all within one board update.
        // The ids were kept from the earlier steps, so nothing that was on the board before the
        // pastes is touched.
        for (const base::Uuid& id : {text, file, picture}) {
          b.model.picked = id;
          b.model.selection = {id};
          b.commit_pending_erase(cx);
        }
      });
      return true;
    });
    (void)co_await agreed("the pasted objects were not removed on both sides", 30s, base);
    // A count back at base proves only that the two materials are gone, because the text was never
    // counted. Its absence is checked on the teacher's side; the wait has already found both
    // rooms' texts equal.
    check_support::require(in_window_update<bool>(app, window,
                                                  [&](gui::Window&, gui::App& a) {
                                                    return !has_text(texts(a.read(pair.teacher), a),
                                                                     text);
                                                  }),
                           "assertion failed: the teacher's pasted text is gone");
    check_support::write_line(judges::kSyncLine, check_support::Stream::standard_output);
    waits.mark(judges::kSyncLine);
  });
}

}  // namespace product::check::paste_sync
