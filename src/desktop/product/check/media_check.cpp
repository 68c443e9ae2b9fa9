/*
 * Drives one process's side of the two-process media check, with environment variables as its
 * switches. media_check_body works out the role, joins the class on the background executor, opens
 * the room in the product window and then awaits the opening stage, the selected scenarios and the
 * closing stage in that order. The stages share one MediaCheckParts, whose room exists only after
 * the join, so none of them can run earlier. Reads and actions on the room go through window steps
 * unwrapped by step_answer, and progress is marked on the shared waits.
 */
#include "desktop/product/check/media_check.hpp"

#include <fmt/format.h>

#include <cstdlib>
#include <optional>
#include <utility>

#include "desktop/check_support/barrier.hpp"
#include "desktop/check_support/failure.hpp"
#include "desktop/check_support/lines.hpp"
#include "desktop/native/web_page.hpp"
#include "desktop/product/check/elsewhere_steps.hpp"
#include "desktop/product/check/fixtures.hpp"
#include "desktop/product/check/ink_live_check.hpp"
#include "desktop/product/check/live_probes.hpp"
#include "desktop/product/check/pdf_view_live_check.hpp"
#include "desktop/product/check/shot_reporters.hpp"
#include "desktop/room_checks/board_view_check.hpp"
#include "desktop/room_checks/classroom_media_check.hpp"
#include "desktop/room_checks/courseware_live_check.hpp"
#include "desktop/room_checks/live_video_check.hpp"
#include "desktop/room_checks/media_permission_check.hpp"
#include "desktop/room_checks/media_renewal_check.hpp"
#include "desktop/room_checks/pen_live_check.hpp"
#include "desktop/room_checks/raise_check.hpp"
#include "desktop/room_checks/recording_check.hpp"
#include "desktop/room_checks/screen_share_check.hpp"
#include "desktop/room_checks/text_live_check.hpp"
#include "desktop/room_checks/window_step.hpp"

