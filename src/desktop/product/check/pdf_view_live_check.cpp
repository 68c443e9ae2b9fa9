/*
 * Runs one side of a two-process PDF scenario, with the role deciding whether this process acts as
 * teacher or student. After the PDF has loaded, each of two rounds waits for the teacher to lead,
 * meets the peer at a barrier, scrolls, waits for the committed position and meets again. Each
 * poll takes a ViewState snapshot, which leads, RenderWatch and handed_off judge without touching
 * the window. The barriers keep both processes in the same round, so neither starts to scroll
 * before the other is ready.
 */
#include "desktop/product/check/pdf_view_live_check.hpp"

#include <fmt/format.h>

#include <filesystem>
#include <utility>

#include "desktop/check_support/barrier.hpp"
#include "desktop/check_support/failure.hpp"
#include "desktop/check_support/lines.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/cloud_scene_checks/probes.hpp"
#include "desktop/product/check/fixtures.hpp"
#include "desktop/product/check/in_window.hpp"

namespace product::check::pdf_view_live_check {

namespace {

using namespace std::chrono_literals;
using room_checks::step_answer;

constexpr gui::Duration kPoll = 50ms;
constexpr std::chrono::seconds kHydrateLimit{15};
constexpr std::chrono::seconds kLeadLimit{15};
constexpr std::chrono::seconds kPeerLimit{10};
constexpr std::chrono::seconds kHandOffLimit{10};
// The grant that gives the first present student the board and materials.
constexpr std::uint64_t kGrantOperation = 27;

ViewState state_of(const ClassView& view, gui::App& a) {
  ViewState s;
  s.live_updates = view.live.reading.applied;
  const auto shared = view.live_document;
  // Without a live document the control epoch stays 0 and in_sync stays false, so neither leads
  // nor handed_off can hold and the callers simply poll on.
  if (!shared) return s;
  const auto probe =
      a.update(shared, [](cloud_scene::CloudScene& c, cloud_scene::CloudScene::Cx& cx) {
        return c.reading_probe(cx);
      });
  s.control_epoch = probe.control_epoch;
  s.revision = probe.sequence;
  s.local_control = probe.lease_held;
  s.live_preview = probe.board_shows_remote;
  s.in_sync = probe.board_shows_state;
  return s;
}

std::chrono::milliseconds since(gui::TimePoint start, gui::TimePoint now) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(now - start);
}

// Both sides' files of one barrier point, the teacher's checked first.
gui::Task<void> meet(gui::App& app, check_support::Waits& waits,
                     const std::filesystem::path& folder, std::string step, const std::string& own,
                     std::string_view content, std::string failure) {
  return check_support::rendezvous(
      app, waits, folder, std::move(step), own,
      check_support::BarrierPoint{kPoll, kPeerLimit, std::move(failure)}, content);
}

}  // namespace

bool leads(const ViewState& s, bool teacher, int round, std::chrono::milliseconds round_age) {
  // One comparison serves both roles: the teacher must hold the control and the student must not.
  if (s.control_epoch != 1 || s.local_control != teacher || !s.in_sync) return false;
  // The second round follows the grant, and the extra time lets a wrongly moved control show
  // itself. A good state at 1950 ms of the round is refused, and one at 2000 ms is accepted.
  return round < 2 || round_age >= 2s;
}

std::string not_leading_sentence(int round, const ViewState& last, const std::string& described) {
  return fmt::format("the teacher does not lead the PDF (round {}, epoch {}): {}", round,
                     last.control_epoch, described);
}

void RenderWatch::observe(const ViewState& s) {
  // The flag is never cleared here, so one matching step out of the whole scroll is enough. With a
  // baseline of 7, a live position seen at revision 7 counts; at revision 8 it comes too late,
  // because a commit has already happened.
  if (s.live_preview && s.live_updates != 0 && s.revision == baseline) rendered = true;
}

bool handed_off(const ViewState& s, bool teacher, std::uint64_t baseline) {
  // With a baseline of 7 the revision must be at least 8. A higher revision alone does not do: the
  // board may still be showing the live position.
  return s.revision > baseline && !s.live_preview && s.in_sync && s.local_control == teacher;
}

std::expected<bool, std::string> hydrated(gui::App& app, gui::AnyWindowHandle window,
                                          const Room& room) {
  return in_update<bool>(app, window, [&](gui::Window&, gui::App& a) {
    // An unsettled board, a missing document and a page list whose size is not one all answer
    // false, which means not yet. The error side is kept for a failed window update, which ends
    // the check at once.
    if (!a.update(room,
                  [](ClassView& v, ClassView::Cx& cx) { return v.board_revision_settled(cx); }))
      return false;
    const auto shared = a.read(room).live_document;
    if (!shared) return false;
    return a.update(shared, [](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx& cx) {
      return cloud_scene_checks::pdf_instance_pages(s, cx).size() == 1;
    });
  });
}

