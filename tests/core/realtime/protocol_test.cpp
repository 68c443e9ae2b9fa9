// The peer protocol on one worker: hellos, the order checks, gaps and held commits, the
// teacher's sequencing, catch-up and the term rule, with crafted messages from signed peers.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "../control/temp_folder.hpp"
#include "core/base/rfc3339.hpp"
#include "core/realtime/client/journal.hpp"
#include "core/realtime/client/worker.hpp"
#include "core/realtime/document/document.hpp"
#include "core/realtime/document/queries.hpp"
#include "core/realtime/fragments.hpp"
#include "core/realtime/recovery.hpp"
#include "join_fixture.hpp"

namespace {

using base::json::Json;
using realtime::client::ClassEnd;
using realtime::client::RealtimeWorker;

constexpr const char* kChatId = "11111111-2222-4333-8444-555555555555";

class PeerProtocol : public ::testing::Test {
 protected:
  PeerProtocol() : clock(test::kNowMs, 50'000) {}

  // A worker for participant id with role, synced when teacher.
  void make(const std::string& role, const std::string& id, std::uint64_t term = 0) {
    w = std::make_unique<RealtimeWorker>();
    w->clock = &clock;
    w->lease.identity_key.assign(key.public_key.begin(), key.public_key.end());
    w->lease.epoch = test::kEpoch;
    w->recovery_path = folder.path() / (id + ".json");
    Json doc = realtime::document::from_snapshot(test::join_answer(key)["snapshot"]).value();
    doc["participants"] = Json::array({Json{{"id", "t"}, {"role", "teacher"}},
                                       Json{{"id", "s1"}, {"role", "student"}},
                                       Json{{"id", "s2"}, {"role", "student"}}});
    w->document = realtime::document::Document(std::move(doc));
    w->lease.identity = test::identity_payload(role, id);
    w->lease.participant_id = id;
    w->lease.teacher = role == "teacher";
    w->lease.term = term;
    w->document_term = term;
    w->synced = w->lease.teacher;
    w->ready = true;
    w->connections = Json::object();
    w->last_hello = clock.steady_ms();
  }

  Json stamped(Json message, std::uint64_t term) const {
    message["room"] = test::kRoom;
    message["epoch"] = test::kEpoch;
    message["term"] = term;
    return message;
  }
  Json hello(const std::string& role, const std::string& id, const std::string& lease,
             std::uint64_t sequence = 0, bool synced = true) const {
    Json payload = test::identity_payload(role, id);
    payload["connection"]["leaseTerm"] = lease;
    Json message{{"type", "hello"},
                 {"proof", test::envelope(key, payload.dump())},
                 {"sequence", sequence},
                 {"synced", synced},
                 {"clockMs", clock.unix_ms()}};
    return stamped(std::move(message), 0);
  }
  Json chat(int n) const {
    return Json{
        {"messageId", "11111111-2222-4333-8444-" + std::string(12 - std::to_string(n).size(), '0') +
                          std::to_string(n)},
        {"text", "hi " + std::to_string(n)}};
  }
  // A teacher's commit numbered sequence, made by applying it on a teacher worker's copy.
  Json commit_message(std::uint64_t sequence, int n, std::uint64_t term = 3) const {
    return stamped(Json{{"type", "commit"},
                        {"sequence", sequence},
                        {"id", "op-" + std::to_string(n)},
                        {"author", "t"},
                        {"path", "control/chat.send"},
                        {"body", chat(n)},
                        {"at", "2026-05-28T10:00:00.000Z"},
                        {"connections", Json::object()}},
                   term);
  }
  std::uint64_t sequence() const { return realtime::document::sequence(w->document.value()); }
  void set_sequence(std::uint64_t s) { w->document.edit_value()["sequence"] = std::to_string(s); }
  // The decoded messages the worker queued, oldest first; the queue is emptied.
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
  // A student worker that knows teacher "t" at lease term 3 and follows its line.
  void student_following_teacher() {
    make("student", "s1");
    w->receive("vendor-t", hello("teacher", "t", "3"));
    w->document_term = w->lease.term;
    w->synced = true;
    sent();
  }

  base::ManualClock clock;
  test::ClassKey key;
  TempFolder folder;
  std::unique_ptr<RealtimeWorker> w;
};

TEST_F(PeerProtocol, MessagesOfAnotherRoomEpochOrUnknownPeerChangeNothing) {
  student_following_teacher();
  const std::string before = base::json::dump(w->document.value());
  Json other_room = commit_message(1, 1);
  other_room["room"] = "elsewhere";
  Json no_epoch = commit_message(1, 1);
  no_epoch.erase("epoch");
  w->receive("vendor-t", other_room);
  w->receive("vendor-t", no_epoch);
  w->receive("vendor-stranger", commit_message(1, 1));
  w->receive("vendor-t", commit_message(1, 1, 99));  // another term
  EXPECT_EQ(base::json::dump(w->document.value()), before);
  w->receive("vendor-t", commit_message(1, 1));
  EXPECT_EQ(sequence(), 1u);
}

TEST_F(PeerProtocol, HelloRules) {
  make("student", "s1");
  // Lease-term order for one sender: 3 then 2 keeps 3.
  w->receive("vendor-s2", hello("student", "s2", "3"));
  w->receive("vendor-s2", hello("student", "s2", "2"));
  EXPECT_EQ(w->peers.identities["vendor-s2"]["connection"]["leaseTerm"], "3");
  // A teacher hello sets the term and makes the client unsynced; an older one is ignored.
  w->synced = true;
  w->receive("vendor-t", hello("teacher", "t", "5"));
  EXPECT_EQ(w->lease.term, 5u);
  EXPECT_FALSE(w->synced);
  EXPECT_EQ(w->peers.teacher_sender, "vendor-t");
  w->synced = true;
  w->receive("vendor-t2", hello("teacher", "t2", "4"));
  EXPECT_EQ(w->lease.term, 5u);
  EXPECT_TRUE(w->synced);
  EXPECT_EQ(w->peers.teacher_sender, "vendor-t");
  w->receive("vendor-t", hello("teacher", "t", "6"));
  EXPECT_EQ(w->lease.term, 6u);
  EXPECT_FALSE(w->synced);
  // An unknown participant is added to the document; a proof with a foreign key is ignored.
  w->receive("vendor-s9", hello("student", "s9", "1"));
  EXPECT_NE(realtime::document::participant(w->document.value(), "s9"), nullptr);
  test::ClassKey other;
  Json forged = hello("student", "s8", "1");
  forged["proof"] = test::envelope(other, test::identity_payload("student", "s8").dump());
  w->receive("vendor-s8", forged);
  EXPECT_FALSE(w->peers.identities.contains("vendor-s8"));
  // An identity that has expired since its hello is dropped.
  clock.advance_ms(2 * 3600 * 1000);
  w->receive("vendor-t", commit_message(1, 1, 6));
  EXPECT_EQ(sequence(), 0u);
}

// Room messages sent before the other side's subscription is up are lost, first hellos among
// them: which messages bring the own next hello forward to about 0.3 s.
TEST_F(PeerProtocol, WhatBringsTheNextHelloForward) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    bool pulled;
  };
  const Case cases[] = {
      {"a student's commit from a teacher not yet heard",
       [&] {
         make("student", "s1");
         w->receive("vendor-t", commit_message(1, 1));
       },
       true},
      {"a student's commit from an unknown sender once the teacher is known",
       [&] {
         student_following_teacher();
         w->last_hello = clock.steady_ms();
         w->receive("vendor-x", commit_message(1, 1));
       },
       false},
      {"the teacher's hello ahead of the student",
       [&] {
         student_following_teacher();
         w->last_hello = clock.steady_ms();
         w->receive("vendor-t", hello("teacher", "t", "3", 4));
       },
       true},
      {"the teacher's hello to a student that waits for its line",
       [&] {
         make("student", "s1");
         w->receive("vendor-t", hello("teacher", "t", "3"));
       },
       true},
      {"the teacher's hello to a student in step",
       [&] {
         student_following_teacher();
         w->last_hello = clock.steady_ms();
         w->receive("vendor-t", hello("teacher", "t", "3", 0));
       },
       false},
      {"a student's hello the teacher hears first",
       [&] {
         make("teacher", "t", 3);
         w->receive("vendor-s1", hello("student", "s1", "3"));
       },
       true},
      {"the same student's hello again",
       [&] {
         make("teacher", "t", 3);
         w->receive("vendor-s1", hello("student", "s1", "3"));
         w->last_hello = clock.steady_ms();
         w->receive("vendor-s1", hello("student", "s1", "3"));
       },
       false},
  };
  for (const Case& c : cases) {
    c.arrange();
    EXPECT_EQ(clock.steady_ms() - w->last_hello >= 2'700, c.pulled) << c.name;
  }
}

// Both first hellos lost: the student still takes the teacher's commit, in step well before the
// 3 s round of hellos comes again.
TEST_F(PeerProtocol, AStudentWhoseFirstHelloAndTheTeachersWereLostIsInStepBeforeTheNextRound) {
  const auto ready = [&](const std::string& role, const std::string& id) {
    make(role, id, role == "teacher" ? 3 : 0);
    w->lease.proof = test::envelope(key, test::identity_payload(role, id).dump());
    w->last_hello = clock.steady_ms() - 10'000;
    return std::move(w);
  };
  std::unique_ptr<RealtimeWorker> teacher = ready("teacher", "t");
  std::unique_ptr<RealtimeWorker> student = ready("student", "s1");
  teacher->tick();
  student->tick();
  ASSERT_FALSE(teacher->outbound.frames.empty());
  ASSERT_FALSE(student->outbound.frames.empty());
  teacher->outbound.frames.clear();
  student->outbound.frames.clear();
  teacher->accept_submission("control/chat.send", chat(1), std::nullopt);

  realtime::Outbound to_student, to_teacher;
  const auto carry = [](RealtimeWorker& from, RealtimeWorker& to, realtime::Outbound& reader,
                        const std::string& sender) {
    while (!from.outbound.frames.empty()) {
      auto frame = std::move(from.outbound.frames.front());
      from.outbound.frames.pop_front();
      if (auto m = realtime::accept_fragment(reader, sender, frame, 0))
        to.receive(sender, std::move(*m));
    }
  };
  const auto in_step = [&] {
    return student->synced && realtime::document::sequence(student->document.value()) == 1;
  };
  const std::int64_t start = clock.steady_ms();
  while (!in_step() && clock.steady_ms() - start < 10'000) {
    carry(*teacher, *student, to_student, "vendor-t");
    carry(*student, *teacher, to_teacher, "vendor-s1");
    clock.advance_ms(50);
    teacher->tick();
    student->tick();
  }
  ASSERT_TRUE(in_step()) << "the student never took the teacher's commit";
  EXPECT_LT(clock.steady_ms() - start, 2'000) << "the student waited for the next round of hellos";
}

TEST_F(PeerProtocol, CommitsOutOfOrderAreHeldAndAppliedInOrderUpToTheCap) {
  student_following_teacher();
  for (std::uint64_t s = 1; s <= 4; ++s) w->receive("vendor-t", commit_message(s, int(s)));
  ASSERT_EQ(sequence(), 4u);
  w->receive("vendor-t", commit_message(5, 5));
  w->receive("vendor-t", commit_message(7, 7));
  EXPECT_EQ(sequence(), 5u);
  EXPECT_EQ(w->held.size(), 1u);
  EXPECT_FALSE(w->synced);
  EXPECT_LE(clock.steady_ms() - w->last_hello, 3'000 - 2'700 + 2'700);
  EXPECT_GE(clock.steady_ms() - w->last_hello, 2'700);  // the hello is pulled forward
  w->receive("vendor-t", commit_message(6, 6));
  EXPECT_EQ(sequence(), 7u);
  EXPECT_TRUE(w->held.empty());
  EXPECT_TRUE(w->synced);
  // Duplicates and old numbers are ignored.
  w->receive("vendor-t", commit_message(7, 7));
  w->receive("vendor-t", commit_message(3, 3));
  EXPECT_EQ(sequence(), 7u);
  // At most 64 commits are held.
  for (std::uint64_t s = 9; s < 9 + 70; ++s) w->receive("vendor-t", commit_message(s, int(s)));
  EXPECT_EQ(w->held.size(), realtime::client::kMaxHeld);
  w->receive("vendor-t", commit_message(8, 8));
  EXPECT_EQ(sequence(), 8u + 64u);
  // With every place taken by fresh commits far ahead, a nearer one (a replayed one) still
  // finds a place and the furthest gives way.
  for (std::uint64_t s = 200; s < 200 + 64; ++s) w->receive("vendor-t", commit_message(s, int(s)));
  w->receive("vendor-t", commit_message(74, 74));
  EXPECT_EQ(w->held.size(), realtime::client::kMaxHeld);
  EXPECT_TRUE(w->held.contains(74));
  EXPECT_FALSE(w->held.contains(263));
  w->receive("vendor-t", commit_message(73, 73));
  EXPECT_EQ(sequence(), 74u);
}

TEST_F(PeerProtocol, TeacherSequencesProposalsAndAnswersDuplicatesWithReceipts) {
  make("teacher", "t", 3);
  w->receive("vendor-s1", hello("student", "s1", "3"));
  sent();
  Json proposal = stamped(Json{{"type", "proposal"},
                               {"id", kChatId},
                               {"path", "control/chat.send"},
                               {"body", chat(1)},
                               {"base", 0}},
                          3);
  w->receive("vendor-s1", proposal);
  EXPECT_EQ(sequence(), 1u);
  auto out = sent();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0]["type"], "commit");
  EXPECT_EQ(out[0]["author"], "s1");
  EXPECT_EQ(w->history.size(), 1u);
  EXPECT_TRUE(w->checkpoint_dirty);
  w->receive("vendor-s1", proposal);
  EXPECT_EQ(sequence(), 1u);
  out = sent();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0]["type"], "receipt");
  EXPECT_EQ(out[0]["sequence"], 1u);
  // Without base, or with one outside the window: refused as outdated, sequence unchanged.
  Json no_base = proposal;
  no_base["id"] = "21111111-2222-4333-8444-555555555555";
  no_base.erase("base");
  w->receive("vendor-s1", no_base);
  out = sent();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0]["type"], "reject");
  EXPECT_EQ(out[0]["error"], "操作版本过期，请等待同步");
  // A non-UUID id is ignored silently.
  Json bad_id = proposal;
  bad_id["id"] = "not-a-uuid";
  w->receive("vendor-s1", bad_id);
  EXPECT_TRUE(sent().empty());
  // An operation the document refuses leaves it as it was.
  Json refused = proposal;
  refused["id"] = "31111111-2222-4333-8444-555555555555";
  refused["body"] = Json{{"text", "no id"}};
  const std::string before = base::json::dump(w->document.value());
  w->receive("vendor-s1", refused);
  EXPECT_EQ(base::json::dump(w->document.value()), before);
  out = sent();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0]["type"], "reject");
}