namespace product::check {

namespace {

using namespace std::chrono_literals;
namespace media = room_checks::classroom_media_check;
using room_checks::step_answer;

// Tells an unset variable from an empty one: unset gives nullopt, while a variable set to nothing
// gives an empty string and still counts as present. The value is copied, so the result does not
// depend on the environment's own storage.
std::optional<std::string> optional_setting(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

void write_result(std::string_view line) {
  check_support::write_line(line, check_support::Stream::standard_output);
}

// Draws `times` forced frames, each in its own window step after a 50 ms pause, so other
// foreground work can run between two frames. Sixteen frames therefore take at least 800 ms. `app`
// and `waits` are held by reference and must outlive the task.
gui::Task<void> redraw(gui::App& app, check_support::Waits& waits, gui::AnyWindowHandle window,
                       int times) {
  return app.foreground().spawn([&app, &waits, window, times]() -> gui::Task<void> {
    for (int i = 0; i < times; ++i) {
      co_await waits.pause(50ms);
      step_answer(room_checks::window_step<bool>(app, window, [](gui::Window& w, gui::App& a) {
        check_support::force_frame(w, a);
        return true;
      }));
    }
  });
}

// A room check's run over the room's window and the process's role, as a body of the chain.
template <auto Run>
gui::Task<void> room_scenario(gui::App& app, check_support::Waits& waits,
                              const MediaCheckParts& parts) {
  // Run is a template argument, not a captured value, so each instantiation is a plain function
  // whose address fits ScenarioRun.
  return Run(app, waits, parts.window, parts.room, parts.role);
}

// Needs its own adapter because this check takes the teacher flag where room_scenario passes the
// role's text.
gui::Task<void> ink_live(gui::App& app, check_support::Waits& waits, const MediaCheckParts& parts) {
  return ink_live_check::run(app, waits, parts.window, parts.room, parts.teacher);
}

}  // namespace

// The order of this table is the order in which scenarios run, whatever order the variables were
// set in. It is built once, on the first call, and the returned reference stays valid afterwards.
const std::vector<ChainEntry>& scenario_chain() {
  static const std::vector<ChainEntry> chain = {
      {"WEXA_MEDIA_RENEWAL", "CLASSROOM_MEDIA_RENEWAL_OK",
       &room_scenario<&room_checks::media_renewal_check::run>},
      {"WEXA_MEDIA_PERMISSION", "CLASSROOM_MEDIA_PERMISSION_OK",
       &room_scenario<&room_checks::media_permission_check::run>},
      {"WEXA_MEDIA_BOARD_VIEW", "CLASSROOM_BOARD_VIEW_OK",
       &room_scenario<&room_checks::board_view_check::run>},
      {"WEXA_MEDIA_SCREEN_SHARE", "CLASSROOM_SCREEN_SHARE_OK",
       &room_scenario<&room_checks::screen_share_check::run>},
      {"WEXA_MEDIA_RECORDING", "CLASSROOM_RECORDING_OK",
       &room_scenario<&room_checks::recording_check::run>},
      {"WEXA_MEDIA_TEXT_LIVE", "CLASSROOM_TEXT_LIVE_OK",
       &room_scenario<&room_checks::text_live_check::run>},
      {"WEXA_MEDIA_PEN", "CLASSROOM_PEN_LIVE_OK",
       &room_scenario<&room_checks::pen_live_check::run>},
      {"WEXA_MEDIA_RAISE", "CLASSROOM_RAISE_OK", &room_scenario<&room_checks::raise_check::run>},
      {"WEXA_MEDIA_COURSEWARE", "CLASSROOM_COURSEWARE_LIVE_OK",
       &room_scenario<&room_checks::courseware_live_check::run>},
      {"WEXA_MEDIA_LIVE_VIDEO", "CLASSROOM_LIVE_VIDEO_OK",
       &room_scenario<&room_checks::live_video_check::run>},
      {"WEXA_MEDIA_PDF_VIEW", "CLASSROOM_PDF_VIEW_LIVE_OK",
       &room_scenario<&pdf_view_live_check::run>},
      {"WEXA_MEDIA_INK_TEST", "CLASSROOM_INK_LIVE_OK", &ink_live},
  };
  return chain;
}

// Keeps the table's order: with WEXA_MEDIA_RAISE and WEXA_MEDIA_RENEWAL set, the result is
// renewal, then raise. With no selector set it is empty, and run_scenarios then goes straight
// through.
std::vector<ChainEntry> selected_scenarios() {
  std::vector<ChainEntry> selected;
  for (const ChainEntry& entry : scenario_chain())
    if (std::getenv(entry.selector) != nullptr) selected.push_back(entry);
  return selected;
}

// Waits for the media first and takes pictures after that, so a shot never shows the room before
// wait_for_media has finished. `parts` is copied into the closure, which frees the stage from the
// caller's object.
gui::Task<void> opening_stage(gui::App& app, check_support::Waits& waits,
                              const MediaCheckParts& parts) {
  return app.foreground().spawn([&app, &waits, parts]() -> gui::Task<void> {
    media::ArrivalInputs inputs;
    // A function rather than a value, so that each call reads the room afresh through the window.
    inputs.snapshot = [&app, parts] {
      return step_answer(media::media_snapshot(app, parts.window, parts.room));
    };
    // Left empty for the student, who has already waited for this same file in media_check_body
    // before joining.
    if (parts.teacher) inputs.auto_join = optional_setting("WEXA_MEDIA_AUTO_JOIN_READY");
    co_await media::wait_for_media(app, waits, std::move(inputs));

    const auto shots = optional_setting("WEXA_UI_SHOT_DIR");
    // Pictures are optional: without a directory the stage ends here and neither the strip nor the
    // device check is opened.
    if (!shots) co_return;
    const std::string role = media_role();
    if (!parts.teacher) co_await waits.pause(2500ms);
    step_answer(media::show_media_strip(app, parts.window, parts.room, parts.teacher));
    // The strip gets 16 frames, at least 800 ms, to take its final look before it is saved. The
    // role in the file name keeps the two processes from overwriting each other's picture when
    // they share a directory.
    co_await redraw(app, waits, parts.window, 16);
    save_ui_shot(*shots, "media-strip-" + role, parts.window, app);
    if (parts.teacher) {
      // The second toggle closes the members panel the first opened.
      step_answer(media::show_media_strip(app, parts.window, parts.room, true));
      co_return;
    }
    // Only the student gets here, as the teacher returned above. The device check is opened with
    // true and closed again with false after its picture, so the scenarios do not start with it
    // open.
    step_answer(media::show_device_check(app, parts.window, parts.room, true));
    co_await redraw(app, waits, parts.window, 10);
    save_ui_shot(*shots, "media-device-check", parts.window, app);
    step_answer(media::show_device_check(app, parts.window, parts.room, false));
  });
}

// Runs the scenarios strictly one after another: each is awaited to its end before the next
// starts, so each finds the room as the previous one left it. The selection is read once, when the
// loop begins.
gui::Task<void> run_scenarios(gui::App& app, check_support::Waits& waits,
                              const MediaCheckParts& parts) {
  return app.foreground().spawn([&app, &waits, parts]() -> gui::Task<void> {
    // For the bench: each scenario against its own waits.
    waits.mark("scenarios begin");
    for (const ChainEntry& entry : selected_scenarios()) {
      // ChainEntry's run defaults to null. Checking it here ends the check with the selector's
      // name instead of calling through a null pointer.
      if (!entry.run)
        check_support::fail(
            fmt::format("{} selects a scenario this build does not have", entry.selector));
      co_await entry.run(app, waits, parts);
      // Marked after the await, so a scenario's mark stands for its completion, not its start.
      waits.mark(entry.line);
    }
  });
}

// The order matters: the rotation needs a room that is still connected, the dismissal or leave
// ends it, and the result lines come once the exit has been seen.
gui::Task<void> closing_stage(gui::App& app, check_support::Waits& waits,
                              const MediaCheckParts& parts) {
  return app.foreground().spawn([&app, &waits, parts]() -> gui::Task<void> {
    if (const auto rotate = optional_setting("WEXA_MEDIA_ROTATE_READY")) {
      // Read before the marker is written. Whoever waits for the marker may rotate at once, and an
      // epoch read later could already be the new one, leaving wait_for_replacement nothing to
      // tell apart.
      std::string old_epoch = step_answer(media::media_epoch(app, parts.window, parts.room));
      check_support::write_marker(*rotate, "ready");
      std::function<media::Replacement()> read = [&app, parts] {
        return step_answer(media::replacement_room(app, parts.window, parts.room));
      };
      co_await media::wait_for_replacement(app, waits, std::move(read), std::move(old_epoch));
    }
    const auto dismiss = optional_setting("WEXA_MEDIA_DISMISS_READY");
    if (dismiss) {
      // In this branch the process does not leave by itself: it announces that it is ready, and
      // the exit awaited below has to come from the server's dismissal.
      check_support::write_marker(*dismiss, "ready");
    } else {
      step_answer(leave_by_media_role(app, parts.window, parts.room));
      // The teacher's leave stops the class's connection but keeps the call: leave that too,
      // as leaving a class does, or the exit below never comes.
      if (parts.teacher)
        step_answer(
            room_checks::window_step<bool>(app, parts.window, [&](gui::Window&, gui::App& a) {
              a.update(parts.room, [](ClassView& v, ClassView::Cx& cx) { v.leave_media_call(cx); });
              return true;
            }));
    }
    // The 15 seconds count from here, after the leave or the marker. Each round looks for the exit
    // before the limit, so an exit seen on the last poll still passes.
    const gui::TimePoint start = app.foreground().now();
    for (;;) {
      co_await waits.pause(100ms);
      if (step_answer(media::exited(app, parts.window, parts.room))) break;
      if (check_support::limit_reached(start, app.foreground().now(), 15s))
        check_support::fail("native exit callback timeout");
    }
    if (dismiss) {
      const auto reason = step_answer(media::exit_reason(app, parts.window, parts.room));
      // An absent reason also differs from 2, so it fails too and is printed as "none".
      if (reason != 2u)
        check_support::fail(fmt::format(
            "assertion `left == right` failed: expected server room dismissal callback (left: {}, "
            "right: 2)",
            reason ? std::to_string(*reason) : std::string("none")));
      write_result(media::kDismissLine);
    }
    // Written last on every passing run, after the dismissal line if there is one, so its presence
    // means the whole closing stage went through.
    write_result(media::kMediaLine);
  });
}

namespace {

// `window` and `root` are taken by value so that the coroutine's frame owns them across its
// awaits.
gui::Task<void> media_check_body(gui::App& app, check_support::Waits& waits,
                                 gui::AnyWindowHandle window, gui::Entity<ProductRoot> root) {
  const auto auto_join = optional_setting("WEXA_MEDIA_AUTO_JOIN_READY");
  // Board pages made from here on take the check's element clicks.
  if (std::getenv("WEXA_MEDIA_COURSEWARE") || std::getenv("WEXA_MEDIA_RECORDING"))
    native::set_courseware_check_active();
  MediaCheckParts parts;
  parts.window = window;
  parts.role = media_role();
  parts.teacher = is_media_teacher(parts.role);
  // The student holds back its join until the file appears, so that the teacher connects alone
  // first. With no path set, neither role waits here.
  if (!parts.teacher && auto_join) {
    check_support::BarrierPoint point{100ms, 40s, "teacher did not auto-connect alone"};
    std::filesystem::path path = *auto_join;
    co_await check_support::wait_for_file(app, waits, path, point);
  }
  // Joining runs in the background to keep the foreground free to draw. An exception is caught
  // there, carried back as a value and thrown again here, so it surfaces inside the check's own
  // task.
  auto joined = check_support::thrown_again(co_await app.background().spawn(
      [] { return check_support::caught([] { return join_media_class(); }); }));
  // The last part to be filled in. Each stage copies `parts` when called, so a room set after that
  // would not reach it.
  parts.room = step_answer(open_media_check_room(app, window, std::move(joined), root));
  co_await opening_stage(app, waits, parts);
  co_await run_scenarios(app, waits, parts);
  co_await closing_stage(app, waits, parts);
}

}  // namespace

void run_classroom_media_check(gui::App& app, gui::AnyWindowHandle window,
                               gui::Entity<ProductRoot> root, check_support::Ending end) {
  // The closure captures this pointer by value, not a reference to the parameter. The application
  // itself must outlive the check.
  gui::App* running = &app;
  check_support::start_check(app, std::move(end),
                             [running, window, root](check_support::Waits& waits) {
                               return media_check_body(*running, waits, window, root);
                             });
}

}  // namespace product::check
