/*
 * Takes the free board through a full round: send to it, leave and find the contents kept, then
 * clear it and find it empty. Run::body holds the sequence, and the helpers of Run each do one
 * step in a window update or poll with pauses until the board has settled or closed. The board
 * must already be open as the root's classroom when the check starts. The first expectation that
 * does not hold ends the check, so the closing line is written only after a full round.
 */
#include "desktop/product/check/free_board_check.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "desktop/check_support/failure.hpp"
#include "desktop/check_support/lines.hpp"
#include "desktop/check_support/shots.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/native/capture.hpp"
#include "desktop/product/check/in_window.hpp"
#include "desktop/product/check/product_steps.hpp"

namespace product::check {

namespace {

using namespace std::chrono_literals;
using check_support::fail;
using Cx = ProductRoot::Cx;

// Tries are spaced by pauses of 50 ms: 1200 allow about 60 seconds to settle, 400 about 20 seconds
// to close, and 12 redraws take about 0.6 seconds.
constexpr int kSettleTries = 1200;
constexpr int kCloseTries = 400;
constexpr int kShotRedraws = 12;
// Action numbers that send() hands to ClassView::handle_room_action.
constexpr std::uint64_t kSendCourseware = 60;
constexpr std::uint64_t kSendPictures = 50;

using check_support::ok;

// app and waits are held by reference, so both must outlive the task that uses this.
struct Run {
  gui::App& app;
  gui::AnyWindowHandle window;
  Handle root;
  check_support::Waits& waits;

  // Pauses before the first look, so an action just sent has a moment to take effect. The label is
  // moved into the lambda because this function returns before the polling ends; it only names the
  // step in the failure, as in "free board: sending timeout".
  gui::Task<void> settled(std::string label) {
    return app.foreground().spawn([this, label = std::move(label)]() -> gui::Task<void> {
      for (int i = 0; i < kSettleTries; ++i) {
        co_await waits.pause(50ms);
        if (ok(free_board_settled(app, window, root))) co_return;
      }
      fail("free board: " + label + " timeout");
    });
  }

  // Waits for the class to go away and then for the board to settle, so the caller can reopen it
  // straight after.
  gui::Task<void> closed(std::string label) {
    return app.foreground().spawn([this, label = std::move(label)]() -> gui::Task<void> {
      for (int i = 0;; ++i) {
        // The limit is tested before the pause, so the failure comes after exactly 400 looks.
        if (i == kCloseTries) fail("free board: " + label + " did not close it");
        co_await waits.pause(50ms);
        if (ok(classroom_closed(app, window, root))) break;
      }
      co_await settled(label);
    });
  }

  // R has to be named by the caller, as it cannot be deduced from f. A failed update goes to ok,
  // so what comes back is the plain value.
  template <class R, class F>
  R in_root(F f) {
    return ok(in_window<R>(app, window, root,
                           [&](ProductRoot& r, gui::Window& w, Cx& cx) { return f(r, w, cx); }));
  }

  // With no class shown the answer is false, so a board that has gone away cannot pass as a quiet
  // one.
  bool quiet() {
    return in_root<bool>([](ProductRoot& r, gui::Window&, Cx& cx) {
      if (!r.classroom) return false;
      return free_board_is_quiet(cx.read(*r.classroom), cx.app());
    });
  }

  // With no class shown this fails, so a missing board is not mistaken for the count of 0 that a
  // cleared one must give.
  std::size_t count() {
    auto counted = in_root<std::optional<std::size_t>>(
        [](ProductRoot& r, gui::Window&, Cx& cx) { return free_board_object_count(r, cx.app()); });
    return check_support::unwrap(counted);
  }

  // A CheckFailure from the action is caught inside the update and thrown again as Failed with the
  // same sentence, the form the other steps in a window use. The returned true only gives in_root
  // a value.
  void send(std::uint64_t action) {
    in_root<bool>([&](ProductRoot& r, gui::Window&, Cx& cx) {
      if (!r.classroom) throw Failed{"the free board opens as a classroom"};
      try {
        cx.update(*r.classroom,
                  [&](ClassView& v, ClassView::Cx& c) { v.handle_room_action(action, c); });
      } catch (const check_support::CheckFailure& failure) {
        throw Failed{failure.sentence};
      }
      return true;
    });
  }

  void reopen() {
    in_root<bool>([](ProductRoot& r, gui::Window&, Cx& cx) {
      r.open_free_board(cx);
      return true;
    });
  }