TEST_F(PeerProtocol, BaseWindowEdges) {
  make("teacher", "t", 3);
  w->receive("vendor-s1", hello("student", "s1", "3"));
  set_sequence(3000);
  sent();
  struct Case {
    std::uint64_t base;
    bool committed;
  };
  int n = 0;
  for (const Case c : {Case{951, false}, Case{3001, false}, Case{952, true}}) {
    const std::uint64_t before = sequence();
    char id[40];
    std::snprintf(id, sizeof id, "41111111-2222-4333-8444-%012d", ++n);
    w->receive("vendor-s1", stamped(Json{{"type", "proposal"},
                                         {"id", id},
                                         {"path", "control/chat.send"},
                                         {"body", chat(n)},
                                         {"base", c.base}},
                                    3));
    EXPECT_EQ(sequence(), before + (c.committed ? 1 : 0)) << c.base;
  }
}

TEST_F(PeerProtocol, SaveFailureLeavesDocumentAndSequenceAndRejects) {
  make("teacher", "t", 3);
  w->receive("vendor-s1", hello("student", "s1", "3"));
  sent();
  w->recovery_path = folder.path() / "missing-folder" / "deeper" / "x.json";
  std::filesystem::create_directories(folder.path() / "missing-folder");
  std::ofstream(folder.path() / "missing-folder" / "deeper") << "a file in the way";
  const std::string before = base::json::dump(w->document.value());
  w->receive("vendor-s1", stamped(Json{{"type", "proposal"},
                                       {"id", kChatId},
                                       {"path", "control/chat.send"},
                                       {"body", chat(1)},
                                       {"base", 0}},
                                  3));
  EXPECT_EQ(base::json::dump(w->document.value()), before);
  auto out = sent();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0]["type"], "reject");
  EXPECT_TRUE(w->history.empty());
}

