/*
 * Drives one product window through a quick class as its teacher, then as the guest, and checks
 * after each step what the window shows. Actions only start something, so each one that opens or
 * closes a class, or reads a link, is followed by a wait that polls a probe until the window has
 * caught up. Errors come back from the probes as values; a helper turns them into the thrown check
 * failure, which unwinds through the awaited tasks to the entry point. There the guest-name file
 * is put back before the failure goes on.
 */
#include "desktop/product/quick_check/run.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "core/control/quick/quick_class.hpp"
#include "core/control/site/site.hpp"
#include "desktop/check_support/failure.hpp"
#include "desktop/check_support/lines.hpp"
#include "desktop/check_support/shots.hpp"
#include "desktop/product/quick/guest_name.hpp"
#include "desktop/product/quick_check/guest_name_keep.hpp"
#include "desktop/product/quick_check/probes.hpp"

namespace product::quick_check {

namespace {

using namespace std::chrono_literals;
using check_support::fail;
using check_support::require;
using Probe = Result<bool> (*)(gui::App&, gui::AnyWindowHandle, const Handle&);

// With a 50 ms pause before each try, a wait gives up after at least 60 seconds (1200 × 50 ms),
// plus the time the probes take.
constexpr int kWaitTries = 1200;
constexpr int kShotRedraws = 6;

// Turns an error value into the thrown check failure, so the steps read as a straight line. The
// `if constexpr` is needed because a `Result<void>` has no value to move out.
template <class T>
T ok(Result<T> answer) {
  if (!answer) fail(std::move(answer.error()));
  if constexpr (!std::same_as<T, void>) return std::move(*answer);
}

// Borrows the app and the waits, and its tasks capture `this`, so a Run must stay alive and in
// place until the last task it started has ended.
struct Run {
  gui::App& app;
  gui::AnyWindowHandle window;
  Handle root;
  check_support::Waits& waits;

  // A probe has three outcomes: true ends the wait, false means ask again after the next pause,
  // and an error fails the check at once without using up the remaining tries.
  gui::Task<void> wait(std::string label, Probe probe) {
    return app.foreground().spawn([this, label = std::move(label), probe]() -> gui::Task<void> {
      for (int i = 0; i < kWaitTries; ++i) {
        co_await waits.pause(50ms);
        if (ok(probe(app, window, root))) co_return;
      }
      // Names the step that got stuck: the label "opening" gives "quick class: opening timeout".
      fail("quick class: " + label + " timeout");
    });
  }

  // Nothing, not even the pauses, without a folder; a capture that fails goes unnoticed.
  gui::Task<void> shot(std::string name) {
    return app.foreground().spawn([this, name = std::move(name)]() -> gui::Task<void> {
      const auto folder = check_support::shot_folder();
      if (!folder) co_return;
      // Six pauses of 50 ms, about 300 ms in all, each followed by a forced draw, so the picture
      // is taken from a freshly drawn window. Afterwards a capture that answers false is ignored,
      // while one that answers with an error still fails the check through `ok`.
      for (int i = 0; i < kShotRedraws; ++i) {
        co_await waits.pause(50ms);
        if (!app.update_window(window, [](gui::Window& w, gui::App& a) { w.draw(a); }))
          fail("window not found");
      }
      (void)ok(capture_window(app, window, root, *folder, name));
    });
  }

  // For steps where a class must be showing; having none is itself a failure. The first look at
  // the teacher's class asks the probe directly instead, to fail with its own text.
  Presence presence() {
    auto present = ok(room_presence(app, window, root));
    return check_support::unwrap(present);
  }

  // Only asks to leave. The class may still be in the window when this returns, so wait for
  // `room_closed` before the next step.
  void leave() {
    ok(act_on_room(app, window, root,
                   [](room::RoomView& v, room::RoomView::Cx& cx) { v.request_leave(cx); }));
  }

  void start_quick_class() {
    ok(act_on_root([](ProductRoot& r, ProductRoot::Cx& cx) { r.start_quick_class(cx); }));
  }

  // `found` is set only after `f` has run on the root, so success means the action was really
  // carried out and not just that the window still existed.
  template <class F>
  Result<void> act_on_root(F f) {
    bool found = false;
    const auto alive = app.update_window(window, [&](gui::Window&, gui::App& a) {
      a.update(root, [&](ProductRoot& r, ProductRoot::Cx& cx) { f(r, cx); });
      found = true;
    });
    if (!alive || !found) return std::unexpected(std::string("window not found"));
    return {};
  }

