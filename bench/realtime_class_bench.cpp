// A class at work: each of five students proposes an operation, the teacher's worker commits the
// round as one group and the workers of all five students apply it, every message framed,
// reassembled and checked as on the wire, every commit kept in the recovery points as the clients
// keep them, on a small and a long lesson's board. Both boards start with full chat and receipt
// lists, so that their sizes stay steady while measured.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/base/json.hpp"
#include "core/realtime/checks.hpp"
#include "core/realtime/client/journal.hpp"
#include "core/realtime/client/worker.hpp"
#include "core/realtime/document/document.hpp"
#include "core/realtime/document/edit.hpp"
#include "core/realtime/fragments.hpp"
#include "core/realtime/room_link/room_link.hpp"
#include "goal.hpp"
#include "join_fixture.hpp"

namespace {

using base::json::Json;
using realtime::client::RealtimeWorker;
using Clock = std::chrono::steady_clock;

constexpr int kStudents = 5;
constexpr int kPointsPerStroke = 32;
constexpr int kWarmUpRounds = 4;

// The class document with `strokes` ink strokes of the teacher's.
Json document_with_strokes(int strokes) {
  Json doc =
      realtime::document::from_snapshot(test::join_answer(test::ClassKey())["snapshot"]).value();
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
  for (int n = 0; n < 500; ++n) {
    char id[40];
    std::snprintf(id, sizeof id, "00000000-0000-4000-a000-%012d", n);
    doc["messages"].push_back(Json{{"id", id},
                                   {"senderParticipantId", "s1"},
                                   {"text", "line " + std::to_string(n)},
                                   {"createdAt", "2024-03-01T10:00:00.000Z"},
                                   {"status", "visible"},
                                   {"version", "1"}});
    realtime::record_receipt(doc, id, Json{{"status", "committed"}});
  }
  for (int n = 500; n < static_cast<int>(realtime::kMaxReceipts); ++n) {
    char id[40];
    std::snprintf(id, sizeof id, "00000000-0000-4000-a000-%012d", n);
    realtime::record_receipt(doc, id, Json{{"status", "committed"}});
  }
  return doc;
}

struct Peer {
  std::string sender;
  std::unique_ptr<RealtimeWorker> worker;
  realtime::Outbound reader;  // reassembles what others sent it
};

struct Class {
  // The teacher keeps its points in `folder` on the disk; the students, each on a machine of its
  // own, in `students`: their flushes hold nobody's commits but their own, while here they
  // would run one after another on the class's one thread.
  Class(int strokes, const std::filesystem::path& folder, const std::filesystem::path& students)
      : clock(test::kNowMs, 50'000) {
    const Json doc = document_with_strokes(strokes);
    add(folder, "teacher", "t", doc);
    for (int s = 1; s <= kStudents; ++s) add(students, "student", "s" + std::to_string(s), doc);
  }