TEST_F(PeerProtocol, CatchUpReplaysUnderLossAndSendsOneSnapshotAgainUntilItIsTaken) {
  make("teacher", "t", 3);
  w->receive("vendor-s1", hello("student", "s1", "3", 0, true));
  for (int n = 1; n <= 10; ++n) w->accept_submission("control/chat.send", chat(n), std::nullopt);
  while (w->history.size() > 8) w->history.messages.pop_front();  // history 3..10
  sent();
  std::vector<realtime::Frame> frames;
  const auto kinds = [&](const std::string& peer, std::uint64_t since) {
    w->catch_up(peer, since);
    frames.assign(w->outbound.frames.begin(), w->outbound.frames.end());
    std::vector<std::string> out;
    for (const Json& m : sent())
      out.push_back(m["type"].get<std::string>() + (m.contains("sequence") && m["type"] == "commit"
                                                        ? std::to_string(m["sequence"].get<int>())
                                                        : ""));
    return out;
  };
  const std::vector<std::string> six_to_ten{"commit6", "commit7", "commit8", "commit9", "commit10"};
  // A peer still at 5 after a replay most likely lost the replayed commit 6: it is replayed
  // again, and only after the repeats does the peer get the document.
  for (int i = 0; i <= realtime::client::kReplayRepeats; ++i)
    EXPECT_EQ(kinds("vendor-s1", 5), six_to_ten) << i;
  EXPECT_EQ(kinds("vendor-s1", 5), std::vector<std::string>{"snapshot"});
  const std::vector<realtime::Frame> first = frames;
  EXPECT_EQ(kinds("vendor-s1", 5), six_to_ten) << "replays again after the snapshot";
  // Beyond the history, and at the teacher's own sequence, a snapshot: the one sent before, the
  // same fragments, so that a second sending fills what the first lost.
  EXPECT_EQ(kinds("vendor-s1", 1), std::vector<std::string>{"snapshot"});
  EXPECT_EQ(frames, first);
  EXPECT_EQ(kinds("vendor-s1", 10), std::vector<std::string>{"snapshot"});
  EXPECT_EQ(frames, first);
  w->accept_submission("control/chat.send", chat(11), std::nullopt);
  sent();
  EXPECT_EQ(kinds("vendor-s1", 1), std::vector<std::string>{"snapshot"});
  EXPECT_EQ(frames, first) << "replays from 10 can follow the snapshot at 10";
  // A peer not known to follow this teacher's line gets a snapshot of its own, now at 11.
  w->receive("vendor-s2", hello("student", "s2", "3", 7, false));
  const auto s2 = sent();
  ASSERT_EQ(s2.size(), 1u);
  EXPECT_EQ(s2[0]["type"], "snapshot");
  EXPECT_EQ(s2[0]["target"], "vendor-s2");
  EXPECT_EQ(s2[0]["document"]["sequence"], "11");
  // Once it reports a sequence a snapshot brought it to, it is replayed to like the others.
  w->accept_submission("control/chat.send", chat(12), std::nullopt);
  sent();
  w->receive("vendor-s2", hello("student", "s2", "3", 11, false));
  EXPECT_EQ(sent().size(), 1u);
  EXPECT_TRUE(w->peers.catch_ups["vendor-s2"].follows);
}