  // `kept` is captured by reference; the caller holds it until the returned task is done.
  gui::Task<void> steps(const GuestNameKeep& kept) {
    return app.foreground().spawn([this, &kept] { return body(kept); });
  }
  gui::Task<void> body(const GuestNameKeep& kept);
};

// The order matters: each part uses what the one before it left behind, first the link, then the
// guest in the seat, then the ended class.
gui::Task<void> Run::body(const GuestNameKeep& kept) {
  {
    start_quick_class();
    co_await wait("opening", &room_settled);
    auto teacher = ok(room_presence(app, window, root));
    if (!teacher) fail("快速上课 opens a classroom");
    if (!teacher->class_link) fail("the teacher has the link to send");
    // Copied out because it is needed long after this class view has closed: to get the join code
    // and, later, to show that the teacher came back to the same class.
    const std::string link = *teacher->class_link;
    check_support::require_equal(ok(clipboard_text(app, window, root)).value_or(std::string()),
                                 link, "the link is copied");
    require(teacher->present == 1 && teacher->role == "teacher", "only the teacher is in");
    co_await shot("quick-class-teacher");
    const auto code = control::site::parse_join_code(link);
    if (!code) fail("the link names its class");

    // Leaves without ending the class. The link must still lead to an open class for the guest,
    // and the teacher must find the same one again.
    leave();
    co_await wait("stepping out", &room_closed);
    ok(open_link(app, window, root, *code));
    co_await wait("reading the link", &link_read);
    ok(expect_open_link(app, window, root));
    co_await shot("quick-join-account");
    ok(type_guest_name(app, window, root));
    co_await shot("quick-join-name");
    ok(submit_form(app, window, root));
    co_await wait("the student coming in", &room_settled);
    // Being a student is checked from two sides: the role, and the lack of a class link, which the
    // teacher's view did have.
    const Presence guest = presence();
    require(!guest.class_link && guest.role == "student", "in as its student");
    require(!ok(join_form_open(app, window, root)), "加入课堂 closes once in");
    check_support::require_equal(quick::saved_guest_name(), std::string(kSampleGuestName),
                                 "the name is kept for the next link");
    // The user's own name goes back now, before anything else could read the check's.
    ok(kept.restore());

    // The guest has to be out of the window before the teacher's class can be opened in it again.
    leave();
    co_await wait("the student leaving", &room_closed);
    start_quick_class();
    co_await wait("going back", &room_settled);
    check_support::require_equal(presence().class_link.value_or(std::string()), link,
                                 "the same class and link");
    // No structured binding here: the compiler mishandles one that lives across an await.
    auto service = ok(service_client(app, window, root));
    // The request runs on a background task, keeping the window's own thread free. The client and
    // its companion string are moved into the closure, so the task needs nothing from the root.
    auto asked = app.background().spawn([service = std::move(service)] {
      return control::quick::create_quick_class(service.first, service.second);
    });
    auto answer = co_await asked;
    const control::quick::QuickClass quick_class = check_support::unwrap(std::move(answer));
    // Tested before the next line looks inside the optional student.
    if (!quick_class.student) fail("the student took the seat");
    require(quick_class.student->display_name == kSampleGuestName && quick_class.student->temporary,
            "the temporary student");

    // Ending and leaving are separate: the ended class is first seen in the window, and only then
    // left.
    ok(act_on_room(app, window, root,
                   [](room::RoomView& v, room::RoomView::Cx& cx) { v.end_class(cx); }));
    co_await wait("ending", &room_ended);
    leave();
    co_await wait("leaving", &room_closed);
    // The same code as before, now expected to lead to the ended notice and not to an offered
    // seat.
    ok(open_link(app, window, root, *code));
    co_await wait("reading the ended link", &link_read);
    ok(expect_ended_link(app, window, root));
    co_await shot("quick-join-ended");
    ok(close_form(app, window, root));
    // Reached only when every expectation above has held, so this line in the output stands for a
    // full pass.
    check_support::write_line(kQuickClassLine, check_support::Stream::standard_output);
    waits.mark(kQuickClassLine);
  }
}

}  // namespace

// `run` and `kept` live in this coroutine's frame, which outlasts the steps that refer to them.
// `kept` is made before the first step, ahead of the guest name being typed and saved. On a full
// pass `restore` is called twice, once in the steps and once here, so it has to bear repeating.
gui::Task<void> run_quick_class_check(gui::App& app, gui::AnyWindowHandle window,
                                      gui::Entity<ProductRoot> root, check_support::Waits& waits) {
  return app.foreground().spawn(
      [&app, window, root = std::move(root), &waits]() -> gui::Task<void> {
        Run run{app, window, root, waits};
        const GuestNameKeep kept(quick::guest_name_path());
        std::optional<check_support::CheckFailure> failure;
        try {
          co_await run.steps(kept);
        } catch (check_support::CheckFailure& f) {
          failure = std::move(f);
        }
        // Given back on every way out; a file that cannot be put back fails even a passing run.
        const auto restored = kept.restore();
        // The step's own failure goes first; a restore error is reported only when the steps
        // passed, so it never hides the original cause.
        if (failure) throw std::move(*failure);
        if (!restored) fail("quick class: " + restored.error());
      });
}

}  // namespace product::quick_check
