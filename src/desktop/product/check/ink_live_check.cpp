/*
 * Draws one stroke in timed steps while a peer is expected to do the same, and checks first that
 * live ink is painted before any stroke is saved, then that the previews give way to two saved
 * strokes. Steps and polls force a frame and read the counters in the same update, and StrokeWatch
 * keeps the last values, the peaks and the verdict. The run has a fixed order: write permission,
 * the shared PDF if asked for, pen down, moves, verdict, pen up, hand-off, and a wait for the
 * peer.
 */
#include "desktop/product/check/ink_live_check.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "core/base/json.hpp"
#include "desktop/check_support/barrier.hpp"
#include "desktop/check_support/failure.hpp"
#include "desktop/check_support/lines.hpp"
#include "desktop/classroom/classroom_view.hpp"
#include "desktop/product/check/in_window.hpp"
#include "desktop/product/check/ink_pdf_check.hpp"
#include "desktop/product/check/live_probes.hpp"
#include "desktop/product/check/pdf_view_live_check.hpp"
#include "desktop/scene/board.hpp"

namespace product::check::ink_live_check {

namespace {

using namespace std::chrono_literals;
using room_checks::step_answer;

// Step 0 puts the pen down, steps 1 to kStrokeMoves move it, and this next one lifts it.
constexpr std::uint64_t kPenUp = kStrokeMoves + 1;

// received comes from the room's live ink, the rest from its board. painted is a running total,
// while preview and durable are what the board holds now; durable counts the document's objects
// with ink content.
InkCounters counters_of(const room::RoomView& view, const gui::App& app) {
  const scene::Board& b = app.read(app.read(view.classroom).board);
  InkCounters c;
  c.received = view.live.ink.received;
  c.preview = b.previews().strokes.size();
  c.painted = b.counts().live_paints;
  c.durable = static_cast<std::uint64_t>(std::ranges::count_if(
      b.model.doc.objects, [](const scene::SceneObject& o) { return o.as<scene::InkContent>(); }));
  return c;
}

// start must not lie after now: the result is unsigned, and a negative span would turn into a huge
// number.
std::uint64_t ms_since(gui::TimePoint start, gui::TimePoint now) {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count());
}

}  // namespace

// The order must match the names spelled out in not_painted_sentence.
std::string counters_text(const InkCounters& c) {
  return fmt::format("({}, {}, {}, {})", c.received, c.preview, c.painted, c.durable);
}

// One good sample settles the verdict and later ones cannot undo it. With nothing saved and a
// preview present, received 4 and painted 4 pass, while painted 3 does not, unless slow_host
// lowers the threshold to 0.
void StrokeWatch::observe(const InkCounters& c) {
  const std::uint64_t threshold = slow_host ? 0 : 3;
  if (c.durable == 0 && c.painted > threshold && c.received > threshold && c.preview != 0)
    painted_before_mouse_up = true;
  last = c;
  // Peaks are kept per counter, so together they may describe a moment that never occurred.
  peak.received = std::max(peak.received, c.received);
  peak.preview = std::max(peak.preview, c.preview);
  peak.painted = std::max(peak.painted, c.painted);
  peak.durable = std::max(peak.durable, c.durable);
}

std::string not_painted_sentence(const StrokeWatch& watch, std::uint64_t loop_ms,
                                 std::uint64_t polls) {
  return fmt::format(
      "RTC ink not painted before mouse-up/persistence: last(received,preview,painted,durable)={} "
      "peak={} loop_ms={} polls={}",
      counters_text(watch.last), counters_text(watch.peak), loop_ms, polls);
}

// Wants exactly two saved strokes, so the board has to start without ink. With durable 2 and
// preview 1 the wait goes on.
bool handed_over(const InkCounters& c) {
  return c.preview == 0 && c.durable == 2;
}

std::expected<InkCounters, std::string> ink_counters(gui::App& app, gui::AnyWindowHandle window,
                                                     const Room& room) {
  return in_update<InkCounters>(app, window, [&](gui::Window& w, gui::App& a) {
    // The frame is forced before the read, so the counters include what it painted.
    check_support::force_frame(w, a);
    return counters_of(a.read(room), a);
  });
}

// Moves the stroke on, draws and reads in a single update, so the counters belong to this very
// step.
std::expected<InkCounters, std::string> stroke_step(gui::App& app, gui::AnyWindowHandle window,
                                                    const Room& room, std::uint64_t step) {
  return in_update<InkCounters>(app, window, [&](gui::Window& w, gui::App& a) {
    room.update(a, [&](ClassView& v, ClassView::Cx& cx) { v.draw_test_stroke(step, cx); });
    check_support::force_frame(w, a);
    return counters_of(a.read(room), a);
  });
}

// Forces no frame, so asking does not itself add to the paint count.
std::expected<std::uint64_t, std::string> poll_count(gui::App& app, gui::AnyWindowHandle window,
                                                     const Room& room) {
  return in_update<std::uint64_t>(
      app, window, [&](gui::Window&, gui::App& a) { return a.read(room).live.ink.polls; });
}