// A rejoined student can get the teacher's snapshot before the teacher's hello: it cannot take it
// then, so the same fragments sent again (as the teacher repeats a snapshot) must give it again.
TEST_F(PeerProtocol, ASnapshotThatCameBeforeTheTeachersHelloIsTakenWhenSentAgain) {
  make("teacher", "t", 3);
  for (int n = 1; n <= 3; ++n) w->accept_submission("control/chat.send", chat(n), std::nullopt);
  sent();
  const auto queued = [&] {
    std::vector<realtime::Frame> frames(w->outbound.frames.begin(), w->outbound.frames.end());
    w->outbound.frames.clear();
    return frames;
  };
  // The student came back from its own point at 2, on a new connection.
  w->receive("vendor-s1", hello("student", "s1", "3", 2, false));
  const auto snapshot = queued();
  ASSERT_FALSE(snapshot.empty());
  w->receive("vendor-s1", hello("student", "s1", "3", 2, false));
  ASSERT_EQ(queued(), snapshot) << "the same fragments go again";
  realtime::Outbound teacher_hello;
  ASSERT_TRUE(realtime::queue_event(teacher_hello, hello("teacher", "t", "3", 3, true)));
  const std::string teacher_doc = base::json::dump(w->document.value());

  make("student", "s1");
  set_sequence(2);
  const auto deliver = [&](const auto& frames) {
    for (const auto& frame : frames)  // as the worker takes a transport packet
      if (auto message = realtime::accept_fragment(w->outbound, "vendor-t", frame, 0))
        w->receive("vendor-t", std::move(*message));
  };
  deliver(snapshot);
  EXPECT_EQ(sequence(), 2u) << "from a teacher not yet known";
  deliver(teacher_hello.frames);
  deliver(snapshot);
  EXPECT_EQ(sequence(), 3u);
  EXPECT_TRUE(w->synced);
  EXPECT_EQ(base::json::dump(w->document.value()), teacher_doc);
  deliver(snapshot);
  EXPECT_EQ(w->outbound.completed.size(), 2u) << "a message taken is given once";
}