  void add(const std::filesystem::path& folder, const std::string& role, const std::string& id,
           const Json& doc) {
    auto w = std::make_unique<RealtimeWorker>();
    w->clock = &clock;
    w->lease.identity_key.assign(key.public_key.begin(), key.public_key.end());
    w->lease.epoch = test::kEpoch;
    w->recovery_path = folder / (id + ".json");
    w->document = realtime::document::Document(doc);
    w->lease.identity = test::identity_payload(role, id);
    w->lease.participant_id = id;
    w->lease.teacher = role == "teacher";
    w->lease.term = 3;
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
        Json payload = from.worker->lease.identity;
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

  // Carries what `from` queued to every other peer, frame by frame. Each peer takes them in one
  // turn, as a worker takes what is queued for it; one already in a turn takes them in that.
  void deliver(Peer& from) {
    std::vector<realtime::Frame> frames;
    while (!from.worker->outbound.frames.empty()) {
      frames.push_back(std::move(from.worker->outbound.frames.front()));
      from.worker->outbound.frames.pop_front();
    }
    if (frames.empty()) return;
    for (auto& to : peers) {
      if (&to == &from) continue;
      const bool turn = !to.worker->saves.grouping;
      if (turn) to.worker->begin_group();
      for (const auto& frame : frames)
        if (auto message =
                realtime::accept_fragment(to.reader, from.sender, frame, clock.steady_ms()))
          to.worker->receive(from.sender, std::move(*message));
      if (turn) to.worker->end_group();
    }
  }

  std::uint64_t sequence(std::size_t peer) const {
    return realtime::document::sequence(peers[peer].worker->document.value());
  }

  base::ManualClock clock;
  test::ClassKey key;
  std::vector<Peer> peers;  // 0 is the teacher
};

struct Measured {
  double commits_per_second = 0;
  double publish_us = 0;  // one publish after one change
  double flush_ms = 0;    // one flush of the teacher's journal, measured after the run
  // The room's read of the state: after a publish, again before the next, and the copy of the
  // room's document each read used to make.
  double room_read_us = 0;
  double room_read_again_us = 0;
  double document_copy_us = 0;
};

// Operations committed per second of wall time, in rounds of one proposal from every student.
// A private folder under parent.
std::filesystem::path made_folder(const std::string& parent) {
  std::string name = parent + "/pelu-class-bench-XXXXXX";
  return mkdtemp(name.data());
}

// The memory-backed folder the students keep their points in, else the disk's.
std::string student_parent() {
  std::error_code error;
  return std::filesystem::is_directory("/dev/shm", error) ? "/dev/shm" : "/tmp";
}

// Milliseconds an appended line and its fdatasync take in folder, as the teacher's journal does.
double flush_ms(const std::filesystem::path& folder) {
  const std::string path = (folder / "flush").string();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return 0;
  const std::string line(300, 'x');
  constexpr int kFlushes = 50;
  const auto began = Clock::now();
  for (int i = 0; i < kFlushes; ++i) {
    if (::write(fd, line.data(), line.size()) < 0) break;
    (void)::fdatasync(fd);
  }
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - began).count();
  ::close(fd);
  ::unlink(path.c_str());
  return ms / kFlushes;
}

// The teacher's journal writer with each flush made at least `floor` long: a slow disk.
realtime::client::SaveThread::Writer slow_flush(std::chrono::milliseconds floor) {
  return [floor](const std::filesystem::path& point,
                 const realtime::client::SaveThread::Records& records) {
    const auto began = Clock::now();
    auto written = realtime::client::append_journal(point, records);
    std::this_thread::sleep_until(began + floor);
    return written;
  };
}

Measured measure(int strokes, int rounds, std::chrono::milliseconds flush_floor = {}) {
  const std::filesystem::path folder = made_folder("/tmp");
  const std::filesystem::path students = made_folder(student_parent());
  Measured out;
  {
    Class room(strokes, folder, students);
    if (flush_floor.count() > 0) room.peers[0].worker->journal.writer = slow_flush(flush_floor);
    room.introduce();
    for (auto& peer : room.peers) peer.worker->publish();
    int n = 0;
    const auto round = [&] {
      RealtimeWorker& teacher = *room.peers[0].worker;
      teacher.begin_group();
      for (int s = 1; s <= kStudents; ++s, ++n) {
        Peer& student = room.peers[static_cast<std::size_t>(s)];
        char id[40];
        std::snprintf(id, sizeof id, "00000000-0000-4000-9000-%012d", n);
        student.worker->accept_submission(
            "control/chat.send", Json{{"messageId", id}, {"text", "line " + std::to_string(n)}},
            std::nullopt);
        room.deliver(student);
      }
      // The round's save runs on while the next round is sequenced; what this turn's end
      // broadcast is the round before.
      teacher.end_turn();
      room.deliver(room.peers[0]);
      room.clock.advance_ms(130);
      // Every worker's periodic duties, as after each turn: hellos, coalesced recovery points.
      for (auto& peer : room.peers) peer.worker->tick();
      for (auto& peer : room.peers) room.deliver(peer);
    };
    // The last round's commits, saved and broadcast.
    const auto settle = [&] {
      room.peers[0].worker->end_group();
      room.deliver(room.peers[0]);
    };
    // A class that has been at work for a while: every worker has written its first whole point
    // and worked out what it keeps about its document (indexes, the snapshot's size) once; those
    // are paid once a lesson, not by each commit.
    for (int i = 0; i < kWarmUpRounds; ++i) round();
    settle();
    const int warm = n;
    const std::uint64_t start = room.sequence(0);
    const std::size_t size_before = base::json::dump(room.peers[0].worker->document.value()).size();
    const auto began = Clock::now();
    for (int i = 0; i < rounds; ++i) round();
    settle();
    n -= warm;
    const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
    const std::uint64_t done = room.sequence(0) - start;
    for (std::size_t s = 1; s <= kStudents; ++s)
      if (room.sequence(s) != room.sequence(0))
        std::fprintf(stderr, "student %zu is at %llu, the teacher at %llu\n", s,
                     static_cast<unsigned long long>(room.sequence(s)),
                     static_cast<unsigned long long>(room.sequence(0)));
    if (done != static_cast<std::uint64_t>(n))
      std::fprintf(stderr, "%llu of %d operations committed\n",
                   static_cast<unsigned long long>(done), n);
    const std::size_t size_after = base::json::dump(room.peers[0].worker->document.value()).size();
    std::printf("%d strokes: document %zu bytes before, %zu after %llu commits\n", strokes,
                size_before, size_after, static_cast<unsigned long long>(done));
    out.commits_per_second = static_cast<double>(done) / seconds;

    // A publish after one change of the document (a receipt kept, as every commit does).
    RealtimeWorker& student = *room.peers[1].worker;
    // The median: one publish is a few microseconds, less than one preemption of a busy machine.
    constexpr int kPublishes = 201;
    std::vector<double> spent;
    for (int i = 0; i < kPublishes; ++i) {
      char id[40];
      std::snprintf(id, sizeof id, "00000000-0000-4000-b000-%012d", i);
      student.document.record_receipt(id, Json{{"status", "committed"}});
      const auto at = Clock::now();
      student.publish();
      spent.push_back(std::chrono::duration<double, std::micro>(Clock::now() - at).count());
    }
    std::sort(spent.begin(), spent.end());
    out.publish_us = spent[spent.size() / 2];

    const auto median = [](std::vector<double>& v) {
      std::sort(v.begin(), v.end());
      return v[v.size() / 2];
    };
    realtime::room_link::RoomStateCache cache;
    std::vector<double> read, again, copy;
    for (int i = 0; i < 51; ++i) {
      room.clock.advance_ms(130);
      student.publish();
      realtime::client::RealtimeState state;
      {
        std::lock_guard lock(student.core.state->mutex);
        state = student.core.state->value;
      }
      auto at = Clock::now();
      (void)realtime::room_link::room_state(state, &cache);
      read.push_back(std::chrono::duration<double, std::micro>(Clock::now() - at).count());
      at = Clock::now();
      (void)realtime::room_link::room_state(state, &cache);
      again.push_back(std::chrono::duration<double, std::micro>(Clock::now() - at).count());
      at = Clock::now();
      auto copied = std::make_shared<const Json>(*state.snapshot);
      copy.push_back(std::chrono::duration<double, std::micro>(Clock::now() - at).count());
    }
    out.room_read_us = median(read);
    out.room_read_again_us = median(again);
    out.document_copy_us = median(copy);
  }
  out.flush_ms = flush_ms(folder);
  std::filesystem::remove_all(folder);
  std::filesystem::remove_all(students);
  return out;
}

}  // namespace

