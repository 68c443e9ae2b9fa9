// The teacher's saving queue: groups sequenced while a flush runs wait for it, go out in order
// once their own flush ended, and a failed flush takes every group behind it down with it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>

#include "../control/temp_folder.hpp"
#include "core/realtime/client/journal.hpp"
#include "core/realtime/client/worker.hpp"
#include "core/realtime/document/document.hpp"
#include "core/realtime/document/queries.hpp"
#include "core/realtime/fragments.hpp"
#include "core/realtime/recovery.hpp"
#include "join_fixture.hpp"

namespace {

using base::json::Json;
using realtime::client::RealtimeWorker;
using realtime::client::SaveThread;

// A flush that waits where the test holds it: the n-th one (from 1) stops until released.
struct HeldFlush {
  std::mutex mutex;
  std::condition_variable changed;
  int calls = 0;
  int held = 0;  // the call that waits; 0 for none
  bool released = false;
  bool fails = false;  // the held call fails, writing nothing

  SaveThread::Writer writer() {
    return [this](const std::filesystem::path& point,
                  const SaveThread::Records& records) -> SaveThread::Result {
      std::unique_lock lock(mutex);
      const int call = ++calls;
      changed.notify_all();
      if (call != held) return realtime::client::append_journal(point, records);
      changed.wait(lock, [&] { return released; });
      if (fails) return std::unexpected(std::string("disk gone"));
      return realtime::client::append_journal(point, records);
    };
  }
  // Waits (generously) until the held call has begun.
  bool reached() {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(60), [&] { return calls >= held; });
  }
  void release() {
    std::lock_guard lock(mutex);
    released = true;
    changed.notify_all();
  }
};