// An own operation goes again only after 8 s without an answer, and each such send is counted
// in the client's state; the answer ends the re-sending.
TEST_F(PeerProtocol, AnUnansweredProposalGoesAgainAfter8SecondsAndIsCounted) {
  student_following_teacher();
  base::OneShot<realtime::client::SubmitReply> reply;
  w->accept_submission("control/chat.send", chat(7), reply.sender());
  const auto first = sent();
  ASSERT_EQ(first.size(), 1u);
  const auto resent = [&] { return w->core.state->value.proposals_resent; };
  const auto tick_after = [&](std::int64_t ms) {
    clock.advance_ms(ms);
    w->last_hello = clock.steady_ms();  // no hello in the way
    w->tick();
    return sent();
  };
  EXPECT_TRUE(tick_after(8'000).empty()) << "sent again before 8 s had passed";
  EXPECT_EQ(resent(), 0u);
  const auto again = tick_after(1);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0]["id"], first[0]["id"]);
  EXPECT_EQ(resent(), 1u);
  EXPECT_TRUE(tick_after(4'000).empty()) << "the 8 s start again from the re-send";
  EXPECT_EQ(tick_after(4'001).size(), 1u);
  EXPECT_EQ(resent(), 2u);

  w->receive("vendor-t", stamped(Json{{"type", "receipt"},
                                      {"id", first[0]["id"]},
                                      {"author", "s1"},
                                      {"sequence", sequence()}},
                                 3));
  ASSERT_TRUE(reply.try_take().has_value());
  EXPECT_TRUE(tick_after(9'000).empty());
  EXPECT_EQ(resent(), 2u);
}

// A student's proposal torn in transport: sent again, it goes under its first message id, so the
// teacher's held fragments and the missing one make it whole; a proposal the teacher took whole
// (its answer lost) is not taken again under that id, so the sending after goes under a new one.
TEST_F(PeerProtocol, AProposalSentAgainFillsWhatItsFirstSendingLost) {
  student_following_teacher();
  std::string long_text;
  for (std::uint32_t x = 7; long_text.size() < 4000; x = x * 1103515245 + 12345)
    long_text.push_back(static_cast<char>('a' + (x >> 16) % 26));
  w->accept_submission("control/chat.send", Json{{"messageId", kChatId}, {"text", long_text}},
                       std::nullopt);
  const auto sending = [&] {
    std::vector<realtime::Frame> frames(w->outbound.frames.begin(), w->outbound.frames.end());
    w->outbound.frames.clear();
    return frames;
  };
  const auto send_again = [&] {
    clock.advance_ms(8'001);
    w->last_hello = clock.steady_ms();  // no hello in the way
    w->tick();
    return sending();
  };
  const auto id_of = [](const realtime::Frame& f) {
    return std::vector<std::uint8_t>(f.begin() + 4, f.begin() + 20);
  };
  realtime::Outbound teacher;
  const auto take = [&](const realtime::Frame& f) {
    return realtime::accept_fragment(teacher, "vendor-s1", f, clock.steady_ms());
  };

  const auto first = sending();
  ASSERT_GE(first.size(), 3u);
  for (std::size_t i = 0; i < first.size(); ++i) {
    if (i == 1) continue;  // the second fragment is lost
    EXPECT_FALSE(take(first[i]));
  }
  const auto second = send_again();
  ASSERT_EQ(second, first) << "the same fragments under the same id";
  const auto given = take(second[1]);
  ASSERT_TRUE(given) << "the lost fragment completes the held ones";
  EXPECT_EQ((*given)["type"], "proposal");
  EXPECT_EQ((*given)["body"]["text"], long_text);
  // Taken whole, its answer lost: the same id again would not be taken a second time.
  for (const auto& f : second) EXPECT_FALSE(take(f));
  const auto third = send_again();
  ASSERT_EQ(third.size(), first.size());
  EXPECT_NE(id_of(third[0]), id_of(first[0]));
  std::optional<Json> again;
  for (const auto& f : third) again = take(f);
  ASSERT_TRUE(again) << "taken again under a new id";
  EXPECT_EQ((*again)["id"], (*given)["id"]);
  EXPECT_EQ(id_of(send_again()[0]), id_of(third[0])) << "and that id is sent once more";
}

// An own operation not answered before the class went past the receipts the teacher keeps is
// not sent again (it would be refused as outdated, committed or not): its outcome is unknown.
TEST_F(PeerProtocol, AnOperationOlderThanTheKeptReceiptsIsNotReportedRefused) {
  student_following_teacher();
  w->receive("vendor-t", commit_message(1, 1));
  base::OneShot<realtime::client::SubmitReply> old_one, recent;
  w->accept_submission("control/chat.send", chat(101), old_one.sender());
  set_sequence(1 + realtime::client::kBaseWindow);
  w->accept_submission("control/chat.send", chat(102), recent.sender());
  set_sequence(2 + realtime::client::kBaseWindow);
  sent();
  clock.advance_ms(8'001);
  w->last_hello = clock.steady_ms();  // no hello in the way
  w->tick();
  const auto out = sent();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0]["type"], "proposal");
  EXPECT_EQ(out[0]["body"], chat(102));
  const auto answer = old_one.try_take();
  ASSERT_TRUE(answer.has_value());
  ASSERT_FALSE(answer->has_value());
  EXPECT_EQ(answer->error(), realtime::client::kOutcomeUnknown);
  EXPECT_FALSE(recent.try_take().has_value());
}

// The room's last operation error follows the answers of own operations: a refusal sets it,
// the next success clears it, while the user's notice keeps telling of the refusal.
TEST_F(PeerProtocol, TheLastOperationErrorFollowsTheAnswersOfOwnOperations) {
  make("student", "s1");
  base::OneShot<realtime::client::SubmitReply> early;
  w->accept_submission("control/chat.send", chat(1), early.sender());
  EXPECT_EQ(w->core.state->value.operation_error, "正在等待老师同步课堂，请稍后重试");

  student_following_teacher();
  const auto proposal_id = [&](int n, base::OneShot<realtime::client::SubmitReply>& reply) {
    w->accept_submission("control/chat.send", chat(n), reply.sender());
    const auto out = sent();
    EXPECT_EQ(out.size(), 1u);
    return out.empty() ? std::string() : out[0]["id"].get<std::string>();
  };
  base::OneShot<realtime::client::SubmitReply> refused, taken;
  const std::string first = proposal_id(2, refused);
  w->receive(
      "vendor-t",
      stamped(Json{{"type", "reject"}, {"id", first}, {"author", "s1"}, {"error", "学生不存在"}},
              3));
  EXPECT_EQ(w->core.state->value.operation_error, "学生不存在");
  EXPECT_EQ(w->core.state->value.notice, "学生不存在");
  const std::uint64_t revision = w->core.state->value.revision;

  const std::string second = proposal_id(3, taken);
  w->receive(
      "vendor-t",
      stamped(Json{{"type", "receipt"}, {"id", second}, {"author", "s1"}, {"sequence", sequence()}},
              3));
  ASSERT_TRUE(taken.try_take().has_value());
  EXPECT_EQ(w->core.state->value.operation_error, "");
  EXPECT_EQ(w->core.state->value.notice, "学生不存在");
  EXPECT_GT(w->core.state->value.revision, revision);  // observers see the change
}

TEST_F(PeerProtocol, AReplayTakenWholeIsFollowedByALargerOne) {
  make("teacher", "t", 3);
  w->receive("vendor-s1", hello("student", "s1", "3", 0, true));
  for (int n = 1; n <= 280; ++n) w->accept_submission("control/chat.send", chat(n), std::nullopt);
  sent();
  const auto replayed = [&](std::uint64_t since) {
    w->catch_up("vendor-s1", since);
    return sent().size();
  };
  using realtime::client::kMinReplay;
  EXPECT_EQ(replayed(0), kMinReplay);
  EXPECT_EQ(replayed(kMinReplay), 2 * kMinReplay);
  EXPECT_EQ(replayed(kMinReplay + 10), kMinReplay) << "a commit of the last replay was lost";
  EXPECT_EQ(replayed(2 * kMinReplay + 10), 2 * kMinReplay);
}

TEST_F(PeerProtocol, AfterATermChangeOnlyTheNewTermsSnapshotRejoinsTheLine) {
  student_following_teacher();
  for (std::uint64_t s = 1; s <= 8; ++s) w->receive("vendor-t", commit_message(s, int(s)));
  ASSERT_EQ(sequence(), 8u);
  const std::string ours = base::json::dump(w->document.value());
  // The teacher came back from sequence 5 in term 4 and went on to 9.
  w->receive("vendor-t", hello("teacher", "t", "4", 9));
  EXPECT_FALSE(w->synced);
  w->receive("vendor-t", commit_message(9, 109, 4));
  EXPECT_EQ(sequence(), 8u) << "a commit of the new term is not number-matched";
  // Its snapshot at a lower sequence replaces the document; ours is kept beside it.
  Json teacher_doc = realtime::document::from_snapshot(test::join_answer(key)["snapshot"]).value();
  teacher_doc["participants"] = w->document.value()["participants"];
  teacher_doc["sequence"] = "5";
  w->receive("vendor-t", stamped(Json{{"type", "snapshot"},
                                      {"target", "vendor-s1"},
                                      {"document", teacher_doc},
                                      {"connections", Json::object()}},
                                 4));
  EXPECT_EQ(sequence(), 5u);
  EXPECT_TRUE(w->synced);
  const auto kept = realtime::read_recovery_point(
      std::filesystem::path(w->recovery_path.string() + ".replaced-8.json"));
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(base::json::dump(*kept), ours);
  // Within the same term a lower snapshot is refused.
  teacher_doc["sequence"] = "2";
  w->receive("vendor-t", stamped(Json{{"type", "snapshot"},
                                      {"target", "vendor-s1"},
                                      {"document", teacher_doc},
                                      {"connections", Json::object()}},
                                 4));
  EXPECT_EQ(sequence(), 5u);
  EXPECT_EQ(w->core.state->value.notice, "老师恢复点落后于本机，等待恢复完整课堂");
}

// A student that has followed no teacher yet applies the first teacher's commits at once only
// while its document is still at the class's start; one opened further on waits for a snapshot.
TEST_F(PeerProtocol, AStudentAtTheStartFollowsTheFirstTeacherAtOnce) {
  for (const std::uint64_t start : {0u, 8u}) {
    SCOPED_TRACE(start);
    make("student", "s1");
    set_sequence(start);
    w->receive("vendor-t", hello("teacher", "t", "3", start + 1, true));
    EXPECT_FALSE(w->synced);
    w->receive("vendor-t", commit_message(start + 1, 1));
    EXPECT_EQ(sequence(), start == 0 ? 1u : start);
    EXPECT_EQ(w->synced, start == 0);
    EXPECT_EQ(w->held.size(), start == 0 ? 0u : 1u);
  }
}

// The answer of a join made again after the service closed the connection.
TEST_F(PeerProtocol, ARejoinTakesOnlyTheSameIdentityOfTheSameClass) {
  struct Case {
    const char* name;
    std::string id;
    std::string role;
    bool other_key;
    bool taken;
  };
  const test::ClassKey other;
  for (const Case& c : {Case{"same", "t", "teacher", false, true},
                        Case{"another_class_key", "t", "teacher", true, false},
                        Case{"another_participant", "s1", "teacher", false, false},
                        Case{"another_role", "t", "student", false, false}}) {
    SCOPED_TRACE(c.name);
    make("teacher", "t", 3);
    w->lease.identity["connection"] = {{"id", "conn-old"}, {"leaseTerm", "3"}};
    w->lease.proof = Json("old proof");
    w->receive("vendor-s1", hello("student", "s1", "1"));
    w->receive("vendor-s1", stamped(Json{{"type", "proposal"},
                                         {"id", kChatId},
                                         {"path", "control/chat.send"},
                                         {"body", chat(1)},
                                         {"base", 0}},
                                    3));
    ASSERT_EQ(sequence(), 1u);
    sent();
    w->core.state->value.connected = false;
    w->core.state->value.connection_id = "conn-old";
    w->core.state->value.lease_term = "3";
    const std::string document = base::json::dump(w->document.value());

    Json payload = test::identity_payload(c.role, c.id);
    payload["expires"] = clock.unix_ms() / 1000 + 3600;
    payload["connection"] = {{"id", "conn-new"}, {"leaseTerm", "4"}};
    w->take_rejoin(test::join_answer(c.other_key ? other : key, payload));

    const auto& state = w->core.state->value;
    EXPECT_EQ(state.connected, c.taken);
    EXPECT_EQ(state.connection_id, c.taken ? "conn-new" : "conn-old");
    EXPECT_EQ(state.lease_term, c.taken ? "4" : "3");
    EXPECT_EQ(w->lease.term, c.taken ? 4u : 3u);
    EXPECT_EQ(w->connections["t"]["id"], c.taken ? Json("conn-new") : Json());
    EXPECT_EQ(base::json::dump(w->document.value()), document);
    // The next tick's hello carries the new proof under the new term.
    w->tick();
    const auto out = sent();
    ASSERT_EQ(out.size(), c.taken ? 1u : 0u);
    if (c.taken) {
      EXPECT_EQ(out[0]["type"], "hello");
      EXPECT_EQ(out[0]["term"], 4);
      EXPECT_NE(out[0]["proof"], Json("old proof"));
    }
  }
}

// The service moved the class to another media room: the rejoin's answer names the class's
// plan now, which the room view follows into the new call, and its epoch stamps what goes out.
TEST_F(PeerProtocol, ARejoinTakesTheMediaPlanTheServiceMovedTheClassTo) {
  struct Case {
    const char* name;
    std::string epoch;    // of the answer's plan and proof
    std::string session;  // of the answer's snapshot and proof
    bool taken;
  };
  for (const Case& c :
       {Case{"new room, new epoch", "epoch-2", test::kRoom, true},
        Case{"new room, same epoch", test::kEpoch, test::kRoom, true},
        Case{"another session", "epoch-2", "0d5c6a4e-9b1f-4f5e-8a2c-7b3d9e1f2a4c", false}}) {
    SCOPED_TRACE(c.name);
    make("student", "s1");
    w->receive("vendor-t", hello("teacher", "t", "3"));
    const Json bindings = Json::array({Json{{"participantId", "t"}, {"vendorUserId", "vendor-t"}}});
    w->core.state->value.snapshot = std::make_shared<const Json>(Json{
        {"mediaPlan",
         {{"mediaEpoch", test::kEpoch}, {"providerRoomId", "room-old"}, {"bindings", bindings}}}});
    w->core.state->value.connected = false;
    sent();

    Json payload = test::identity_payload("student", "s1");
    payload["expires"] = clock.unix_ms() / 1000 + 3600;
    payload["epoch"] = c.epoch;
    payload["room"] = c.session;
    Json answer = test::join_answer(key, payload);
    answer["snapshot"]["session"]["id"] = c.session;
    answer["snapshot"]["mediaPlan"] = {{"mediaEpoch", c.epoch},
                                       {"provider", "trtc"},
                                       {"providerRoomId", "room-new"},
                                       {"status", "active"}};
    w->take_rejoin(answer);

    const auto& state = w->core.state->value;
    EXPECT_EQ(state.connected, c.taken);
    EXPECT_EQ(w->lease.epoch, c.taken ? c.epoch : std::string(test::kEpoch));
    const Json& plan = (*state.snapshot)["mediaPlan"];
    EXPECT_EQ(plan["providerRoomId"], c.taken ? "room-new" : "room-old");
    EXPECT_EQ(plan["mediaEpoch"], c.taken ? c.epoch : std::string(test::kEpoch));
    EXPECT_EQ(plan.value("provider", Json()), c.taken ? Json("trtc") : Json());
    // The bindings are the client's own: the answer's plan has none.
    ASSERT_TRUE(plan["bindings"].is_array());
    ASSERT_FALSE(plan["bindings"].empty());
    EXPECT_EQ(plan["bindings"][0]["vendorUserId"], "vendor-t");
    w->tick();
    const auto out = sent();
    ASSERT_EQ(out.size(), c.taken ? 1u : 0u);
    if (c.taken) {
      EXPECT_EQ(out[0]["epoch"], c.epoch);
    }
  }
}

TEST_F(PeerProtocol, ClassEndStates) {
  make("teacher", "t", 3);
  w->receive("vendor-s1", hello("student", "s1", "3"));
  w->accept_submission("control/session.end", Json::object(), std::nullopt);
  ASSERT_EQ(w->end.stage, ClassEnd::Stage::Committed);
  clock.advance_ms(30'001);
  w->tick();
  EXPECT_EQ(w->end.stage, ClassEnd::Stage::Done);
  // 2 -> 3 on a Tick after the end confirmation, once nothing waits to be sent.
  w->end.stage = ClassEnd::Stage::Committed;
  sent();
  w->receive("vendor-s1", hello("student", "s1", "3", sequence(), true));
  EXPECT_EQ(w->end.stage, ClassEnd::Stage::Confirmed);
  auto out = sent();
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out[0]["type"], "end-confirm");
  clock.advance_ms(2'001);
  w->core.input.try_send(realtime::client::input::Tick{});
  w->step(std::chrono::milliseconds(0));
  EXPECT_EQ(w->end.stage, ClassEnd::Stage::Done);
}

}  // namespace

namespace {

// What callers read: the shared copy of the document, the scene with its receipt times and the
// chat lines, after publishes that changed the document and publishes that only moved the clock.
TEST_F(PeerProtocol, PublishedStateFollowsTheDocumentAndTheClock) {
  student_following_teacher();
  const auto shared_text = [&] {
    std::string text;
    w->core.document->with([&](auto& version) { text = base::json::dump(version->to_json()); });
    return text;
  };
  const auto published = [&] {
    std::lock_guard lock(w->core.state->mutex);
    return w->core.state->value;
  };
  w->receive("vendor-t", commit_message(1, 1));
  ASSERT_EQ(sequence(), 1u);
  EXPECT_EQ(shared_text(), base::json::dump(w->document.value()));
  EXPECT_EQ(published().messages.size(), 1u);
  // A hello changes no document member: the copy stays, the receipt times move on.
  clock.advance_ms(1'500);
  const std::uint64_t revision = published().revision;
  w->receive("vendor-s2", hello("student", "s2", "3", 1));
  const auto after_hello = published();
  EXPECT_GT(after_hello.revision, revision);
  const Json scene = after_hello.scene.to_json();
  EXPECT_EQ(scene["_receiptTimeMs"], clock.unix_ms());
  EXPECT_EQ(scene["serverTime"], base::rfc3339::format_utc(clock.unix_ms()));
  EXPECT_EQ(scene["revision"], w->document.value()["scene"]["revision"]);
  EXPECT_EQ(after_hello.messages.size(), 1u);
  EXPECT_EQ(shared_text(), base::json::dump(w->document.value()));
  // The next commit is copied out again, and so is a document put back after a failed step.
  w->receive("vendor-t", commit_message(2, 2));
  EXPECT_EQ(shared_text(), base::json::dump(w->document.value()));
  EXPECT_EQ(published().messages.size(), 2u);
  set_sequence(1);
  w->publish();
  EXPECT_EQ(shared_text(), base::json::dump(w->document.value()));
}

}  // namespace

// A turn's proposals are kept by one save before any is broadcast; when that save fails, all of
// them are rejected and the document is as before the turn.
TEST_F(PeerProtocol, AGroupOfCommitsIsSavedOnceOrRejectedWhole) {
  for (const bool save_fails : {false, true}) {
    make("teacher", "t", 3);
    w->receive("vendor-s1", hello("student", "s1", "3"));
    sent();
    if (save_fails) {
      w->recovery_path = folder.path() / "in-the-way" / "x.json";
      std::ofstream(folder.path() / "in-the-way") << "a file in the way";
    }
    const std::string before = base::json::dump(w->document.value());
    w->begin_group();
    const char* ids[] = {"21111111-2222-4333-8444-555555555555",
                         "31111111-2222-4333-8444-555555555555"};
    for (int n = 0; n < 2; ++n) {
      w->receive("vendor-s1", stamped(Json{{"type", "proposal"},
                                           {"id", ids[n]},
                                           {"path", "control/chat.send"},
                                           {"body", chat(n + 1)},
                                           {"base", 0}},
                                      3));
      EXPECT_TRUE(sent().empty()) << "nothing leaves before the group is saved";
    }
    w->end_group();
    const auto out = sent();
    ASSERT_EQ(out.size(), 2u) << save_fails;
    for (int n = 0; n < 2; ++n) {
      EXPECT_EQ(out[n]["type"], save_fails ? "reject" : "commit") << save_fails;
      EXPECT_EQ(out[n]["id"], ids[n]);
    }
    if (save_fails) {
      EXPECT_EQ(base::json::dump(w->document.value()), before);
      EXPECT_TRUE(w->history.empty());
    } else {
      EXPECT_EQ(sequence(), 2u);
      // What was broadcast is in the recovery point and the journal beside it.
      auto point = realtime::read_recovery_point(w->recovery_path);
      ASSERT_TRUE(point.has_value());
      realtime::client::replay_journal(*point, realtime::client::read_journal(w->recovery_path));
      EXPECT_EQ(base::json::dump(*point), base::json::dump(w->document.value()));
    }
  }
}

// A turn's save runs on while the next turn is sequenced: its group goes out only once saved, and
// a group whose save fails is rejected with every commit sequenced after it, the document put back
// as before it.
TEST_F(PeerProtocol, ATurnsSaveRunsWhileTheNextIsSequencedAndItsGroupGoesOutOnceSaved) {
  for (const bool save_fails : {false, true}) {
    make("teacher", "t", 3);
    w->receive("vendor-s1", hello("student", "s1", "3"));
    sent();
    ASSERT_TRUE(w->save_recovery_point().has_value());  // the whole point the journal follows
    const std::filesystem::path point = w->recovery_path;
    const std::string before = base::json::dump(w->document.value());
    const char* ids[] = {"41111111-2222-4333-8444-555555555555",
                         "51111111-2222-4333-8444-555555555555"};
    const auto propose = [&](int n) {
      w->receive("vendor-s1", stamped(Json{{"type", "proposal"},
                                           {"id", ids[n]},
                                           {"path", "control/chat.send"},
                                           {"body", chat(n + 1)},
                                           {"base", 0}},
                                      3));
    };
    if (save_fails) {
      w->recovery_path = folder.path() / "in-the-way" / "x.json";
      std::ofstream(folder.path() / "in-the-way") << "a file in the way";
    }
    w->begin_group();
    propose(0);
    w->end_turn();
    // The save may have completed by the next turn's end, never before this one's.
    EXPECT_TRUE(sent().empty()) << "nothing leaves before its save completed";
    EXPECT_FALSE(w->saves.saving.empty());
    // The next turn is sequenced on top; the first proposal sent again is answered by its commit.
    w->begin_group();
    propose(1);
    propose(0);
    EXPECT_EQ(sequence(), 2u);
    w->end_turn();
    // The first group is out once its save completed, the second perhaps too: the save thread
    // may finish both before this turn's end looks.
    auto out = sent();
    // A turn with nothing queued waits for the saves and sends their groups.
    w->step(std::chrono::milliseconds(0));
    while (auto frame = w->outgoing.try_receive()) w->outbound.frames.push_back(std::move(*frame));
    for (Json& message : sent()) out.push_back(std::move(message));
    EXPECT_TRUE(w->saves.saving.empty());
    ASSERT_EQ(out.size(), 2u);
    for (int n = 0; n < 2; ++n) {
      EXPECT_EQ(out[n]["type"], save_fails ? "reject" : "commit");
      EXPECT_EQ(out[n]["id"], ids[n]);
    }
    if (save_fails) {
      EXPECT_EQ(base::json::dump(w->document.value()), before);
      EXPECT_TRUE(w->history.empty());
      continue;
    }
    EXPECT_EQ(out[0]["sequence"], 1);
    EXPECT_EQ(out[1]["sequence"], 2);
    auto kept = realtime::read_recovery_point(point);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(realtime::client::replay_journal(*kept, realtime::client::read_journal(point)), 2u);
    EXPECT_EQ(base::json::dump(*kept), base::json::dump(w->document.value()));
  }
}

// Once a student's turn is over nothing is left to roll back: it keeps no undo journal of the
// commits it applied, which over a lesson would hold every chat line and receipt dropped.
TEST_F(PeerProtocol, AStudentKeepsNoUndoJournalOfATurnsCommits) {
  student_following_teacher();
  w->begin_group();
  w->receive("vendor-t", commit_message(1, 1));
  w->receive("vendor-t", commit_message(2, 2));
  w->end_group();
  ASSERT_EQ(sequence(), 2u);
  const std::string after = base::json::dump(w->document.value());
  w->document.rollback(0);
  EXPECT_EQ(base::json::dump(w->document.value()), after);
}

// The commits a turn brings a student are published once, at the turn's end, and only then are
// their authors answered: each answer finds its operation in the state. A message that may answer
// with the document ends the turn's commits first.
TEST_F(PeerProtocol, AStudentPublishesTheCommitsOfATurnOnceBeforeAnsweringThem) {
  student_following_teacher();
  const auto published_sequence = [&] {
    std::uint64_t at = 0;
    w->core.document->with(
        [&](auto& version) { at = realtime::document::sequence(version->to_json()); });
    return at;
  };
  const auto proposal_id = [&](int n, base::OneShot<realtime::client::SubmitReply>& reply) {
    w->accept_submission("control/chat.send", chat(n), reply.sender());
    const auto out = sent();
    EXPECT_EQ(out.size(), 1u);
    return out.empty() ? std::string() : out[0]["id"].get<std::string>();
  };
  const auto own_commit = [&](std::uint64_t sequence, int n, const std::string& id) {
    Json message = commit_message(sequence, n);
    message["id"] = id;
    message["author"] = "s1";
    return message;
  };
  base::OneShot<realtime::client::SubmitReply> first, second;
  const std::string first_id = proposal_id(1, first);
  const std::string second_id = proposal_id(2, second);
  const std::uint64_t revision = w->core.state->value.revision;
  w->begin_group();
  w->receive("vendor-t", own_commit(1, 1, first_id));
  w->receive("vendor-t", commit_message(2, 7));
  w->receive("vendor-t", own_commit(3, 2, second_id));
  EXPECT_EQ(sequence(), 3u);
  EXPECT_EQ(published_sequence(), 0u) << "nothing is published inside the turn";
  EXPECT_EQ(w->core.state->value.revision, revision);
  EXPECT_FALSE(first.try_take().has_value()) << "nor answered";
  w->end_group();
  EXPECT_EQ(published_sequence(), 3u);
  EXPECT_EQ(w->core.state->value.messages.size(), 3u);
  EXPECT_FALSE(w->core.state->value.pending);
  EXPECT_TRUE(w->synced);
  const auto answer = first.try_take();
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->has_value());
  ASSERT_TRUE(second.try_take().has_value());

  base::OneShot<realtime::client::SubmitReply> third;
  const std::string third_id = proposal_id(3, third);
  w->begin_group();
  w->receive("vendor-t", own_commit(4, 3, third_id));
  w->receive("vendor-s2", hello("student", "s2", "3", 4));
  EXPECT_EQ(published_sequence(), 4u) << "a hello ends the turn's commits";
  EXPECT_TRUE(third.try_take().has_value());
  w->end_group();
  // Outside a turn, a commit is published and answered as it is applied.
  base::OneShot<realtime::client::SubmitReply> fourth;
  const std::string fourth_id = proposal_id(4, fourth);
  w->receive("vendor-t", own_commit(5, 4, fourth_id));
  EXPECT_EQ(published_sequence(), 5u);
  EXPECT_TRUE(fourth.try_take().has_value());
}

// A student's point is written at most every 250 ms, and at close whatever is left.
// A student's journal is written off its turns; an append that failed there makes the next
// point a whole one, so that the point still holds every commit applied.
TEST_F(PeerProtocol, AStudentsFailedJournalAppendIsMadeGoodByAWholePoint) {
  student_following_teacher();
  w->receive("vendor-t", commit_message(1, 1));
  w->tick();
  const auto point_sequence = [&] {
    return realtime::document::sequence(*realtime::read_recovery_point(w->recovery_path));
  };
  ASSERT_EQ(point_sequence(), 1u);
  std::filesystem::create_directory(realtime::client::journal_path(w->recovery_path));
  w->receive("vendor-t", commit_message(2, 2));
  clock.advance_ms(realtime::client::kStudentPointMs);
  w->tick();
  w->receive("vendor-t", commit_message(3, 3));
  clock.advance_ms(realtime::client::kStudentPointMs);
  w->tick();
  w->finish_student_point();
  EXPECT_EQ(point_sequence(), 3u);
  EXPECT_FALSE(std::filesystem::exists(realtime::client::journal_path(w->recovery_path)));
}

TEST_F(PeerProtocol, AStudentsPointIsCoalescedAndWrittenAtClose) {
  student_following_teacher();
  w->receive("vendor-t", commit_message(1, 1));
  w->tick();
  ASSERT_TRUE(realtime::read_recovery_point(w->recovery_path).has_value());
  w->receive("vendor-t", commit_message(2, 2));
  w->tick();
  EXPECT_EQ(realtime::document::sequence(*realtime::read_recovery_point(w->recovery_path)), 1u);
  ASSERT_TRUE(w->core.input.try_send(realtime::client::input::Close{}));
  EXPECT_FALSE(w->step(std::chrono::milliseconds(0)));
  EXPECT_EQ(realtime::document::sequence(*realtime::read_recovery_point(w->recovery_path)), 2u);
}
