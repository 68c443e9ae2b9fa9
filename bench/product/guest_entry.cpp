/*
 * Times a guest's entry through the join form and the same guest's login and room join called
 * directly, one after the other in each round, and compares the medians. A teacher makes the quick
 * class first and stays joined until the end, so both ways enter a class that is already open. The
 * guest leaves after either way, before the next entry begins. Saving the guest's name is timed on
 * its own afterwards.
 */
#include "guest_entry.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include <QCoreApplication>

#include "core/control/dev_login.hpp"
#include "core/control/quick/quick_class.hpp"
#include "core/control/room/room_client.hpp"
#include "core/control/site/site.hpp"
#include "core/realtime/room_link/room_link.hpp"
#include "desktop/product/product_root.hpp"
#include "desktop/product/quick/guest_name.hpp"
#include "goal.hpp"
#include "product_window.hpp"

namespace product_bench {

namespace {

using Clock = std::chrono::steady_clock;
using product::ProductRoot;
constexpr int kRounds = 9;

double ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Takes a copy, so sorting leaves the caller's list in round order. The list must not be empty;
// with nine rounds the result is element 4, the true middle.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

void guest_entries(gui::App& app, testing_support::LocalService& service) {
  service.reset();
  auto teacher = control::ControlClient::create(service.address());
  if (!teacher || !control::dev_login(*teacher, "teacher")) throw std::runtime_error("no teacher");
  auto quick = control::quick::create_quick_class(*teacher, service.tenant());
  if (!quick) throw std::runtime_error("no quick class: " + quick.error());
  const auto code = control::site::parse_join_code(quick->link);
  if (!code) throw std::runtime_error("the quick class's link does not read");
  const auto open = realtime::room_link::opener();
  // The teacher holds the class open all along.
  auto held = control::room::RoomClient::join_default(open, *teacher, service.tenant(),
                                                      quick->lesson.id, true, "bench-teacher");
  if (!held) throw std::runtime_error("teacher join: " + held.error());

  std::vector<double> entries, joins, opened;
  for (int round = 0; round < kRounds; ++round) {
    // Through the form: "进入课堂" to the class view's first frame, in a window of its own.
    auto [window, root] = open_product_window(app);
    app.update(root, [&](ProductRoot& r, ProductRoot::Cx& cx) {
      // The direct join below uses the same device id, name and class code, so the two ways differ
      // in the path taken and not in the guest.
      r.device_id = "bench-guest";
      r.join_form = product::JoinForm{};
      r.join_form->code = *code;
      cx.update(r.guest_name_input,
                [](product::TextInput& t, product::TextInput::Cx& c) { t.set_text("小客人", c); });
    });
    (void)app.update_window(window, [](gui::Window& w, gui::App& a) { w.draw(a); });
    const auto start = Clock::now();
    app.update(root, [](ProductRoot& r, ProductRoot::Cx& cx) { r.join_by_name(cx); });
    const auto give_up = start + std::chrono::seconds(30);
    // One turn of the event loop at a time, as the running program takes them: the clock stops
    // when a frame has drawn the class view, not after the frames that follow it.
    std::optional<Clock::time_point> made;
    // Each turn looks at the state once. Until the class view exists, an error status with no task
    // running ends the wait with an exception; once it exists, its first render ends the loop, and
    // the status is no longer read. The 30 s limit covers both stages.
    for (;;) {
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      const ProductRoot& r = app.read(root);
      if (r.classroom) {
        if (!made) made = Clock::now();
        if (app.read(app.read(*r.classroom).classroom).renders > 0) break;
      } else if (!r.busy && r.status_is_error) {
        throw std::runtime_error("guest entry: " + r.status);
      }
      if (Clock::now() > give_up) throw std::runtime_error("guest entry hung");
      std::this_thread::yield();
    }
    entries.push_back(ms(Clock::now() - start));
    // The loop is left by its break only after the branch that sets `made`, so the value is
    // present here.
    opened.push_back(ms(*made - start));
    // The guest leaves the room and the loop drains before the window closes, so that the direct
    // join, which uses the same device id, does not overlap with this one.
    app.update(root, [](ProductRoot& r, ProductRoot::Cx& cx) {
      if (r.classroom)
        cx.update(*r.classroom,
                  [](product::ClassView& v, product::ClassView::Cx& c) { v.leave_room(c); });
    });
    app.run_until_idle();
    app.close_window(window);
    root = {};
    app.run_until_idle();

    // The same guest's login and room join, called directly.
    const auto direct = Clock::now();
    // A new client in each round makes the direct way log in again, so that the login is part of
    // the time it is compared by.
    auto anonymous = control::ControlClient::create(service.address());
    if (!anonymous) throw std::runtime_error("no client");
    auto guest = control::quick::join_as_guest(*anonymous, *code, "小客人", "bench-guest");
    if (!guest) throw std::runtime_error("guest login: " + guest.error());
    auto room = control::room::RoomClient::join_default(
        open, guest->client, guest->entry.tenant_id, guest->entry.lesson.id, false, "bench-guest");
    if (!room) throw std::runtime_error("guest join: " + room.error());
    // The time is taken before leave(), as the form's time also stops before its guest leaves.
    joins.push_back(ms(Clock::now() - direct));
    room->leave();
  }
  std::vector<double> saves;
  for (int i = 0; i < kRounds; ++i) {
    const auto t = Clock::now();
    product::quick::save_guest_name("小客人");
    saves.push_back(ms(Clock::now() - t));
  }
  std::printf("the guest name saved: median %.1f ms\n", median(saves));
  std::printf(
      "guest entry from 进入课堂 to the class view's first frame: median %.1f ms (the class "
      "view made after %.1f ms); the guest login and room join called directly: median "
      "%.1f ms (of %d)\n",
      median(entries), median(opened), median(joins), kRounds);
  // This is a ratio of the two medians, not a median of per-round ratios: 120 ms through the form
  // against 100 ms directly gives 1.2, beside the goal's 1.3.
  bench::print_goal("guest_entry_vs_join", median(entries) / median(joins), 1.3, true);
  held->leave();
}

}  // namespace product_bench
