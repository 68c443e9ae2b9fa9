// The two-client lesson when the media server is away, between two room views of one class of
// the local classroom service, every class event over the dual path with the media host out of
// the room and the service's UDP relay up:
// 1. the teacher's finished stroke until the student's board holds it (the fallback path, p95);
// 2. the student's path cut, as when its process dies, until the teacher lists it as gone.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "core/model/service/grant.hpp"
#include "core/transport/dual/dual_transport.hpp"
#include "core/transport/relay/relay_transport.hpp"
#include "core/transport/trtc/trtc_transport.hpp"
#include "goal.hpp"
#include "room_pair.hpp"

namespace {

using control::room::Json;
using Clock = std::chrono::steady_clock;

// One stroke is in flight at a time, so this is also the number of latency samples.
constexpr int kStrokes = 60;

// Prints both goals with a figure far over their limits, so that a run which stops early counts as
// missed and does not just lack its lines. Returns main's exit code.
int failed(const char* where) {
  std::fprintf(stderr, "lesson_bench: failed at %s\n", where);
  bench::print_goal("lesson_fallback_stroke_ms", 1e9, 500, true);
  bench::print_goal("lesson_gone_seen_ms", 1e9, 10000, true);
  return 1;
}

// Sorts its own copy and takes the sample at the truncated index, without interpolating: of 60
// samples, 0.95 * 59 = 56.05 gives index 56, the 57th smallest. `samples` must not be empty, or
// the unsigned size() - 1 wraps.
double quantile(std::vector<double> samples, double q) {
  std::ranges::sort(samples);
  return samples[static_cast<std::size_t>(q * static_cast<double>(samples.size() - 1))];
}

// The media SDK's host after it gave up entering: out of the room.
class OutOfRoomHost final : public transport::trtc::RoomMessageHost {
 public:
  bool send_message(int, std::span<const std::uint8_t>) override { return false; }
  std::size_t receive_message(int, std::span<char>, std::span<std::uint8_t>) override { return 0; }
  std::string status() override { return R"({"phase":0,"error":"ENTER_TIMEOUT"})"; }
};

// The media half refuses every message, so whatever gets through goes over `relay`. Passing null
// leaves neither half, which is how main cuts the student off.
std::shared_ptr<realtime::EventTransport> dual_path(
    std::shared_ptr<transport::relay::RelayTransport> relay) {
  return transport::dual::paths_from_env(
      std::make_shared<transport::trtc::TrtcTransport>(std::make_shared<OutOfRoomHost>()),
      std::move(relay));
}

// Gets a relay ticket for this side's media user, binds a relay transport with it and puts the
// dual path in the room view. On false the view keeps the transport it had.
bool over_fallback(testing_support::LocalService& service, bench::RoomSide& side, gui::App& app,
                   const std::string& session) {
  const auto fields = service.relay_ticket(session, app.read(side.media).user_id);
  model::service::Grant grant;
  grant.relay = model::service::RelayFields{};
  grant.relay->address = fields["address"];
  grant.relay->ticket = fields["ticket"];
  grant.relay->key = fields["key"];
  const auto endpoint = realtime::RelayEndpoint::from_grant(grant);
  // Two checks, as the conversion can fail or can succeed without an endpoint; the bind below
  // unwraps both layers.
  if (!endpoint || !*endpoint) return false;
  auto relay = transport::relay::RelayTransport::bind(**endpoint);
  if (!relay) return false;
  auto paths = dual_path(std::move(*relay));
  side.view.update(app, [&](room::RoomView& v, room::RoomView::Cx&) { v.live.transport = paths; });
  return true;
}

}  // namespace