std::expected<ViewState, std::string> lead_state(gui::App& app, gui::AnyWindowHandle window,
                                                 const Room& room) {
  return in_update<ViewState>(app, window, [&](gui::Window& w, gui::App& a) {
    // The frame is drawn before the state is read, so the snapshot describes the board as it is
    // now and not as the previous frame left it.
    check_support::force_frame(w, a);
    return state_of(a.read(room), a);
  });
}

std::expected<ViewState, std::string> drag_step(gui::App& app, gui::AnyWindowHandle window,
                                                const Room& room) {
  return in_update<ViewState>(app, window, [&](gui::Window& w, gui::App& a) {
    room.update(a, [](ClassView& v, ClassView::Cx& cx) { v.scroll_first_pdf(cx); });
    check_support::force_frame(w, a);
    return state_of(a.read(room), a);
  });
}

std::expected<std::string, std::string> describe(gui::App& app, gui::AnyWindowHandle window,
                                                 const Room& room) {
  return in_update<std::string>(app, window, [&](gui::Window&, gui::App& a) {
    const auto shared = a.read(room).live_document;
    return shared ? a.read(shared).reading_debug_text() : std::string("no shared board");
  });
}

gui::Task<void> run(gui::App& app, check_support::Waits& waits, gui::AnyWindowHandle window,
                    Room room, std::string role) {
  return app.foreground().spawn(
      [&app, &waits, window, room = std::move(room), role = std::move(role)]() -> gui::Task<void> {
        const bool teacher = is_media_teacher(role);
        const std::filesystem::path folder = check_support::barrier_folder();
        const std::string own = teacher ? "teacher" : "student";

        gui::TimePoint start = app.foreground().now();
        for (;;) {
          co_await waits.pause(kPoll);
          if (step_answer(hydrated(app, window, room))) break;
          if (check_support::limit_reached(start, app.foreground().now(), kHydrateLimit))
            check_support::fail("PDF view test did not hydrate");
        }

        for (int round = 1; round <= 2; ++round) {
          // Only the teacher hands out the grant, and only before the second round, so the first
          // round shows the same scroll without it.
          if (round == 2 && teacher)
            step_answer(in_update<bool>(app, window, [&](gui::Window&, gui::App& a) {
              room.update(a, [](ClassView& v, ClassView::Cx& cx) {
                v.handle_room_action(kGrantOperation, cx);
              });
              return true;
            }));
          // Taken after the grant, so that on the teacher's side the two seconds asked for by
          // leads all lie behind it.
          const gui::TimePoint round_start = app.foreground().now();
          for (;;) {
            co_await waits.pause(kPoll);
            const ViewState s = step_answer(lead_state(app, window, room));
            const gui::TimePoint now = app.foreground().now();
            if (leads(s, teacher, round, since(round_start, now))) break;
            if (check_support::limit_reached(round_start, now, kLeadLimit))
              check_support::fail(
                  not_leading_sentence(round, s, step_answer(describe(app, window, room))));
          }
          // The round is part of the barrier name, giving view-1-ready, view-1-done, view-2-ready
          // and view-2-done, so files left by the first round cannot satisfy the second.
          const std::string name = fmt::format("view-{}", round);
          co_await meet(app, waits, folder, name + "-ready", own, "ready", "PDF peer not ready");

          RenderWatch watch;
          // The baseline is read anew in each round, because the first round's commit has already
          // raised the revision.
          watch.baseline = step_answer(lead_state(app, window, room)).revision;
          // Sixty steps with a 50 ms pause before each make the scroll last at least three
          // seconds, which leaves the student many chances to catch a live position.
          for (int step = 0; step < kScrollSteps; ++step) {
            co_await waits.pause(kPoll);
            const ViewState s = step_answer(drag_step(app, window, room));
            // Both roles run the same loop, but only the student has a peer's live position to
            // watch for.
            if (!teacher) watch.observe(s);
          }
          if (!teacher && !watch.rendered)
            check_support::fail("PDF did not render RTC preview before final commit");

          start = app.foreground().now();
          for (;;) {
            co_await waits.pause(kPoll);
            const ViewState s = step_answer(lead_state(app, window, room));
            if (handed_off(s, teacher, watch.baseline)) break;
            if (check_support::limit_reached(start, app.foreground().now(), kHandOffLimit))
              check_support::fail("PDF preview did not hand off to durable anchor");
          }
          co_await meet(app, waits, folder, name + "-done", own, "done", "PDF peer did not settle");
        }
        // Each process writes this line for itself, and reaches it only after both rounds and
        // their last barrier.
        check_support::write_line(kPdfViewLiveLine, check_support::Stream::standard_output);
      });
}

}  // namespace product::check::pdf_view_live_check
