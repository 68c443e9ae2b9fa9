// The room view's state copy every frame with a 4,096-stroke scene (about 3 MiB of JSON),
// against a deep copy of the same state as the peer; a join against the local classroom
// service with a 1 MiB checkpoint; and the live room's 100 ms poll on the UI thread when nothing
// changed, over a class of 4,096 strokes of 200 points, against the state copy alone.
#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <stdexcept>

#include "core/control/control_client.hpp"
#include "core/control/dev_login.hpp"
#include "core/control/room/room_client.hpp"
#include "goal.hpp"
#include "local_service.hpp"
#include "support/fake_realtime.hpp"
#include "support/room_client_probe.hpp"
#ifdef PELU_ROOM_VIEW
#include <cstdlib>

#include "desktop/app/assets.hpp"
#include "desktop/gui/app/context_impl.hpp"
#include "desktop/room/room_view.hpp"
#endif

namespace {

using control::room::Json;

constexpr int kStrokes = 4096;
constexpr int kRounds = 2000;

// Every stroke has the same number of points, so the size grows evenly: 48 points make 196,608 in
// all, and the 200 that room_poll asks for make 819,200. Stroke 2 has its point 4 at [3.0, 6.0].
Json big_scene(int points_per_stroke = 48) {
  Json ink = Json::array();
  for (int i = 0; i < kStrokes; ++i) {
    Json points = Json::array();
    for (int p = 0; p < points_per_stroke; ++p)
      points.push_back(Json::array({i + p * 0.25, p * 1.5}));
    ink.push_back(Json{{"id", "ink-" + std::to_string(i)},
                       {"revision", std::to_string(i)},
                       {"color", "#1f6feb"},
                       {"width", 2.5},
                       {"points", std::move(points)}});
  }
  return Json{{"revision", "4096"}, {"ink", std::move(ink)}, {"materials", Json::array()}};
}

std::shared_ptr<testing_support::FakeRealtime> fake_with_scene() {
  auto fake = std::make_shared<testing_support::FakeRealtime>();
  fake->state = testing_support::joined_state();
  // The scene sits behind a shared pointer to const, so copying the pointer shares the one tree;
  // only copying the Json it points to duplicates the strokes.
  fake->state.scene = std::make_shared<const Json>(big_scene());
  return fake;
}

// The client's link is built on the caller's fake, so several clients can be made over one fake
// and its scene, as room_poll does.
control::room::RoomClient room_over(const std::shared_ptr<testing_support::FakeRealtime>& fake) {
  return control::room::RoomClientProbe::make(
      *control::ControlClient::create("https://classroom.example.com"),
      "5f0c2a8e-3b1d-4c6e-9a7f-2d4b6e8c0a11", std::make_unique<testing_support::FakeLink>(fake));
}

void BM_RoomState(benchmark::State& state) {
  auto fake = fake_with_scene();
  auto room = room_over(fake);
  // The result is handed to DoNotOptimize so that the compiler can't drop a call whose value
  // nobody reads.
  for (auto _ : state) benchmark::DoNotOptimize(room.state());
}
BENCHMARK(BM_RoomState);

// The peer: the copy a state without shared parts would make.
void BM_DeepCopy(benchmark::State& state) {
  auto fake = fake_with_scene();
  for (auto _ : state) {
    // Copies the value behind the pointer, which duplicates all the strokes; copying the pointer
    // would measure nothing of the kind. Freeing the copy at the end of each pass is timed too.
    Json scene = *fake->state.scene;
    benchmark::DoNotOptimize(scene);
  }
}
BENCHMARK(BM_DeepCopy)->Unit(benchmark::kMicrosecond);

// Gives the mean over 2,000 calls in microseconds, as one call is too short to time alone.
double state_us(const control::room::RoomClient& room) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRounds; ++i) benchmark::DoNotOptimize(room.state());
  const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
  return took.count() / kRounds;
}

// Five rounds are enough here because each one copies and frees the whole scene.
double deep_copy_us(const Json& scene) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 5; ++i) {
    Json copy = scene;
    benchmark::DoNotOptimize(copy);
  }
  const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
  return took.count() / 5;
}

// Gives the fastest of ten joins in ms. A setup step or join that fails throws, and main doesn't
// catch it, so the program ends there with no join figure.
double join_ms() {
  auto& service = testing_support::LocalService::get();
  service.set_classroom();
  auto client = control::ControlClient::create(service.address());
  if (!client) throw std::runtime_error(client.error());
  if (auto login = control::dev_login(*client, "teacher"); !login)
    throw std::runtime_error(login.error());
  auto fake = std::make_shared<testing_support::FakeRealtime>();
  // Stands in for the realtime connection, so a timed join covers the requests to the local
  // service but no realtime network traffic.
  const control::room::RealtimeOpener open = [&](const control::ControlClient&, const std::string&,
                                                 const std::string& session_path, const Json&,
                                                 const Json&, const std::string&)
      -> std::expected<std::unique_ptr<control::room::RealtimeLink>, std::string> {
    // The session id is what follows the last slash: "a/b/xyz" gives "xyz". With no slash, rfind
    // gives npos, adding 1 wraps to 0, and the whole path is taken. Each join sets the fake's
    // state afresh.
    fake->state = testing_support::joined_state(
        std::string(session_path.substr(session_path.rfind('/') + 1)));
    return std::make_unique<testing_support::FakeLink>(fake);
  };
  // The same request serves the first join and all the timed ones, so they ask for the same lesson
  // from the same device.
  const control::room::JoinRequest request{
      service.tenant(), "7c2d9e4f-1a3b-4c5d-8e6f-9a0b1c2d3e4f", true, "bench-device", false, false};
  // The first join opens the session; its checkpoint then holds 1 MiB less the room the service
  // leaves for the control request around it.
  auto first = control::room::RoomClient::join(open, *client, request);
  if (!first) throw std::runtime_error(first.error());
  const std::string session = first->handle()->session_id;
  // The padding is 1,048,576 less 256, so 1,048,320 characters. It must be stored before the loop,
  // so that each timed join meets the large checkpoint.
  service.store_checkpoint(session,
                           Json{{"revision", "1"}, {"padding", std::string((1 << 20) - 256, 'x')}});
  double best = 1e9;
  for (int i = 0; i < 10; ++i) {
    const auto start = std::chrono::steady_clock::now();
    auto room = control::room::RoomClient::join(open, *client, request);
    // The time is taken before the error check, and the joined room is destroyed only at the end
    // of the pass, so neither counts.
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    if (!room) throw std::runtime_error(room.error());
    // The fastest join is kept, since other load on the machine can only add time.
    best = std::min(best, took.count());
  }
  return best;
}

