// Live ink between two room views of one class of the local classroom service.
// 1. Over the in-process pair: a stroke the student keeps drawing, from the moment the student's
//    pump sends its packet until the teacher's board holds the grown preview and has painted it.
//    The pair has no network hop, so this is the room views' own share of the time.
// 2. Over the service's UDP relay: a pen move at the student until the teacher's window has
//    painted it, the 75 ms send gate and both pumps included: what a viewer of another's pen sees.
// 3. The teacher's live pump while 32 writers stream strokes, texts and pointers, every writer's
//    newest packet on each stream at every pump; beside it the same pump with nothing arriving.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "core/model/service/grant.hpp"
#include "core/transport/dual/dual_transport.hpp"
#include "core/transport/relay/relay_transport.hpp"
#include "goal.hpp"
#include "room/live_transports.hpp"
#include "room_pair.hpp"

namespace {

using control::room::Json;
using Clock = std::chrono::steady_clock;

constexpr int kMoves = 1000;

int failed(const char* where) {
  std::fprintf(stderr, "room_live_bench: failed at %s\n", where);
  bench::print_goal("live_stroke_sent_to_painted_p99_ms", 1e9, 50, true);
  bench::print_goal("live_pen_to_peer_p95_ms", 1e9, 150, true);
  bench::print_goal("live_pump_ms", 1e9, 8, true);
  return 1;
}

double quantile(std::vector<double> samples, double q) {
  std::ranges::sort(samples);
  return samples[static_cast<std::size_t>(q * static_cast<double>(samples.size() - 1))];
}

// The side's live streams over a confirmed relay ticket of `session`, its class events as before.
bool over_relay(testing_support::LocalService& service, bench::RoomSide& side, gui::App& app,
                const std::string& session) {
  const std::string vendor = app.read(side.media).user_id;
  const auto fields = service.relay_ticket(session, vendor);
  model::service::Grant grant;
  grant.relay = model::service::RelayFields{};
  grant.relay->address = fields["address"];
  grant.relay->ticket = fields["ticket"];
  grant.relay->key = fields["key"];
  const auto endpoint = realtime::RelayEndpoint::from_grant(grant);
  if (!endpoint || !*endpoint) return false;
  auto relay = transport::relay::RelayTransport::bind(**endpoint);
  if (!relay) return false;
  const auto until = Clock::now() + std::chrono::seconds(5);
  while (!(*relay)->confirmed()) {
    if (Clock::now() > until) return false;
    (*relay)->receive();
    std::this_thread::yield();
  }
  auto live = std::make_shared<transport::dual::DualTransport>(
      std::make_shared<room::QuietTransport>(), *relay, transport::dual::PathMode::RelayOnly);
  side.view.update(app, [&](room::RoomView& v, room::RoomView::Cx&) {
    v.live.transport = std::make_shared<bench::SplitTransport>(v.live.transport, live);
  });
  return true;
}

}  // namespace