int main() {
  const Measured small = measure(10, 100);
  const Measured large = measure(4096, 100);
  // Every flush of the teacher's journal 5 ms long: the groups sequenced meanwhile share the next.
  const Measured slow = measure(4096, 100, std::chrono::milliseconds(5));
  std::printf(
      "commits per second, %d students: %.1f with 10 strokes, %.1f with 4096 strokes of %d "
      "points; a publish %.1f us and %.1f us\n",
      kStudents, small.commits_per_second, large.commits_per_second, kPointsPerStroke,
      small.publish_us, large.publish_us);
  // The teacher flushes once a round of five commits, before it is broadcast: the disk's
  // flush time bounds the commits a second whatever the code does.
  std::printf(
      "a journal flush on this disk: %.2f ms and %.2f ms; the teacher flushes once per %d "
      "commits\n",
      small.flush_ms, large.flush_ms, kStudents);
  std::printf(
      "a room state read with 4096 strokes: %.1f us after a publish, %.1f us again "
      "(a copy of the room's document: %.1f us; with 10 strokes %.1f, %.1f, %.1f us)\n",
      large.room_read_us, large.room_read_again_us, large.document_copy_us, small.room_read_us,
      small.room_read_again_us, small.document_copy_us);
  std::printf("commits per second with 4096 strokes and a 5 ms flush: %.1f\n",
              slow.commits_per_second);
  bench::print_goal("realtime_commits_per_s", large.commits_per_second, 2000, false);
  bench::print_goal("realtime_commits_slow_disk_per_s", slow.commits_per_second, 2000, false);
  // How much slower a commit gets on a long lesson's board.
  bench::print_goal("realtime_commit_growth", small.commits_per_second / large.commits_per_second,
                    2, true);
  bench::print_goal("realtime_publish_growth", large.publish_us / small.publish_us, 1.2, true);
  return 0;
}
