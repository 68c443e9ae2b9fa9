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

#include "goal.hpp"
#include "room_pair.hpp"

namespace {

using control::room::Json;
using Clock = std::chrono::steady_clock;

constexpr int kMoves = 1000;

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
  auto pair = bench::RoomPair::open(app, service, "直播");
  if (!pair) return failed("class");
  bench::RoomSide& teacher = pair->teacher;
  bench::RoomSide& student = pair->student;
  const auto until = [&](const std::function<bool()>& done, std::chrono::seconds limit) {
    return pair->until(done, limit, false, std::chrono::microseconds(200));
  };
  const auto in_call = [&](const bench::RoomSide& s) { return pair->in_call(s); };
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
  pair.reset();
  return 0;
}