#ifdef PELU_ROOM_VIEW
// The poll's UI-thread time (ms) and the state copy's over the same room, in one run.
std::pair<double, double> room_poll() {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  gui::App app({.manual_clock = true});
  app.set_assets(::app::assets());
  auto fake = std::make_shared<testing_support::FakeRealtime>();
  fake->state = testing_support::joined_state();
  // At 200 points a stroke the scene has over four times the points of the default, so a poll that
  // copied or walked it would stand out clearly.
  fake->state.scene = std::make_shared<const Json>(big_scene(200));
  auto media = app.new_entity<call_session::MediaSession>([](call_session::MediaSession::Cx& cx) {
    call_session::MediaServices services;
    services.beep = [] {};
    services.record = [](std::string_view, Json) {};
    return call_session::MediaSession(cx, std::move(services));
  });
  gui::Entity<room::RoomView> view;
  gui::WindowOptions o;
  o.size = {1300, 900};
  room::RoomServices services;
  services.keep_awake = [](bool) {};
  services.record = [](std::string_view, Json) {};
  services.arguments = std::vector<std::string>{"--product-ui-smoke"};
  services.device_check_env = std::optional<std::string>("0");
  auto window = app.open_window<room::RoomView>(o, [&](gui::Window&, gui::App& a) {
    view = a.new_entity<room::RoomView>([&](room::RoomView::Cx& cx) {
      return room::RoomView::make(room_over(fake), "课堂", "course", media, cx,
                                  std::move(services));
    });
    return view;
  });
  // Lets the work queued by opening the window finish, so that the polls find nothing new.
  app.run_until_idle();
  // Best of interleaved rounds long enough to sample: a poll is under a microsecond.
  constexpr int kPolls = 20000;
  constexpr int kTries = 5;
  // A second client over the same fake, as the first was moved into the view; both therefore read
  // the same scene.
  const auto room = room_over(fake);
  double poll = 1e9, copy = 1e9;
  for (int t = 0; t < kTries; ++t) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kPolls; ++i) {
      // The call goes through the view's update, so the cost of entering it is part of each poll's
      // time.
      view.update(app, [](room::RoomView& v, room::RoomView::Cx& cx) {
        benchmark::DoNotOptimize(v.apply_media_plan_update(cx));
      });
    }
    const std::chrono::duration<double, std::milli> polled =
        std::chrono::steady_clock::now() - start;
    const auto copy_start = std::chrono::steady_clock::now();
    for (int i = 0; i < kPolls; ++i) benchmark::DoNotOptimize(room.state());
    const std::chrono::duration<double, std::milli> copied =
        std::chrono::steady_clock::now() - copy_start;
    // The poll and the copy each keep their own best, which may come from different tries.
    poll = std::min(poll, polled.count());
    copy = std::min(copy, copied.count());
  }
  app.close_window(window);
  view = {};
  app.run_until_idle();
  // Turns the time of a whole round into ms per call: 10 ms for 20,000 polls gives 0.0005.
  return {poll / kPolls, copy / kPolls};
}
#endif

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // The registered benchmarks run first and print their own table; the goals below are measured
  // again by separate loops, so a filter on the command line doesn't affect them.
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  auto fake = fake_with_scene();
  auto room = room_over(fake);
  const double copy_us = deep_copy_us(*fake->state.scene);
  std::printf("scene %zu bytes of JSON; deep copy %.1f us\n",
              base::json::dump(*fake->state.scene).size(), copy_us);
  bench::print_goal("room_state_us", state_us(room), 200, true);
  bench::print_goal("room_join_ms", join_ms(), 100, true);
#ifdef PELU_ROOM_VIEW
  const auto [poll_ms, copy_ms] = room_poll();
  std::printf("room poll %.4f ms, state copy %.4f ms\n", poll_ms, copy_ms);
  bench::print_goal("room_poll_ms", poll_ms, 8, true);
  // The floor of 1e-6 ms keeps the division from meeting a zero. A poll of 0.0006 ms against a
  // copy of 0.0005 ms gives 1.2, which is under the 1.5 set here.
  bench::print_goal("room_poll_vs_state", poll_ms / std::max(copy_ms, 1e-6), 1.5, true);
#endif
  return 0;
}
