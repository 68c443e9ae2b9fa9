// Live ink between two room views of one class of the local classroom service, their realtime
// traffic over the in-process pair: a stroke the student keeps drawing, from the moment the
// student's pump sends its packet until the teacher's board holds the grown preview and has
// painted it. The pair has no network hop, so this is the room views' own share of the time.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "core/checks/live_parts.hpp"
#include "core/control/dev_login.hpp"
#include "desktop/app/assets.hpp"
#include "desktop/gui/app/context_impl.hpp"
#include "desktop/gui/testing/test_driver.hpp"
#include "desktop/room/room_view.hpp"
#include "goal.hpp"
#include "local_service.hpp"
#include "scene/media/scripted_backend.hpp"
#include "support/local_class.hpp"

namespace {

using control::room::Json;
using Clock = std::chrono::steady_clock;

constexpr int kMoves = 1000;

struct Side {
  std::optional<control::ControlClient> client;
  gui::Entity<scene::media::MediaSession> media;
  std::shared_ptr<scene::media::testing::ScriptedBackend> backend;
  gui::Entity<room::RoomView> view;
  gui::WindowHandle<room::RoomView> window;
  std::optional<gui::TestDriver> driver;
};

int failed(const char* where) {
  std::fprintf(stderr, "room_live_bench: failed at %s\n", where);
  bench::print_goal("live_stroke_sent_to_painted_p99_ms", 1e9, 50, true);
  return 1;
}

}  // namespace

int main() {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  auto& service = testing_support::LocalService::get();
  service.reset();
  gui::App app({.manual_clock = true});
  app.set_assets(::app::assets());
  Side teacher, student;
  teacher.client.emplace(*control::ControlClient::create(service.address()));
  student.client.emplace(*control::ControlClient::create(service.address()));
  if (!control::dev_login(*teacher.client, "teacher") || !control::dev_login(*student.client, "student"))
    return failed("login");
  auto lesson = testing_support::make_local_class(service, *teacher.client, *student.client, "直播");
  if (!lesson) return failed("class");
  checks::LiveParts live = checks::loopback_parts();
  for (auto [side, opens] : {std::pair{&teacher, true}, std::pair{&student, false}}) {
    auto joined = control::room::RoomClient::join(
        live.open, *side->client, {lesson->tenant, lesson->lesson_id, opens, base::Uuid::new_v4().to_string(), false, false});
    if (!joined) return failed("join");
    side->media = app.new_entity<scene::media::MediaSession>([side](scene::media::MediaSession::Cx& cx) {
      scene::media::MediaServices services;
      services.beep = [] {};
      services.record = [](std::string_view, Json) {};
      services.join = [side](std::intptr_t, const scene::media::CallCredentials&,
                             const std::optional<realtime::RelayEndpoint>&) {
        side->backend = std::make_shared<scene::media::testing::ScriptedBackend>();
        side->backend->script = Json{{"phase", 2}};
        return scene::media::CallParts{"trtc", side->backend, nullptr};
      };
      return scene::media::MediaSession(cx, std::move(services));
    });
    room::RoomServices services;
    services.keep_awake = [](bool) {};
    services.record = [](std::string_view, Json) {};
    services.arguments = std::vector<std::string>{};
    services.device_check_env = std::optional<std::string>("0");
    gui::WindowOptions o;
    o.size = {1300, 900};
    side->window = app.open_window<room::RoomView>(o, [&](gui::Window&, gui::App& a) {
      side->view = a.new_entity<room::RoomView>([&](room::RoomView::Cx& cx) {
        return room::RoomView::make(std::move(*joined), opens ? "老师" : "学生", lesson->course_id, side->media, cx,
                                    std::move(services));
      });
      return side->view;
    });
    side->driver.emplace(app, side->window);
  }
  room::RoomView::link_loopback_peer(teacher.view, student.view, app);

  auto last = Clock::now();
  const auto step = [&] {
    const auto now = Clock::now();
    app.advance_clock(now - last);
    last = now;
    app.run_until_idle();
  };
  const auto until = [&](const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      step();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
  };
  const auto in_call = [&](const Side& s) {
    return app.read(s.view).call_is_ours(app) && app.read(s.media).phase() == 2;
  };
  if (!until([&] { return in_call(teacher) && in_call(student); }, std::chrono::seconds(30))) return failed("call");

  const auto student_board = app.read(app.read(student.view).classroom).board;
  const auto teacher_board = app.read(app.read(teacher.view).classroom).board;
  const auto preview_points = [&] {
    const auto& strokes = app.read(teacher_board).previews().strokes;
    return strokes.empty() ? std::size_t{0} : strokes.front().points.size();
  };
  std::vector<double> samples;
  int points = 1;
  student_board.update(app, [](scene::Board& b, scene::Board::Cx&) {
    b.model.set_tool(scene::Tool::Pen);
    b.model.pointer_down(40, 40);
  });
  for (int move = 0; move < kMoves; ++move) {
    // A new stroke every 90 points keeps each packet's points whole (100 at most go out).
    if (points >= 90) {
      student_board.update(app, [](scene::Board& b, scene::Board::Cx& cx) {
        b.finish_gesture(cx);
        b.model.pointer_down(40, 40);
      });
      points = 1;
      if (!until([&] { return preview_points() == 0 || preview_points() == 1; }, std::chrono::seconds(10)))
        return failed("new stroke");
    }
    student_board.update(app, [&](scene::Board& b, scene::Board::Cx&) {
      b.model.pointer_move(40.0f + 3 * points, 40 + 20 * std::sin(0.2f * points));
    });
    ++points;
    const std::uint64_t before = app.read(student.view).live_ink.send.sequence();
    if (!until([&] { return app.read(student.view).live_ink.send.sequence() != before; }, std::chrono::seconds(5)))
      return failed("send");
    const auto sent = Clock::now();
    const std::size_t expected = static_cast<std::size_t>(points);
    if (!until([&] { return preview_points() >= expected; }, std::chrono::seconds(5))) return failed("preview");
    teacher.driver->draw();
    samples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
  }
  std::ranges::sort(samples);
  const auto at = [&](double q) { return samples[static_cast<std::size_t>(q * (samples.size() - 1))]; };
  std::printf("live stroke, student's send to teacher's painted preview, %zu moves: p50 %.3f ms, p99 %.3f ms\n",
              samples.size(), at(0.5), at(0.99));
  bench::print_goal("live_stroke_sent_to_painted_p99_ms", at(0.99), 50, true);
  for (Side* side : {&teacher, &student}) {
    side->view.update(app, [](room::RoomView& v, room::RoomView::Cx& cx) { v.leave_room(cx); });
    side->driver.reset();
  }
  app.run_until_idle();
  return 0;
}