// The order matters: both calls connect, then both sides change to the fallback path, then the
// student catches up, and only then are strokes timed. The cut comes last because the student has
// no path after it.
int main() {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  testing_support::LocalService service({"--relay-port", "0", "--no-media-server"});
  gui::App app({.manual_clock = true});
  auto pair = bench::RoomPair::open(app, service, "直播");
  if (!pair) return failed("class");
  bench::RoomSide& teacher = pair->teacher;
  bench::RoomSide& student = pair->student;
  const auto until = [&](const std::function<bool()>& done, std::chrono::seconds limit) {
    return pair->until(done, limit, false, std::chrono::microseconds(200));
  };
  if (!until([&] { return pair->in_call(teacher) && pair->in_call(student); },
             std::chrono::seconds(30)))
    return failed("call");
  if (!over_fallback(service, teacher, app, pair->lesson.lesson_id) ||
      !over_fallback(service, student, app, pair->lesson.lesson_id))
    return failed("relay");
  // Waits after the change of transport, so that the first stroke's time does not include the
  // student's catching up.
  if (!until([&] { return pair->view(student).state.in_step; }, std::chrono::seconds(30)))
    return failed("student in step");

  const auto teacher_board = app.read(pair->view(teacher).classroom).board;
  const auto student_board = app.read(pair->view(student).classroom).board;
  std::vector<double> samples;
  for (int i = 0; i < kStrokes; ++i) {
    // Each stroke gets its own row, 10 apart: y runs from 100 for the first to 690 for the
    // sixtieth.
    const float y = 100.0f + 10.0f * static_cast<float>(i % 60);
    scene::Id id;
    teacher_board.update(app, [&](scene::Board& b, scene::Board::Cx& cx) {
      b.model.set_tool(scene::Tool::Pen);
      b.model.pointer_down(200, y);
      b.model.pointer_move(260, y + 5);
      // Read while the gesture is still in progress, before finish_gesture: this id is what the
      // student's document is searched for. std::get throws if the pen did not start an ink
      // gesture.
      id = std::get<scene::gesture::Ink>(b.model.gesture).id;
      b.finish_gesture(cx);
    });
    // Taken after the update returns, so the teacher's own work on the stroke is not counted.
    const auto finished = Clock::now();
    // The limit is far above the 500 ms goal, so a slow stroke becomes a sample and does not end
    // the run.
    if (!until([&] { return app.read(student_board).model.doc.get(id) != nullptr; },
               std::chrono::seconds(20)))
      return failed("stroke");
    samples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - finished).count());
  }
  std::printf("teacher's stroke to the student's board over the relay, %zu strokes: p50 %.1f ms\n",
              samples.size(), quantile(samples, 0.5));
  bench::print_goal("lesson_fallback_stroke_ms", quantile(samples, 0.95), 500, true);

  // 2. The student's path goes, as with its process: no leave, only silence.
  const Json student_id = pair->view(student).state.participant["id"];
  // The student's status as the teacher's document has it, or an empty string when there is no
  // list or no such entry. Only an explicit "left" therefore ends the wait below, not a missing
  // entry.
  const auto status = [&] {
    const Json& list = pair->view(teacher).state.document_value()["participants"];
    if (list.is_array())
      for (const Json& p : list)
        if (p["id"] == student_id) return p.value("status", std::string());
    return std::string();
  };
  // Only the transport is replaced. The student's view stays open and is not told to leave, so the
  // teacher's side has to notice the silence.
  student.view.update(
      app, [](room::RoomView& v, room::RoomView::Cx&) { v.live.transport = dual_path(nullptr); });
  const auto cut = Clock::now();
  // Waits well past the 10 s goal, so that a late notice is printed with its real time: 15 s shows
  // as 15000 and misses.
  if (!until([&] { return status() == "left"; }, std::chrono::seconds(60))) return failed("gone");
  const double gone_ms = std::chrono::duration<double, std::milli>(Clock::now() - cut).count();
  std::printf("student's path cut until the teacher lists it gone: %.0f ms\n", gone_ms);
  bench::print_goal("lesson_gone_seen_ms", gone_ms, 10000, true);
  return 0;
}
