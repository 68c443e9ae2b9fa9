/*
 * Plays the two sides of a screen-sharing check in step, one window as teacher and one as student.
 * `run` walks the rows of `share_rows`: the teacher acts, both sides poll their own call status
 * until it matches the row, and a file barrier holds them together before the next row. In the
 * third row the student starts its own share from within the polling, once the right has reached
 * it. A broken requirement or a wait past the limit fails the run.
 */
#include "desktop/room_checks/screen_share_check.hpp"

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "desktop/call_session/status_keys.hpp"
#include "desktop/check_support/barrier.hpp"
#include "desktop/check_support/failure.hpp"
#include "desktop/check_support/lines.hpp"
#include "desktop/check_support/shots.hpp"
#include "desktop/room_checks/media_permission_check.hpp"
#include "desktop/room_checks/room_step.hpp"
#include "desktop/room_checks/window_step.hpp"

namespace room_checks::screen_share_check {

namespace {

using namespace std::chrono_literals;
using call_session::MediaSession;
using call_session::ScreenSourceList;
using classroom::ClassroomView;

constexpr std::uint64_t kPhaseInCall = 2;
constexpr std::uint64_t kRemoteScreenFrames = 3;
// Counted afresh for the listing, for a row's convergence and for a barrier, so a whole run may
// last longer than this.
constexpr std::chrono::seconds kLimit{25};

// A list counts as open only while the picker is the current popover, so sources kept from an
// earlier listing give null. The pointer leads into the media session and must not outlive the
// update it was read in.
const ScreenSourceList* open_list(const ClassroomView& classroom, const MediaSession& media) {
  if (classroom.popover != classroom::ClassroomPopover::ScreenPicker || !media.screen_sources)
    return nullptr;
  return &*media.screen_sources;
}

// The header's share button: stops the own share, does nothing while another shares, else lists
// the sources for the picker.
std::expected<void, std::string> press_share(gui::App& app, gui::AnyWindowHandle window,
                                             const Room& room) {
  auto done = room_step<bool>(app, window, room, [](room::RoomView& view, gui::Window&, auto& cx) {
    cx.update(view.classroom,
              [](ClassroomView& c, ClassroomView::Cx& ccx) { c.press_share_screen(ccx); });
    return true;
  });
  if (!done) return std::unexpected(done.error());
  return {};
}

// Draws until the listing the button started has answered, so that the picker is open or not.
gui::Task<void> open_screen_picker(gui::App& app, check_support::Waits& waits,
                                   gui::AnyWindowHandle window, Room room) {
  return app.foreground().spawn([&app, &waits, window, room]() -> gui::Task<void> {
    // The press has to come before the polling: "not listing" is also true when nothing has been
    // asked, and the loop would end at once.
    step_answer(press_share(app, window, room));
    const gui::TimePoint start = app.foreground().now();
    for (;;) {
      co_await waits.pause(50ms);
      const bool listed =
          step_answer(window_step<bool>(app, window, [&](gui::Window& w, gui::App& a) {
            check_support::force_frame(w, a);
            return !a.read(a.read(room).media).listing_screen_sources();
          }));
      if (listed) break;
      // Tested after the answer, so a listing that is done at the last poll still passes.
      if (check_support::limit_reached(start, app.foreground().now(), kLimit))
        check_support::fail("the screen sources were not listed");
    }
    // The render that follows the answer opens the picker.
    step_answer(window_step<bool>(app, window, [](gui::Window& w, gui::App& a) {
      check_support::force_frame(w, a);
      return true;
    }));
  });
}

std::expected<bool, std::string> picker_open(gui::App& app, gui::AnyWindowHandle window,
                                             const Room& room) {
  // No frame is forced here; the answer relies on the one `open_screen_picker` draws last.
  return window_step<bool>(app, window, [&](gui::Window&, gui::App& a) {
    const room::RoomView& view = a.read(room);
    return open_list(a.read(view.classroom), a.read(view.media)) != nullptr;
  });
}

// Chooses the entry as the picker's button does: the picker closes, the share starts.
std::expected<void, std::string> share_chosen(gui::App& app, gui::AnyWindowHandle window,
                                              const Room& room, bool capture) {
  auto done = room_step<bool>(app, window, room, [&](room::RoomView& view, gui::Window&, auto& cx) {
    // With the picker closed `open_list` gives null and `pick_screen_source` fails, so no share
    // starts without a shown list. The index is taken before the nested updates because the list
    // belongs to the session they change.
    const std::uint32_t index =
        pick_screen_source(open_list(cx.read(view.classroom), cx.read(view.media)), capture);
    cx.update(view.classroom, [index](ClassroomView& c, ClassroomView::Cx& ccx) {
      c.popover = classroom::ClassroomPopover::None;
      ccx.update(c.media, [index](MediaSession& s, MediaSession::Cx& scx) {
        s.start_screen_share(index, scx);
      });
      ccx.notify();
    });
    return true;
  });
  if (!done) return std::unexpected(done.error());
  return {};
}

std::expected<void, std::string> set_screen_right(gui::App& app, gui::AnyWindowHandle window,
                                                  const Room& room, bool allowed) {
  auto done = room_step<bool>(app, window, room, [&](room::RoomView& view, gui::Window&, auto& cx) {
    const Json* student =
        media_permission_check::first_present_student(view.state.document_value());
    // The id is a copy, so it stays usable whatever the call below does to the document `student`
    // points into.
    const Json id = (*check_support::unwrap(student))["id"];
    view.set_participant_permission(id, "screen", allowed, cx);
    return true;
  });
  if (!done) return std::unexpected(done.error());
  return {};
}

// `step` is the position in `share_rows`, so the cases here and the rows there must keep the same
// order. A row without a case would leave the teacher idle.
gui::Task<void> teacher_action(gui::App& app, check_support::Waits& waits,
                               gui::AnyWindowHandle window, Room room, bool capture,
                               std::size_t step) {
  return app.foreground().spawn([&app, &waits, window, room, capture, step]() -> gui::Task<void> {
    switch (step) {
      case 0:
        co_await open_screen_picker(app, waits, window, room);
        step_answer(share_chosen(app, window, room, capture));
        break;
      case 1:
        step_answer(press_share(app, window, room));
        break;
      case 2:
      case 4:
        // Step 2 grants the right and step 4 takes it back. Nobody presses the share button in
        // step 4, yet its row expects no sharer, so the revocation itself has to end the student's
        // share.
        step_answer(set_screen_right(app, window, room, step == 2));
        break;
      case 3:
        co_await open_screen_picker(app, waits, window, room);
        // The student still shares from step 2, so this press must leave the picker closed. The
        // row then expects the same sharer as before.
        check_support::require(!step_answer(picker_open(app, window, room)),
                               "a second share opened over the student's");
        break;
      default:
        break;
    }
  });
}

gui::Task<void> student_try_share(gui::App& app, check_support::Waits& waits,
                                  gui::AnyWindowHandle window, Room room, bool capture) {
  return app.foreground().spawn([&app, &waits, window, room, capture]() -> gui::Task<void> {
    co_await open_screen_picker(app, waits, window, room);
    // A picker that stays closed is not a failure here: the task ends quietly and `run` tries
    // again at its next poll.
    if (step_answer(picker_open(app, window, room)))
      step_answer(share_chosen(app, window, room, capture));
  });
}

gui::Task<void> save_step_shot(gui::App& app, check_support::Waits& waits,
                               gui::AnyWindowHandle window, std::string name) {
  return app.foreground().spawn([&app, &waits, window, name]() -> gui::Task<void> {
    step_answer(window_step<bool>(app, window, [](gui::Window& w, gui::App&) {
      w.activate();
      return true;
    }));
    // Gives the raised window time to come forward. The frame is drawn after the pause, so the
    // shot shows the state at that moment.
    co_await waits.pause(600ms);
    step_answer(window_step<bool>(app, window, [&](gui::Window& w, gui::App& a) {
      check_support::force_frame(w, a);
      (void)check_support::save_shot(w, name);
      return true;
    }));
  });
}

}  // namespace

// What both roles expect after each step: the label, who shares, and whether the student may.
// Positions matter as well, since `teacher_action` switches on them and `run` singles out 0 and 2.
const std::array<ShareRow, 5>& share_rows() {
  static const std::array<ShareRow, 5> rows = {{
      {"teacher-shares", "teacher", false},
      {"teacher-stops", std::nullopt, false},
      {"student-allowed-shares", "student", true},
      {"teacher-blocked", "student", true},
      {"student-revoked", std::nullopt, false},
  }};
  return rows;
}

std::uint32_t pick_screen_source(const ScreenSourceList* list, bool capture) {
  if (list == nullptr) check_support::fail("the picker opens for one allowed to share");
  std::optional<std::uint32_t> screen;
  // Takes the first entry that is not a window, as an index into the whole list. With `capture`, a
  // window followed by a screen gives 1, provided the screen has a thumbnail. Without it the same
  // list fails below, because exactly one entry is allowed and the index can then only be 0.
  for (std::uint32_t i = 0; i < list->sources.size() && !screen; ++i)
    if (!list->sources[i].window) screen = i;
  if (!screen) check_support::fail("a screen is offered");
  check_support::require(list->permission, "the generated screen is the only choice");
  if (capture)
    check_support::require(static_cast<bool>(list->sources[*screen].thumbnail),
                           "a captured screen has a thumbnail");
  else
    check_support::require(list->sources.size() == 1, "the generated screen is the only choice");
  return *screen;
}

ProbeAnswer probe_on(const ShareReading& r, const ShareRow& row, std::string_view role,
                     bool teacher) {
  // Leaving the call fails at once instead of counting as "not yet converged", so a share that
  // breaks the call is not hidden behind a timeout.
  check_support::require_equal(call_session::unsigned_key(r.status, "phase").value_or(0),
                               kPhaseInCall, "sharing stopped RTC");
  // In the row "student-allowed-shares" the student expects its own share and no remote one, the
  // teacher the reverse. A row without a sharer makes both false, so a share that lingers on
  // either side keeps the probe from converging.
  const bool own_expected = row.sharer && *row.sharer == role;
  const bool remote_expected = row.sharer && *row.sharer != role;
  bool converged = call_session::true_key(r.status, "sharing") == own_expected;
  converged =
      converged && (call_session::text_key(r.status, "remoteScreen") != nullptr) == remote_expected;
  // The row's permission describes the student, so the teacher's own is left out of the
  // comparison.
  if (!teacher) converged = converged && r.own_permission == row.student_may_share;
  // An announced remote screen is not enough, its pictures must be arriving: a sequence of 2 keeps
  // waiting, 3 passes.
  if (remote_expected) converged = converged && r.remote_screen_frames >= kRemoteScreenFrames;
  return ProbeAnswer{converged, r.own_permission};
}

// Unlike `probe_on`, another phase is no failure here and simply reads as not sharing.
bool own_sharing(const Json& status) {
  return call_session::unsigned_key(status, "phase") == kPhaseInCall &&
         call_session::true_key(status, "sharing");
}

std::expected<ShareReading, std::string> share_reading(gui::App& app, gui::AnyWindowHandle window,
                                                       const Room& room) {
  return window_step<ShareReading>(app, window, [&](gui::Window& w, gui::App& a) {
    check_support::force_frame(w, a);
    const MediaSession& m = a.read(a.read(room).media);
    // Without a remote screen the sequence reads as 0, which is below what `probe_on` asks for.
    return ShareReading{m.status, m.screen_allowed,
                        m.remote_screen ? m.remote_screen->sequence : 0};
  });
}

gui::Task<void> run(gui::App& app, check_support::Waits& waits, gui::AnyWindowHandle window,
                    Room room, std::string role) {
  return app.foreground().spawn(
      [&app, &waits, window, room = std::move(room), role = std::move(role)]() -> gui::Task<void> {
        const bool teacher = role == "teacher";
        const std::filesystem::path folder = check_support::barrier_folder();
        // Only the variable's presence is tested, so even an empty value turns capture on.
        const bool capture = std::getenv("WEXA_MEDIA_SCREEN_CAPTURE") != nullptr;
        const std::optional<std::string> shots = check_support::shot_folder();
        for (std::size_t n = 0; n < share_rows().size(); ++n) {
          // The reference may be held across the waits below because the rows are a static array.
          const ShareRow& row = share_rows()[n];
          // The teacher finishes its action before its clock starts; the student has nothing to do
          // first and goes straight to polling.
          if (teacher) co_await teacher_action(app, waits, window, room, capture, n);
          const gui::TimePoint start = app.foreground().now();
          bool share_started = false;
          for (;;) {
            co_await waits.pause(50ms);
            const ProbeAnswer probe =
                probe_on(step_answer(share_reading(app, window, room)), row, role, teacher);
            // The right takes time to reach the student, so the attempt waits for
            // `own_permission`. The flag is set only when the status confirms the share, so an
            // attempt that did not take is repeated at the next poll.
            if (!teacher && n == 2 && probe.own_permission && !share_started) {
              co_await student_try_share(app, waits, window, room, capture);
              share_started = own_sharing(step_answer(share_reading(app, window, room)).status);
            }
            // `probe` was read before any attempt above, so a share started in this pass is judged
            // by the next reading.
            if (probe.converged) break;
            if (check_support::limit_reached(start, app.foreground().now(), kLimit))
              check_support::fail(fmt::format("screen share step {} did not converge", row.label));
          }
          // Shots are taken in the rows where a share has just begun: the teacher's at 0 and the
          // student's at 2.
          if (shots && (n == 0 || n == 2)) {
            if (!teacher) {
              // The teacher's window is captured first.
              check_support::BarrierPoint point{
                  50ms, kLimit, fmt::format("screen share peer barrier at {}", row.label)};
              // The name joins the step name and role that the teacher passes to `rendezvous`
              // below, which it reaches after saving its own shot.
              std::filesystem::path teacher_marker = folder / fmt::format("screen-{}-teacher", n);
              co_await check_support::wait_for_file(app, waits, teacher_marker, point);
            }
            std::string shot = fmt::format("screen-{}-{}", n, role);
            co_await save_step_shot(app, waits, window, shot);
          }
          check_support::BarrierPoint point{
              50ms, kLimit, fmt::format("screen share peer barrier at {}", row.label)};
          std::string step_name = fmt::format("screen-{}", n);
          // The teacher's next action changes the state the student is polling for, so both sides
          // meet here before either moves on. Without this, a quick teacher could stop its share
          // before the student had seen it.
          co_await check_support::rendezvous(app, waits, folder, step_name, role, point);
          check_support::write_line(fmt::format("SCREEN_SHARE_STEP_OK {}", row.label),
                                    check_support::Stream::standard_output);
        }
        // Reached only after all rows have passed. `fmt::runtime` moves the check of the format
        // string to run time, and the line records whether capture was on.
        check_support::write_line(fmt::format(fmt::runtime(kScreenShareLine), capture),
                                  check_support::Stream::standard_output);
      });
}

}  // namespace room_checks::screen_share_check