int main() {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  testing_support::LocalService service({"--relay-port", "0"});
  gui::App app({.manual_clock = true});
  auto pair = bench::RoomPair::open(app, service, "直播");
  if (!pair) return failed("class");
  bench::RoomSide& teacher = pair->teacher;
  bench::RoomSide& student = pair->student;
  const auto until = [&](const std::function<bool()>& done, std::chrono::seconds limit) {
    return pair->until(done, limit, false, std::chrono::microseconds(200));
  };
  const auto in_call = [&](const bench::RoomSide& s) { return pair->in_call(s); };
  if (!until([&] { return in_call(teacher) && in_call(student); }, std::chrono::seconds(30)))
    return failed("call");
  if (!pair->let_student_write(std::chrono::seconds(30))) return failed("the student's board");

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
      if (!until([&] { return preview_points() == 0 || preview_points() == 1; },
                 std::chrono::seconds(10)))
        return failed("new stroke");
    }
    student_board.update(app, [&](scene::Board& b, scene::Board::Cx&) {
      b.model.pointer_move(40.0f + 3 * points, 40 + 20 * std::sin(0.2f * points));
    });
    ++points;
    const std::uint64_t before = app.read(student.view).live.ink.send.sequence();
    if (!until([&] { return app.read(student.view).live.ink.send.sequence() != before; },
               std::chrono::seconds(5)))
      return failed("send");
    const auto sent = Clock::now();
    const std::size_t expected = static_cast<std::size_t>(points);
    if (!until([&] { return preview_points() >= expected; }, std::chrono::seconds(5)))
      return failed("preview");
    teacher.driver->draw();
    samples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
  }
  std::printf(
      "live stroke, student's send to teacher's painted preview, %zu moves: p50 %.3f ms, p99 %.3f "
      "ms\n",
      samples.size(), quantile(samples, 0.5), quantile(samples, 0.99));
  const double sent_to_painted_p95 = quantile(samples, 0.95);
  bench::print_goal("live_stroke_sent_to_painted_p99_ms", quantile(samples, 0.99), 50, true);
  student_board.update(app, [](scene::Board& b, scene::Board::Cx& cx) { b.finish_gesture(cx); });

  // 2. The pen at the student, over the relay, until the teacher has painted it.
  if (!over_relay(service, student, app, "bench-live-room") ||
      !over_relay(service, teacher, app, "bench-live-room"))
    return failed("relay");
  // From here the clock follows real time with the foreground's work only: a save still waiting
  // for its answer in the background must not hold the pumps up.
  auto last = Clock::now();
  const auto tick = [&] {
    const auto now = Clock::now();
    app.advance_clock(now - last);
    last = now;
    app.run_until_parked();
  };
  const auto quiet_until = Clock::now() + std::chrono::seconds(10);
  while (!app.read(teacher_board).previews().strokes.empty()) {
    if (Clock::now() > quiet_until) return failed("quiet board");
    tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::vector<double> seen;
  std::vector<Clock::time_point> moved;  // of the current stroke, by point index
  std::size_t covered = 1;
  const auto begin_stroke = [&] {
    student_board.update(app, [](scene::Board& b, scene::Board::Cx& cx) {
      b.finish_gesture(cx);
      b.model.set_tool(scene::Tool::Pen);
      b.model.pointer_down(40, 300);
    });
    moved.assign(1, Clock::now());
    covered = 1;
  };
  const auto stroke_id = [&] {
    return std::get<scene::gesture::Ink>(app.read(student_board).model.gesture).id;
  };
  begin_stroke();
  auto next_move = Clock::now();
  const auto deadline = Clock::now() + std::chrono::seconds(120);
  while (seen.size() < static_cast<std::size_t>(kMoves)) {
    if (Clock::now() > deadline) return failed("relay preview");
    // A pen sampled every 8 ms; a new stroke every 90 points, once the last one is seen.
    if (Clock::now() >= next_move && moved.size() < 90) {
      const float k = static_cast<float>(moved.size());
      student_board.update(app, [&](scene::Board& b, scene::Board::Cx&) {
        b.model.pointer_move(40 + 3 * k, 300 + 20 * std::sin(0.2f * k));
      });
      moved.push_back(Clock::now());
      next_move += std::chrono::milliseconds(8);
    }
    tick();
    std::size_t shown = 0;
    const scene::Id id = stroke_id();
    for (const auto& p : app.read(teacher_board).previews().strokes)
      if (p.id == id) shown = p.points.size();
    if (shown > covered) {
      teacher.driver->draw();
      const auto painted = Clock::now();
      for (std::size_t i = covered; i < std::min(shown, moved.size()); ++i)
        seen.push_back(std::chrono::duration<double, std::milli>(painted - moved[i]).count());
      covered = shown;
    }
    if (covered >= 90) {
      begin_stroke();
      next_move = Clock::now();
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  const double pen_p95 = quantile(seen, 0.95);
  std::printf(
      "pen move at the student to painted at the teacher over the relay, %zu moves: p50 %.1f ms, "
      "p95 %.1f ms, "
      "max %.1f ms (peer: the in-process pair's send to painted p95 %.1f ms; the gate is 75 ms)\n",
      seen.size(), quantile(seen, 0.5), pen_p95, quantile(seen, 1.0), sent_to_painted_p95);
  bench::print_goal("live_pen_to_peer_p95_ms", pen_p95, 150, true);
  student_board.update(app, [](scene::Board& b, scene::Board::Cx& cx) { b.finish_gesture(cx); });

  // 3. The teacher's pump with 32 writers streaming, and with nothing arriving.
  const auto scope = app.read(teacher.view).live.ink.scope;
  if (!scope) return failed("scope");
  std::shared_ptr<bench::FloodTransport> flood;
  teacher.view.update(app, [&](room::RoomView& v, room::RoomView::Cx&) {
    Json document = v.state.document_value();
    const auto writers = bench::add_writers(document, 32);
    v.state.document = std::make_shared<const Json>(std::move(document));
    flood = std::make_shared<bench::FloodTransport>(v.live.transport, writers, scope->session_id,
                                                    scope->media_epoch);
    v.live.transport = flood;
  });
  const auto timed_pumps = [&](bool flooding, int pumps) -> std::optional<std::vector<double>> {
    std::vector<double> out;
    for (int i = 0; i < pumps; ++i) {
      if (flooding && !flood->refill()) return std::nullopt;
      if (!flooding) flood->stop();
      double ms = 0;
      teacher.view.update(app, [&](room::RoomView& v, room::RoomView::Cx& cx) {
        const auto start = Clock::now();
        v.live_pump(cx);
        ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      });
      out.push_back(ms);
      app.run_until_parked();
      teacher.driver->draw();
    }
    return out;
  };
  const std::size_t reads_before = app.read(teacher.view).live.streams.writers.reads();
  const auto busy = timed_pumps(true, 300);
  if (!busy) return failed("flood packets");
  const auto& shown = app.read(teacher_board).previews();
  if (shown.strokes.size() != 32 || shown.texts.size() != 32 || shown.pointers.size() != 32) {
    std::fprintf(stderr, "board shows %zu strokes, %zu texts, %zu pointers\n", shown.strokes.size(),
                 shown.texts.size(), shown.pointers.size());
    return failed("flood previews");
  }
  const std::size_t reads = app.read(teacher.view).live.streams.writers.reads() - reads_before;
  const auto quiet = timed_pumps(false, 300);
  std::printf(
      "teacher's live pump, 32 writers streaming strokes of 100 points, texts and pointers: p50 "
      "%.3f ms, "
      "p95 %.3f ms, max %.3f ms; nothing arriving (peer): p50 %.3f ms, p95 %.3f ms; "
      "writers read %zu times in 300 pumps\n",
      quantile(*busy, 0.5), quantile(*busy, 0.95), quantile(*busy, 1.0), quantile(*quiet, 0.5),
      quantile(*quiet, 0.95), reads);
  bench::print_goal("live_pump_ms", quantile(*busy, 0.95), 8, true);
  pair.reset();
  return 0;
}