  // The leave choice a one-seat class shows instead of leaving, photographed.
  gui::Task<void> shot() {
    return app.foreground().spawn([this]() -> gui::Task<void> {
      // Without a picture folder it ends before leaving is requested, so the board stays as it
      // was.
      const auto folder = check_support::shot_folder();
      if (!folder) co_return;
      in_root<bool>([](ProductRoot& r, gui::Window&, Cx& cx) {
        if (r.classroom)
          cx.update(*r.classroom, [](ClassView& v, ClassView::Cx& c) { v.request_leave(c); });
        return true;
      });
      // These draws come between the request to leave and the capture, so the picture is of a
      // frame drawn after the request.
      for (int i = 0; i < kShotRedraws; ++i) {
        co_await waits.pause(50ms);
        if (!app.update_window(window, [](gui::Window& w, gui::App& a) { w.draw(a); }))
          fail("window not found");
      }
      // The picture only: no line, and its outcome is not looked at.
      const std::filesystem::path path = *folder + "/free-board.png";
      if (!app.update_window(window, [&](gui::Window& w, gui::App&) {
            (void)native::save_window_capture(w, path);
          }))
        fail("window not found");
    });
  }

  gui::Task<void> body();
};

// Each action is followed by a wait before anything is counted or the next action starts, as a
// count taken too early could miss objects. Quietness is checked before and after sending, to show
// that sending started no call.
gui::Task<void> Run::body() {
  const bool open =
      in_root<bool>([](ProductRoot& r, gui::Window&, Cx&) { return r.classroom.has_value(); });
  if (!open) fail("the free board opens as a classroom");
  check_support::require(quiet(), "a free board has no call and sends nothing");
  send(kSendCourseware);
  co_await settled("sending");
  send(kSendPictures);
  co_await settled("sending");
  // The two actions together must leave three objects that are not live.
  check_support::require_equal(count(), std::size_t{3}, "what was sent is on the free board");
  check_support::require(quiet(), "a free board put a call picture up");
  co_await shot();

  // The last argument says whether to clear: after false the reopened board must still hold three
  // objects, after true none.
  ok(leave_free_board(app, window, root, false));
  co_await closed("leaving as it is");
  const std::pair<bool, bool> listed = ok(free_board_listed(app, window, root));
  check_support::require(!listed.first && !listed.second,
                         "no list shows the free board's course or lesson");
  reopen();
  co_await settled("reopening");
  check_support::require_equal(count(), std::size_t{3},
                               "a free board left as it is opens as it was");

  ok(leave_free_board(app, window, root, true));
  co_await closed("clearing");
  reopen();
  co_await settled("reopening cleared");
  check_support::require_equal(count(), std::size_t{0}, "a cleared free board opens empty");
  // The round ends with the board cleared and closed, so this run leaves nothing on it.
  ok(leave_free_board(app, window, root, true));
  co_await closed("clearing again");
  check_support::write_line(kFreeBoardLine, check_support::Stream::standard_output);
  waits.mark(kFreeBoardLine);
}

}  // namespace

// Every condition must hold: a solo class, no call of ours or in flight, a quiet transport and no
// live object listed.
bool free_board_is_quiet(const ClassView& view, const gui::App& app) {
  if (!view.is_solo() || view.call_is_ours(app) || view.call.in_flight) return false;
  // The cast tests the transport's actual type, so another kind fails even while idle; an empty
  // pointer casts to null and fails too.
  if (!dynamic_cast<const room::QuietTransport*>(view.live.transport.get())) return false;
  const auto listed = app.read(view.live_document).replica.listed_objects();
  return std::ranges::none_of(listed, [](const auto& object) { return object.live; });
}

// Live objects are left out, so three placed objects and one live one count as 3. No value means
// that no class is shown, while 0 means an empty board.
std::optional<std::size_t> free_board_object_count(const ProductRoot& root, const gui::App& app) {
  if (!root.classroom) return std::nullopt;
  const auto listed = app.read(app.read(*root.classroom).live_document).replica.listed_objects();
  return static_cast<std::size_t>(
      std::ranges::count_if(listed, [](const auto& object) { return !object.live; }));
}

gui::Task<void> run_free_board_check(gui::App& app, gui::AnyWindowHandle window,
                                     gui::Entity<ProductRoot> root, check_support::Waits& waits) {
  // Run is placed on the heap and shared with the spawned lambda, because body() goes on using it
  // after this function has returned.
  auto run = std::make_shared<Run>(Run{app, window, std::move(root), waits});
  return app.foreground().spawn([run] { return run->body(); });
}

}  // namespace product::check
