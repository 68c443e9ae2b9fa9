/*
 * Checks that a student's board follows the teacher's view, with each role running the same step
 * loop and meeting the other through marker files in a shared folder. The teacher moves its board,
 * waits for it to settle and writes the visible rectangle to a file. Both roles then poll until
 * the room's scene carries that rectangle and their own board shows it. The student next tries to
 * move its camera, which must stay put. Each step ends when both roles have written their marker,
 * so neither runs ahead.
 */
#include "desktop/room_checks/board_view_check.hpp"

#include <fmt/format.h>

#include <QWidget>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "desktop/call_session/status_keys.hpp"
#include "desktop/check_support/barrier.hpp"
#include "desktop/check_support/failure.hpp"
#include "desktop/check_support/fault_points.hpp"
#include "desktop/check_support/lines.hpp"
#include "desktop/gui/app/context_impl.hpp"
#include "desktop/room_checks/window_step.hpp"

namespace room_checks::board_view_check {

namespace {

using namespace std::chrono_literals;
using base::json::Json;

// In board units; it applies only to the student's side of follow_converged, the other comparisons
// of views being exact.
constexpr float kTolerance = 0.5f;

gui::Entity<scene::Board> board_of(const gui::App& app, const Room& room) {
  return app.read(app.read(room).classroom).board;
}

// Finiteness is tested after narrowing to float, so a number that overflows to infinity there is
// refused too.
std::optional<float> finite_number(const Json& record, const char* key) {
  const Json* value = base::json::member(record, key);
  if (!value || !value->is_number()) return std::nullopt;
  const float v = value->get<float>();
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<Viewport> viewport_of(const Json& record) {
  if (!record.is_object()) return std::nullopt;
  const auto x = finite_number(record, "x"), y = finite_number(record, "y");
  const auto w = finite_number(record, "width"), h = finite_number(record, "height");
  if (!x || !y || !w || !h) return std::nullopt;
  return Viewport{*x, *y, *w, *h};
}

// A step that answers nothing but whether it ran.
std::expected<void, std::string> ran(std::expected<bool, std::string> answer) {
  // Only an error is passed on: an answer of false still counts as having run.
  if (!answer) return std::unexpected(answer.error());
  return {};
}

void resize_window(gui::Window& window, int width, int height) {
  window.native_widget()->resize(width, height);
}

// The centre of the board area in the board's own pixels.
gui::Point board_centre(const scene::Board& board) {
  // Relative to the board's own corner, as zoom_at is given it; a window position needs the
  // board's origin added.
  return {board.bounds.size.width * 0.5f, board.bounds.size.height * 0.5f};
}

}  // namespace

// The inverse of screen = board * zoom + pan, taken at the viewport's corner and size. With pan
// (-200, -100), zoom 2 and an 800 by 600 viewport, the visible rectangle starts at (100, 50) and
// measures 400 by 300.
Viewport visible_viewport(const scene::SceneModel& m) {
  return Viewport{-m.pan.x / m.zoom, -m.pan.y / m.zoom, m.viewport.x / m.zoom,
                  m.viewport.y / m.zoom};
}

// The numbers must read back as the same floats, because follow_converged compares the parsed file
// with the scene, and with the teacher's board, by plain equality.
std::string viewport_text(const Viewport& v) {
  using base::json::f32_shortest;
  return base::json::dump(Json{{"x", f32_shortest(v.x)},
                               {"y", f32_shortest(v.y)},
                               {"width", f32_shortest(v.width)},
                               {"height", f32_shortest(v.height)}});
}

std::optional<Viewport> parse_viewport(std::string_view text) {
  const auto parsed = base::json::parse(text);
  if (!parsed) return std::nullopt;
  return viewport_of(*parsed);
}

// A file that is absent, unreadable or not yet complete JSON gives none, which the polling in run
// takes as "not published yet" and tries again.
std::optional<Viewport> read_viewport_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  if (in.bad()) return std::nullopt;
  return parse_viewport(text);
}

// The scene must hold exactly the published rectangle before the board itself is judged. The
// teacher must show that same rectangle; a student's window may have another shape, so it must
// contain the rectangle and share its centre. For a published (0, 0, 800, 600), a student showing
// (-100, 0, 1000, 600) passes: its right edge is 900 and both centres are (400, 300).
bool follow_converged(const std::optional<Viewport>& published, const Json& scene,
                      const Viewport& c, bool teacher) {
  if (!published) return false;
  const Viewport& v = *published;
  const auto shared = viewport_of(base::json::member_at(scene, {"viewport", "view"}));
  if (!shared || !(*shared == v)) return false;
  if (teacher) return c == v;
  return c.x <= v.x + kTolerance && c.y <= v.y + kTolerance &&
         c.x + c.width + kTolerance >= v.x + v.width &&
         c.y + c.height + kTolerance >= v.y + v.height &&
         std::fabs((c.x + c.width / 2) - (v.x + v.width / 2)) < kTolerance &&
         std::fabs((c.y + c.height / 2) - (v.y + v.height / 2)) < kTolerance;
}

std::expected<void, std::string> teacher_step(gui::App& app, gui::AnyWindowHandle window,
                                              const Room& room, int step) {
  auto done = window_step<bool>(app, window, [&](gui::Window& w, gui::App& a) {
    // Step 3 changes only the window, leaving the model alone, so the larger shared area has to
    // come from the new size.
    if (step == 3) {
      resize_window(w, kTeacherWidth, kTeacherHeight);
      return true;
    }
    board_of(a, room).update(a, [&](scene::Board& b, scene::Board::Cx& cx) {
      scene::SceneModel& m = b.model;
      const std::uint64_t first = m.visible_pages().first;
      switch (step) {
        case 0:
          m.scroll_to_page(first + 5);
          b.objects_changed(cx);
          break;
        case 1: {
          m.pan_by(-80, -340);
          const gui::Point centre = board_centre(b);
          m.zoom_at(centre.x, centre.y, 1.25f);
          b.objects_changed(cx);
          break;
        }
        case 2:
          // This step asks for a redraw without calling objects_changed, so the pan has to reach
          // the room without that call.
          m.pan_by(50, -220);
          cx.notify();
          break;
        default:
          // The page number is unsigned, so going back three pages from page 0, 1 or 2 must stop
          // at 0 instead of wrapping.
          m.scroll_to_page(first >= 3 ? first - 3 : 0);
          b.objects_changed(cx);
          break;
      }
    });
    return true;
  });
  if (!done) return std::unexpected(done.error());
  return {};
}

std::expected<Viewport, std::string> settled_rect(gui::App& app, gui::AnyWindowHandle window,
                                                  const Room& room) {
  return window_step<Viewport>(app, window, [&](gui::Window& w, gui::App& a) {
    // The frame comes first so that the model is read after layout has had a chance to take in a
    // resize or a pan.
    check_support::force_frame(w, a);
    return visible_viewport(a.read(board_of(a, room)).model);
  });
}

std::expected<float, std::string> board_width(gui::App& app, gui::AnyWindowHandle window,
                                              const Room& room) {
  return window_step<float>(app, window, [&](gui::Window& w, gui::App& a) {
    check_support::force_frame(w, a);
    return a.read(board_of(a, room)).model.viewport.x;
  });
}

std::expected<bool, std::string> probe_follow(gui::App& app, gui::AnyWindowHandle window,
                                              const Room& room,
                                              const std::optional<Viewport>& published,
                                              bool teacher) {
  return window_step<bool>(app, window, [&](gui::Window& w, gui::App& a) {
    check_support::force_frame(w, a);
    const room::RoomView& view = a.read(room);
    const Viewport shown = visible_viewport(a.read(board_of(a, room)).model);
    const auto phase = call_session::unsigned_key(a.read(view.media).status, "phase");
    // The call must still be in phase 2 at each probe; a status without a phase counts as 0 and
    // fails.
    check_support::require_equal(phase.value_or(0), std::uint64_t{2}, "scroll stopped RTC");
    return follow_converged(published, view.state.scene_value(), shown, teacher);
  });
}

// Tries each way of moving the camera in turn: pan, zoom, page scroll, fit and wheel. It must run
// on a converged board that follows the teacher, since the view it starts from is the one it must
// end with.
std::expected<void, std::string> check_camera_locked(gui::App& app, gui::AnyWindowHandle window,
                                                     const Room& room, int step) {
  return ran(window_step<bool>(app, window, [&](gui::Window& w, gui::App& a) {
    const auto board = board_of(a, room);
    const Viewport before = visible_viewport(a.read(board).model);
    board.update(a, [&](scene::Board& b, scene::Board::Cx& cx) {
      scene::SceneModel& m = b.model;
      // A board that lets go of the followed view is what this step must catch.
      if (PELU_FAULT("board-view-follower-unlocked")) m.followed.reset();
      m.pan_by(-60, -300);
      const gui::Point centre = board_centre(b);
      m.zoom_at(centre.x, centre.y, 1.3f);
      b.objects_changed(cx);
      m.scroll_to_page(m.visible_pages().first + 2);
      b.objects_changed(cx);
      b.fit_content(cx);
      // The wheel takes a position with the board's origin included, unlike zoom_at above.
      const gui::Point at{b.bounds.origin.x + b.bounds.size.width / 2,
                          b.bounds.origin.y + b.bounds.size.height / 2};
      b.on_wheel(scene::WheelInput{at, gui::Point{0, -400}, false, gui::Modifiers{}}, cx);
    });
    check_support::force_frame(w, a);
    const Viewport after = visible_viewport(a.read(board).model);
    // Both readings come from one window step with a frame forced before the second, so equality
    // is exact and even a small drift fails.
    if (!(after == before))
      check_support::fail(fmt::format("a student moved its camera, step={}", step));
    return true;
  }));
}

// Imitates a student coming back to the room: the board is sent to the top with nothing followed,
// and publishing with a fresh sync record must bring the shared view back.
std::expected<void, std::string> check_restore(gui::App& app, gui::AnyWindowHandle window,
                                               const Room& room) {
  return ran(window_step<bool>(app, window, [&](gui::Window&, gui::App& a) {
    room.update(a, [&](room::RoomView& view, room::RoomView::Cx& cx) {
      cx.update(cx.read(view.classroom).board, [](scene::Board& b, scene::Board::Cx& bcx) {
        // The followed view is dropped first, because a board that still follows would not let the
        // scroll move it.
        b.model.followed.reset();
        b.model.scroll_to_page(0);
        bcx.notify();
      });
      view.live.board_viewport = workspace::room::live::BoardViewportSync{};
      view.live.publish_board_viewport(view.live_room(cx.app()), cx.app());
    });
    const scene::SceneModel& m = a.read(board_of(a, room)).model;
    // The top of the visible area must lie more than 4000 board units down; a pan of -6000 at zoom
    // 1.25 gives 4800 and passes. This holds only while the teacher's view is far down the pages,
    // hence the call at step 2 alone.
    check_support::require(-m.pan.y / m.zoom > 4000.0f, "restored follower lost scroll position");
    return true;
  }));
}

namespace {

// The teacher's action's view once two samples 50 ms apart agree (the 40th sample at most).
gui::Task<Viewport> settle(gui::App& app, check_support::Waits& waits, gui::AnyWindowHandle window,
                           const Room& room) {
  // The app and the waits are captured by reference and must outlive the task; the window and the
  // room are held by copy.
  return app.foreground().spawn([&app, &waits, window, room]() -> gui::Task<Viewport> {
    std::optional<Viewport> last;
    for (int sample = 0; sample < 40; ++sample) {
      // Pausing before each sample puts the earliest answer at about 100 ms and the last at about
      // 2 s.
      co_await waits.pause(50ms);
      const Viewport now = step_answer(settled_rect(app, window, room));
      if (last && *last == now) co_return now;
      last = now;
    }
    // The loop has run, so a sample is held. A view still moving is not a failure here; the last
    // sample is returned and convergence decides later.
    co_return *last;
  });
}

gui::Task<void> shrink_student_window(gui::App& app, check_support::Waits& waits,
                                      gui::AnyWindowHandle window, const Room& room) {
  return app.foreground().spawn([&app, &waits, window, room]() -> gui::Task<void> {
    step_answer(window_step<bool>(app, window, [](gui::Window& w, gui::App&) {
      resize_window(w, kStudentWidth, kStudentHeight);
      return true;
    }));
    // The board's width is polled because the resize call alone does not show that layout has
    // followed. The narrower board makes the student's view differ in shape from the teacher's.
    const gui::TimePoint start = app.foreground().now();
    for (;;) {
      if (step_answer(board_width(app, window, room)) <= 1000.0f) co_return;
      co_await waits.pause(50ms);
      if (check_support::limit_reached(start, app.foreground().now(), 10s))
        check_support::fail("student window did not shrink");
    }
  });
}

// What a board that did not converge shows, for the log beside the failure.
std::expected<std::string, std::string> follow_detail(gui::App& app, gui::AnyWindowHandle window,
                                                      const Room& room,
                                                      const std::optional<Viewport>& published) {
  return window_step<std::string>(app, window, [&](gui::Window&, gui::App& a) {
    const room::RoomView& view = a.read(room);
    const scene::SceneModel& m = a.read(board_of(a, room)).model;
    // The four views show where the chain broke: published unlike shared points to the sending
    // side, shared unlike followed to the student's taking it over, and followed unlike shown to
    // the board.
    return fmt::format(
        "board view: shows {}, published {}, shared {}, followed {}",
        viewport_text(visible_viewport(m)), published ? viewport_text(*published) : "none",
        base::json::dump(base::json::member_at(view.state.scene_value(), {"viewport", "view"})),
        m.followed ? viewport_text(*m.followed) : "none");
  });
}

std::uint64_t remote_frames(gui::App& app, gui::AnyWindowHandle window, const Room& room) {
  return step_answer(window_step<std::uint64_t>(app, window, [&](gui::Window&, gui::App& a) {
    return a.read(room).media_check_snapshot(a).remote_frames;
  }));
}

}  // namespace

gui::Task<void> run(gui::App& app, check_support::Waits& waits, gui::AnyWindowHandle window,
                    Room room, std::string role) {
  return app.foreground().spawn([&app, &waits, window, room = std::move(room),
                                 role = std::move(role)]() -> gui::Task<void> {
    const bool teacher = role == "teacher";
    const std::filesystem::path folder = check_support::barrier_folder();
    // The baseline is taken before any step, so the comparison in the last step covers the whole
    // run.
    const std::uint64_t first_frames = remote_frames(app, window, room);
    if (!teacher) co_await shrink_student_window(app, waits, window, room);

    std::optional<Viewport> previous;
    for (int step = 0; step < kSteps; ++step) {
      // The teacher acts in steps 0 to 4 only; afterwards its view stays as step 4 left it.
      if (teacher && step <= 4) {
        step_answer(teacher_step(app, window, room, step));
        const Viewport settled = co_await settle(app, waits, window, room);
        // Both sides of the rectangle must grow against step 2, whose zoom still holds since step
        // 3 only resizes the window.
        if (step == 3 &&
            !(previous && settled.width > previous->width && settled.height > previous->height))
          check_support::fail("the larger window shared no larger area");
        previous = settled;
        // Written only once settled, as this rectangle is the target that both roles poll for.
        check_support::write_marker(folder / fmt::format("view-{}.json", step),
                                    viewport_text(settled));
      }
      // The student's window grows while the teacher stands still, so the board must refit the
      // same shared view to a new size.
      if (!teacher && step == 5)
        step_answer(window_step<bool>(app, window, [](gui::Window& w, gui::App&) {
          resize_window(w, kGrownWidth, kGrownHeight);
          return true;
        }));

      const gui::TimePoint step_start = app.foreground().now();
      // From step 5 on no new view is written, so the index stops at 4: step 5 still reads
      // view-4.json.
      const auto view_file = folder / fmt::format("view-{}.json", std::min(step, 4));
      for (;;) {
        co_await waits.pause(50ms);
        const auto published = read_viewport_file(view_file);
        if (step_answer(probe_follow(app, window, room, published, teacher))) break;
        if (check_support::limit_reached(step_start, app.foreground().now(), 20s)) {
          check_support::write_line(step_answer(follow_detail(app, window, room, published)));
          check_support::fail(fmt::format("board viewport did not converge, step={}", step));
        }
      }
      // These run after convergence and before the student's marker is written. The teacher waits
      // for that marker, so it cannot move the shared view while they compare.
      if (!teacher) {
        step_answer(check_camera_locked(app, window, room, step));
        if (step == 2) step_answer(check_restore(app, window, room));
      }

      // The call's pictures kept coming through the steps: read before the last rendezvous,
      // after which the peer may leave the call and take its pictures with it.
      if (step == kSteps - 1 && !(remote_frames(app, window, room) > first_frames))
        check_support::fail(
            "assertion failed: handle.update(cx, |_, _, cx| room.read(cx).media_smoke_state(cx).1)"
            ".unwrap() >\n    first_frames");
      check_support::write_marker(folder / fmt::format("board-{}-{}", step, role), "ok");
      // Each role waits for both markers, its own included. The 25 s count from the start of the
      // step, not from here: a board that converged after 18 s leaves its peer 7 s.
      for (;;) {
        const bool teacher_done =
            check_support::file_present(folder / fmt::format("board-{}-teacher", step));
        if (teacher_done &&
            check_support::file_present(folder / fmt::format("board-{}-student", step)))
          break;
        co_await waits.pause(50ms);
        if (check_support::limit_reached(step_start, app.foreground().now(), 25s))
          check_support::fail("board viewport peer barrier");
      }
    }

    // Reached only when each step has passed, so this line on standard output reports success for
    // this role.
    check_support::write_line(kBoardViewLine, check_support::Stream::standard_output);
  });
}

}  // namespace room_checks::board_view_check