class SaveQueue : public ::testing::Test {
 protected:
  SaveQueue() : clock(test::kNowMs, 50'000) {}

  // A teacher with student s1 known, its whole point written.
  void make_teacher() {
    w = std::make_unique<RealtimeWorker>();
    w->clock = &clock;
    w->lease.identity_key.assign(key.public_key.begin(), key.public_key.end());
    w->lease.epoch = test::kEpoch;
    w->recovery_path = point;
    Json doc = realtime::document::from_snapshot(test::join_answer(key)["snapshot"]).value();
    doc["participants"] = Json::array(
        {Json{{"id", "t"}, {"role", "teacher"}}, Json{{"id", "s1"}, {"role", "student"}}});
    w->document = realtime::document::Document(std::move(doc));
    w->lease.identity = test::identity_payload("teacher", "t");
    w->lease.participant_id = "t";
    w->lease.teacher = true;
    w->lease.term = 3;
    w->document_term = 3;
    w->synced = true;
    w->ready = true;
    w->connections = Json::object();
    w->last_hello = clock.steady_ms();
    Json payload = test::identity_payload("student", "s1");
    payload["connection"]["leaseTerm"] = "3";
    w->receive("vendor-s1", stamped(Json{{"type", "hello"},
                                         {"proof", test::envelope(key, payload.dump())},
                                         {"sequence", 0},
                                         {"synced", true},
                                         {"clockMs", clock.unix_ms()}},
                                    0));
    sent();
    ASSERT_TRUE(w->save_recovery_point().has_value());
  }
  Json stamped(Json message, std::uint64_t term) const {
    message["room"] = test::kRoom;
    message["epoch"] = test::kEpoch;
    message["term"] = term;
    return message;
  }
  static std::string op_id(int n) {
    return "a1111111-2222-4333-8444-" + std::string(12 - std::to_string(n).size(), '0') +
           std::to_string(n);
  }
  void propose(int n) {
    const std::string message_id = "b1111111-2222-4333-8444-" +
                                   std::string(12 - std::to_string(n).size(), '0') +
                                   std::to_string(n);
    w->receive("vendor-s1",
               stamped(Json{{"type", "proposal"},
                            {"id", op_id(n)},
                            {"path", "control/chat.send"},
                            {"body", Json{{"messageId", message_id}, {"text", "hi " + op_id(n)}}},
                            {"base", 0}},
                       3));
  }
  // One turn holding one proposal.
  void turn(int n) {
    w->begin_group();
    propose(n);
    w->end_turn();
  }
  std::vector<Json> sent() {
    std::vector<Json> out;
    realtime::Outbound reader;
    while (!w->outbound.frames.empty()) {
      auto frame = std::move(w->outbound.frames.front());
      w->outbound.frames.pop_front();
      if (auto m = realtime::accept_fragment(reader, "x", frame, 0)) out.push_back(*m);
    }
    return out;
  }
  // The document a restart finds: the point with its journal applied.
  std::optional<Json> restored() const {
    auto kept = realtime::read_recovery_point(point);
    if (!kept) return std::nullopt;
    realtime::client::replay_journal(*kept, realtime::client::read_journal(point));
    return kept;
  }

  base::ManualClock clock;
  test::ClassKey key;
  TempFolder folder;
  std::filesystem::path point = folder.path() / "t.json";
  std::unique_ptr<RealtimeWorker> w;
};

TEST_F(SaveQueue, GroupsQueuedBehindASlowFlushGoOutInOrderInOneFlushOnceSaved) {
  HeldFlush flush;
  flush.held = 1;
  make_teacher();
  w->journal.writer = flush.writer();
  turn(0);
  ASSERT_TRUE(flush.reached());
  for (int n = 1; n <= 3; ++n) {
    turn(n);
    EXPECT_TRUE(sent().empty()) << "nothing leaves before its own flush ended";
  }
  EXPECT_EQ(w->saves.saving.size(), 4u);
  flush.release();
  w->finish_save();
  const auto out = sent();
  ASSERT_EQ(out.size(), 4u);
  for (int n = 0; n < 4; ++n) {
    EXPECT_EQ(out[n]["type"], "commit");
    EXPECT_EQ(out[n]["id"], op_id(n));
    EXPECT_EQ(out[n]["sequence"], n + 1);
  }
  EXPECT_EQ(flush.calls, 2) << "the three groups queued during the first flush share one";
  EXPECT_EQ(w->journal.journaled, 4u);
  const auto kept = restored();
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(base::json::dump(*kept), base::json::dump(w->document.value()));
}

// The second group's flush fails and no whole point can be written either: it, the groups
// queued behind it and the one being sequenced are rejected, in order; the document is what the
// disk holds, and the queue takes the next group again.
TEST_F(SaveQueue, AFailedFlushRejectsItsGroupAndEveryGroupBehindIt) {
  HeldFlush flush;
  flush.held = 2;
  flush.fails = true;
  make_teacher();
  w->journal.writer = flush.writer();
  turn(0);
  w->finish_save();
  ASSERT_EQ(sent().size(), 1u);
  turn(1);
  ASSERT_TRUE(flush.reached());
  turn(2);
  turn(3);
  w->begin_group();
  propose(4);
  // Nor can the whole point that would replace the journal be written.
  std::ofstream(folder.path() / "in-the-way") << "a file in the way";
  w->recovery_path = folder.path() / "in-the-way" / "t.json";
  flush.release();
  w->finish_save();
  w->end_group();
  const auto out = sent();
  ASSERT_EQ(out.size(), 4u);
  for (int n = 0; n < 4; ++n) {
    EXPECT_EQ(out[n]["type"], "reject");
    EXPECT_EQ(out[n]["id"], op_id(n + 1));
  }
  EXPECT_EQ(realtime::document::sequence(w->document.value()), 1u);
  auto kept = restored();
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(base::json::dump(*kept), base::json::dump(w->document.value()));

  w->recovery_path = point;
  turn(5);
  w->finish_save();
  const auto next = sent();
  ASSERT_EQ(next.size(), 1u);
  EXPECT_EQ(next[0]["type"], "commit");
  EXPECT_EQ(next[0]["sequence"], 2);
  kept = restored();
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(base::json::dump(*kept), base::json::dump(w->document.value()));
}

// A teacher killed after a group's flush and before its answer: the group answered before and
// the one flushed are both found again. The child tells each step through a pipe, so the test
// waits on those, never on time.
TEST_F(SaveQueue, AKillBetweenFlushAndAnswerLosesNoAnsweredCommit) {
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  // Forked before the worker has any thread: the child is a copy with one.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipe_ends[0]);
    const int out = pipe_ends[1];
    const auto tell = [out](char c) {
      if (::write(out, &c, 1) != 1) ::_exit(2);
    };
    make_teacher();
    int flushes = 0;
    w->journal.writer = [&](const std::filesystem::path& at, const SaveThread::Records& records) {
      auto written = realtime::client::append_journal(at, records);
      tell(written ? 'F' : 'x');
      // The second flush is on the disk; its answer never comes.
      if (++flushes == 2)
        while (true) ::pause();
      return written;
    };
    turn(0);
    w->finish_save();
    const auto answered = sent();
    if (answered.size() == 1 && answered[0]["type"] == "commit") tell('A');
    turn(1);
    w->finish_save();
    ::_exit(3);  // never reached
  }
  ::close(pipe_ends[1]);
  std::string told;
  char c = 0;
  while (told.size() < 3 && ::read(pipe_ends[0], &c, 1) == 1) told.push_back(c);
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::close(pipe_ends[0]);
  ASSERT_EQ(told, "FAF") << "the child's steps";
  EXPECT_TRUE(WIFSIGNALED(status));
  const auto kept = restored();
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(realtime::document::sequence(*kept), 2u);
  const std::string text = base::json::dump(*kept);
  for (int n = 0; n < 2; ++n) EXPECT_NE(text.find("hi " + op_id(n)), std::string::npos) << n;
}

}  // namespace
