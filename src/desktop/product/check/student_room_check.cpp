/*
 * Brings a second participant into the teacher's class and runs the first checks that need both.
 * Run works the teacher's side panels, joins the student, links the two rooms and stores them as
 * the pair that the device list, picture and reward phases use. Each phase is a child coroutine
 * that body() awaits before starting the next, since they share one window and change which room
 * it shows. With no picture folder the run ends after the device list.
 */
#include "desktop/product/check/student_room_check.hpp"

#include <chrono>
#include <memory>
#include <utility>

#include "desktop/check_support/failure.hpp"
#include "desktop/check_support/fault_points.hpp"
#include "desktop/check_support/lines.hpp"
#include "desktop/check_support/shots.hpp"
#include "desktop/product/check/elsewhere_steps.hpp"
#include "desktop/product/check/fixtures.hpp"
#include "desktop/product/check/home_menu_checks.hpp"
#include "desktop/product/check/room_steps.hpp"
#include "desktop/product/check/runner_room_steps.hpp"
#include "desktop/product/check/student_room_steps.hpp"

namespace product::check {

namespace {

using namespace std::chrono_literals;
using check_support::fail;

constexpr std::uint64_t kToggleMembers = 101;
constexpr std::uint64_t kToggleChat = 102;
constexpr std::uint64_t kCloseChat = 103;
constexpr std::uint64_t kToggleImports = 104;
constexpr int kListRedraws = 10;
constexpr int kShortRedraws = 6;
constexpr int kDeviceShotRedraws = 20;
constexpr int kRewardTries = 200;

using check_support::ok;

void write_result(std::string_view line) {
  check_support::write_line(line, check_support::Stream::standard_output);
}

struct Run {
  gui::App& app;
  gui::AnyWindowHandle window;
  gui::Entity<ProductRoot> root;
  check_support::Waits& waits;

  // A coroutine of this run, started on the foreground executor (a task only runs once started).
  template <class F>
  auto started(F body) {
    return app.foreground().spawn(std::move(body));
  }

  gui::Task<RoomPair> join_student(gui::Entity<ClassView> teacher) {
    auto join = ok(student_join(app, window, root));
    const std::string course = join.course;
    // Signs in on this thread: a sign-in beside the window's own on a pool thread is unsafe.
    auto joined = enroll_and_join_student(signed_in_client("teacher"), join.studio, join.course,
                                          join.lesson, join.device);
    auto student = ok(open_student_room(app, window, std::move(joined), course, root));
    // Linked before the pair is returned, so the phases that use it start with rooms that already
    // exchange realtime traffic.
    ok(link_rooms(app, window, teacher, student));
    co_return RoomPair{std::move(teacher), std::move(student)};
  }

  gui::Task<void> device_list(const RoomPair& pair) {
    ok(open_device_list(app, window, root, pair.student));
    co_await redraws(app, window, waits, kListRedraws);
    press_outside(app, window);
    co_await redraws(app, window, waits, kShortRedraws);
    check_support::require(ok(device_list_closed(app, window, pair.student)),
                           "a press outside left the device list open");
    // Comes after the closed check, because the reset clears the open picker itself and would hide
    // a press that did nothing.
    ok(reset_device_list(app, window, pair.student));
    write_result(kDeviceListLine);
    waits.mark(kDeviceListLine);
  }

  gui::Task<void> shot(std::string name, int count) {
    co_await shot_after_redraws(app, window, waits, std::move(name), count, true);
  }

  gui::Task<void> rewarded(const RoomPair& pair) {
    for (int i = 0;; ++i) {
      // Fails after 200 looks, each behind a 50 ms pause, so the reward gets at least 10 s to
      // reach both rooms.
      if (i == kRewardTries) fail("reward did not reach both participants");
      co_await waits.pause(50ms);
      if (ok(reward_reached_both(app, window, pair.teacher, pair.student))) co_return;
    }
  }

  // Only with a picture folder: the device pictures, the reward and the imports picture.
  gui::Task<void> pictures_and_reward(const RoomPair& pair) {
    ok(show_device_check(app, window, root, pair.student));
    co_await started([&] { return shot("room-device-check", kDeviceShotRedraws); });
    ok(pick_next_devices(app, window, pair.student));
    co_await started([&] { return shot("room-device-check-pick", kShortRedraws); });
    ok(reset_device_list(app, window, pair.student));

    ok(start_reward_sync(app, window, root, pair.teacher, pair.student));
    co_await started([&] { return rewarded(pair); });
    // No redraws are asked for: the reward poll that just succeeded has forced a frame.
    co_await started([&] { return shot("room-members-reward", 0); });
    ok(show_room(app, window, root, pair.student));
    co_await started([&] { return shot("room-reward-flash", kShortRedraws); });
    ok(back_to_teacher_room(app, window, root, pair.teacher));
    write_result(kRewardSyncLine);

    ok(run_room_action(app, window, root, kToggleImports));
    co_await started([&] { return shot("room-imports", kShortRedraws); });
    // The second toggle undoes the first, so the panel opened for the picture does not stay up for
    // later scenarios.
    ok(run_room_action(app, window, root, kToggleImports));
  }

  // The pair belongs to the caller and is filled as soon as the join succeeds, so it is set even
  // when the later phases are skipped.
  gui::Task<void> body(std::optional<RoomPair>& pair) {
    // The close acts on the chat panel that the action before it opened, so the order matters.
    for (const std::uint64_t action : {kToggleMembers, kToggleChat, kCloseChat})
      ok(run_room_action(app, window, root, action));
    write_result(kClassroomChromeLine);
    auto teacher = ok(classroom_handle(app, window, root));
    pair.emplace(co_await started([&] { return join_student(std::move(teacher)); }));
    co_await started([&] { return device_list(*pair); });
    // The reward check sits behind this too, so without a folder the REWARD_SYNC_OK line is not
    // printed.
    if (!check_support::shot_folder()) co_return;
    co_await started([&] { return pictures_and_reward(*pair); });
  }
};

}  // namespace

gui::Task<void> run_student_room_checks(gui::App& app, gui::AnyWindowHandle window,
                                        gui::Entity<ProductRoot> root, check_support::Waits& waits,
                                        std::optional<RoomPair>& pair) {
  // The started callable shares the Run with its coroutines, which work through this; app, waits
  // and the caller's pair are references and must outlive the task.
  auto run = std::make_shared<Run>(Run{app, window, std::move(root), waits});
  return app.foreground().spawn([run, &pair] { return run->body(pair); });
}

void require_no_oversized_sends(const gui::App& app, const RoomPair& pair) {
  // The sum of two unsigned counts is compared, so zero means neither end had such a send.
  check_support::require_equal(oversized_sends(app, pair.teacher, pair.student), std::size_t{0},
                               "sends above the in-process pair's message limit");
}

}  // namespace product::check