std::expected<std::string, std::string> describe(gui::App& app, gui::AnyWindowHandle window,
                                                 const Room& room) {
  return in_update<std::string>(app, window, [&](gui::Window&, gui::App& a) {
    return a.read(room).live_document.update(
        a, [](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx& cx) {
          return s.ink_debug_line(cx);
        });
  });
}

gui::Task<void> run(gui::App& app, check_support::Waits& waits, gui::AnyWindowHandle window,
                    Room room, bool teacher) {
  return app.foreground().spawn([&app, &waits, window, room = std::move(room),
                                 teacher]() -> gui::Task<void> {
    // With it both strokes go on the shared PDF, and the ink-on-PDF steps follow the hand-off.
    const bool on_pdf = std::getenv("WEXA_MEDIA_INK_PDF") != nullptr;
    // The grant is given on the teacher's side alone, but both sides then wait until their own
    // room may write.
    if (teacher)
      step_answer(in_update<bool>(app, window, [&](gui::Window&, gui::App& a) {
        room.update(a, [](ClassView& v, ClassView::Cx& cx) {
          v.set_board_permission_of_first_present_student(true, cx);
        });
        return true;
      }));
    gui::TimePoint wait_start = app.foreground().now();
    for (;;) {
      co_await waits.pause(100ms);
      // The state is looked at before the clock, so a grant that came during the last pause still
      // counts.
      if (step_answer(local_can_write_board(app, window, room))) break;
      if (check_support::limit_reached(wait_start, app.foreground().now(), 10s))
        check_support::fail("student ink grant did not arrive");
    }
    if (on_pdf) {
      wait_start = app.foreground().now();
      for (;;) {
        co_await waits.pause(50ms);
        // The stroke is meant to land on the PDF, so the pen must not go down before this holds.
        if (step_answer(pdf_view_live_check::hydrated(app, window, room))) break;
        if (check_support::limit_reached(wait_start, app.foreground().now(), 15s))
          check_support::fail("shared PDF not hydrated");
      }
    }

    // The board's paint count is the life's of the view: the stroke counts from its pen-down.
    const std::uint64_t base_paints = step_answer(stroke_step(app, window, room, 0)).painted;
    StrokeWatch watch;
    watch.slow_host = std::getenv("WEXA_MEDIA_SLOW_HOST") != nullptr;
    const gui::TimePoint loop_start = app.foreground().now();
    const std::uint64_t base_polls = step_answer(poll_count(app, window, room));
    for (std::uint64_t poll = 1; poll <= kStrokeMoves; ++poll) {
      // The pauses spread the moves out and leave the peer's ink time to arrive while the pen is
      // still down.
      co_await waits.pause(50ms);
      InkCounters c = step_answer(stroke_step(app, window, room, poll));
      // With 40 paints at pen-down and 46 now the watch sees 6, so earlier painting cannot meet
      // the threshold.
      c.painted -= base_paints;
      watch.observe(c);
    }
    const std::uint64_t polls = step_answer(poll_count(app, window, room)) - base_polls;
    const std::uint64_t loop_ms = ms_since(loop_start, app.foreground().now());
    // Recorded ahead of the verdict, so the numbers are kept for a failing run too.
    step_answer(in_update<bool>(app, window, [&](gui::Window&, gui::App& a) {
      a.read(room).record("ink-smoke-loop", base::json::Json{{"elapsedMs", loop_ms},
                                                             {"polls", polls},
                                                             {"received", watch.last.received},
                                                             {"painted", watch.last.painted}});
      return true;
    }));
    // Judged before the pen goes up, because live painting has to be proved while the stroke is
    // unfinished.
    if (!watch.painted_before_mouse_up)
      check_support::fail(not_painted_sentence(watch, loop_ms, polls));

    step_answer(stroke_step(app, window, room, kPenUp));
    wait_start = app.foreground().now();
    for (;;) {
      co_await waits.pause(100ms);
      const InkCounters c = step_answer(ink_counters(app, window, room));
      if (handed_over(c)) break;
      if (check_support::limit_reached(wait_start, app.foreground().now(), 15s))
        check_support::fail(fmt::format("ink persistence/handoff failed durable={} preview={} {}",
                                        c.durable, c.preview,
                                        step_answer(describe(app, window, room))));
    }

    if (on_pdf) {
      co_await ink_pdf_check::run(app, waits, window, room, teacher);
      waits.mark(ink_pdf_check::kInkPdfLineStart);
    }

    const char* barrier = std::getenv("WEXA_MEDIA_INK_BARRIER");
    if (!barrier) {
      // Without a barrier folder there is no sign of the peer, so this side stays for a fixed time
      // in which the peer can finish.
      co_await waits.pause(4s);
    } else {
      const std::filesystem::path folder = barrier;
      const std::string own = teacher ? "teacher" : "student";
      const std::string peer = teacher ? "student" : "teacher";
      // The own marker is written before the wait for the peer's. The other way round, both sides
      // would wait for each other until the 20 second limit.
      check_support::write_marker(folder / ("ink-done-" + own), "ok");
      check_support::BarrierPoint done{100ms, 20s, "peer did not finish the ink handoff"};
      co_await check_support::wait_for_file(app, waits, folder / ("ink-done-" + peer), done);
    }
    check_support::write_line(kInkLiveLine, check_support::Stream::standard_output);
  });
}

}  // namespace product::check::ink_live_check
