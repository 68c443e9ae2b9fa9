// A class at work: a student's operation proposed, committed by the teacher's worker and applied
// by the workers of all five students, every message framed, reassembled and checked as on the
// wire, and every commit kept in each client's recovery point, on a small and a long lesson's
// board.
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/base/json.hpp"
#include "core/realtime/client/worker.hpp"
#include "core/realtime/document/document.hpp"
#include "core/realtime/fragments.hpp"
#include "goal.hpp"
#include "join_fixture.hpp"

namespace {

using base::json::Json;
using realtime::client::RealtimeWorker;
using Clock = std::chrono::steady_clock;

constexpr int kStudents = 5;
constexpr int kPointsPerStroke = 32;

// The class document with `strokes` ink strokes of the teacher's.
Json document_with_strokes(int strokes) {
  Json doc = realtime::document::from_snapshot(test::join_answer(test::ClassKey())["snapshot"]).value();
  doc["participants"] = Json::array({Json{{"id", "t"}, {"role", "teacher"}}});
  for (int s = 1; s <= kStudents; ++s)
    doc["participants"].push_back(Json{{"id", "s" + std::to_string(s)}, {"role", "student"}});
  std::mt19937 random(11);
  std::uniform_real_distribution<float> coordinate(0.0f, 1777.0f);
  for (int n = 0; n < strokes; ++n) {
    char id[40];
    std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", n);
    Json points = Json::array();
    float x = coordinate(random), y = coordinate(random) * 0.56f;
    for (int i = 0; i < kPointsPerStroke; ++i) {
      // A pen's path on a quarter-unit grid.
      x += coordinate(random) / 200.0f - 4.4f;
      y += coordinate(random) / 250.0f - 3.5f;
      points.push_back(Json{{"x", base::json::f32_value(std::round(x * 4.0f) / 4.0f)},
                            {"y", base::json::f32_value(std::round(y * 4.0f) / 4.0f)}});
    }
    doc["scene"]["ink"].push_back(Json{{"id", id},
                                       {"classSessionId", test::kRoom},
                                       {"revision", "1"},
                                       {"color", 4278190335u},
                                       {"width", 3},
                                       {"author", "t"}});
    doc["inkContent"][id] = Json::array({Json{{"points", std::move(points)}}});
  }
  return doc;
}

struct Peer {
  std::string sender;
  std::unique_ptr<RealtimeWorker> worker;
  realtime::Outbound reader;  // reassembles what others sent it
};

struct Class {
  Class(int strokes, const std::filesystem::path& folder) : clock(test::kNowMs, 50'000) {
    const Json doc = document_with_strokes(strokes);
    add(folder, "teacher", "t", doc);
    for (int s = 1; s <= kStudents; ++s) add(folder, "student", "s" + std::to_string(s), doc);
  }

  void add(const std::filesystem::path& folder, const std::string& role, const std::string& id,
           const Json& doc) {
    auto w = std::make_unique<RealtimeWorker>();
    w->clock = &clock;
    w->identity_key.assign(key.public_key.begin(), key.public_key.end());
    w->epoch = test::kEpoch;
    w->recovery_path = folder / (id + ".json");
    w->document = realtime::document::Document(doc);
    w->identity = test::identity_payload(role, id);
    w->participant_id = id;
    w->teacher = role == "teacher";
    w->term = 3;
    w->document_term = 3;
    w->synced = true;  // all joined the teacher's line from the same recovery point
    w->ready = true;
    w->connections = Json::object();
    w->last_hello = clock.steady_ms();
    peers.push_back(Peer{"vendor-" + id, std::move(w), {}});
  }

  // Every peer's hello to every other, so that each knows the others' signed identities.
  void introduce() {
    for (auto& from : peers) {
      for (auto& to : peers) {
        if (&from == &to) continue;
        Json payload = from.worker->identity;
        Json hello{{"type", "hello"},
                   {"proof", test::envelope(key, payload.dump())},
                   {"sequence", realtime::document::sequence(from.worker->document.value())},
                   {"synced", true},
                   {"clockMs", clock.unix_ms()},
                   {"room", test::kRoom},
                   {"epoch", test::kEpoch},
                   {"term", 3}};
        to.worker->receive(from.sender, std::move(hello));
      }
    }
    for (auto& peer : peers) peer.worker->outbound.frames.clear();
  }

  // Carries what `from` queued to every other peer, frame by frame.
  void deliver(Peer& from) {
    while (!from.worker->outbound.frames.empty()) {
      const auto frame = std::move(from.worker->outbound.frames.front());
      from.worker->outbound.frames.pop_front();
      for (auto& to : peers) {
        if (&to == &from) continue;
        if (auto message = realtime::accept_fragment(to.reader, from.sender, frame, clock.steady_ms()))
          to.worker->receive(from.sender, std::move(*message));
      }
    }
  }

  std::uint64_t sequence(std::size_t peer) const {
    return realtime::document::sequence(peers[peer].worker->document.value());
  }

  base::ManualClock clock;
  test::ClassKey key;
  std::vector<Peer> peers;  // 0 is the teacher
};

// Operations committed per second of wall time, each proposed by the next student in turn.
double commits_per_second(int strokes, int commits) {
  char name[] = "/tmp/pelu-class-bench-XXXXXX";
  const std::filesystem::path folder = mkdtemp(name);
  double rate = 0;
  {
    Class room(strokes, folder);
    room.introduce();
    const std::uint64_t start = room.sequence(0);
    const auto began = Clock::now();
    for (int n = 0; n < commits; ++n) {
      Peer& student = room.peers[1 + static_cast<std::size_t>(n) % kStudents];
      char id[40];
      std::snprintf(id, sizeof id, "00000000-0000-4000-9000-%012d", n);
      student.worker->accept_submission(
          "control/chat.send", Json{{"messageId", id}, {"text", "line " + std::to_string(n)}},
          std::nullopt);
      room.deliver(student);
      room.deliver(room.peers[0]);
      room.clock.advance_ms(130);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
    const std::uint64_t done = room.sequence(0) - start;
    for (std::size_t s = 1; s <= kStudents; ++s)
      if (room.sequence(s) != room.sequence(0))
        std::fprintf(stderr, "student %zu is at %llu, the teacher at %llu\n", s,
                     static_cast<unsigned long long>(room.sequence(s)),
                     static_cast<unsigned long long>(room.sequence(0)));
    if (done != static_cast<std::uint64_t>(commits))
      std::fprintf(stderr, "%llu of %d operations committed\n",
                   static_cast<unsigned long long>(done), commits);
    rate = static_cast<double>(done) / seconds;
  }
  std::filesystem::remove_all(folder);
  return rate;
}

}  // namespace

int main() {
  const double small = commits_per_second(10, 500);
  const double large = commits_per_second(4096, 20);
  std::printf("commits per second, %d students: %.1f with 10 strokes, %.2f with 4096 strokes of %d "
              "points\n",
              kStudents, small, large, kPointsPerStroke);
  bench::print_goal("realtime_commits_per_s", small, 2000, false);
  // How much slower a commit gets on a long lesson's board.
  bench::print_goal("realtime_commit_growth", small / large, 3, true);
  return 0;
}
