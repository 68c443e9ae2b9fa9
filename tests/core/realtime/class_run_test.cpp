// Whole classes over the loopback transport: submissions end as one commit on every replica,
// lost packets are recovered, and a class with loss, reordering, duplication and teacher
// restarts converges without losing a committed operation.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <set>

#include "loopback.hpp"

namespace {

using base::json::Json;
using realtime::client::SubmitReply;

Json chat(int n) {
  return Json{{"messageId", fmt::format("00000000-0000-4000-8000-{:012}", n)},
              {"text", fmt::format("line {}", n)}};
}

// Rounds until every student is synced to the teacher (at most `limit`).
bool settle(test::LoopbackClass& room, int limit = 400) {
  for (int i = 0; i < limit; ++i) {
    room.round();
    bool all = true;
    const std::string teacher = room.document_text(0);
    for (std::size_t s = 1; s < room.members.size(); ++s)
      all &= room.document_text(s) == teacher && !room.client(s).state().pending;
    if (all && !room.client(0).state().pending) return true;
  }
  return false;
}

TEST(ClassRun, StudentSubmissionIsCommittedOnceAndEveryDocumentIsEqual) {
  test::LoopbackClass room(2);
  ASSERT_TRUE(settle(room));
  auto reply = room.submit(1, "control/chat.send", chat(1));
  ASSERT_TRUE(settle(room));
  auto answer = reply.try_take();
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->has_value()) << answer->error();
  EXPECT_EQ(room.document(0)["sequence"], "1");
  EXPECT_EQ(room.document(0)["messages"].size(), 1u);
}

TEST(ClassRun, LostProposalIsSentAgainAfterEightSecondsAndCommittedOnce) {
  test::LoopbackClass room(1);
  ASSERT_TRUE(settle(room));
  room.members[0]->end->deaf = true;
  auto reply = room.submit(1, "control/chat.send", chat(1));
  room.rounds(10);
  room.members[0]->end->deaf = false;
  room.rounds(40);  // 5.2 s: not yet re-sent
  EXPECT_EQ(room.document(0)["sequence"], "0");
  room.rounds(30);  // past 8 s
  ASSERT_TRUE(settle(room));
  EXPECT_EQ(room.document(0)["sequence"], "1");
  auto answer = reply.try_take();
  ASSERT_TRUE(answer && answer->has_value());
}

TEST(ClassRun, ProposalWhoseCommitWasLostGetsAReceiptNotASecondCommit) {
  test::LoopbackClass room(1);
  ASSERT_TRUE(settle(room));
  room.members[1]->end->deaf = true;  // the student misses the commit
  auto reply = room.submit(1, "control/chat.send", chat(1));
  room.rounds(5);
  EXPECT_EQ(room.document(0)["sequence"], "1");
  room.members[1]->end->deaf = false;
  ASSERT_TRUE(settle(room, 600));
  EXPECT_EQ(room.document(0)["sequence"], "1");
  EXPECT_EQ(room.document(0)["messages"].size(), 1u);
  auto answer = reply.try_take();
  ASSERT_TRUE(answer && answer->has_value());
}

TEST(ClassRun, StudentSubmissionBeforeSyncIsRefused) {
  test::LoopbackClass room(1);
  auto reply = room.submit(1, "control/chat.send", chat(1));
  room.client(1).step_worker();
  auto answer = reply.try_take();
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->error(), "正在等待老师同步课堂，请稍后重试");
}

TEST(ClassRun, BoardViewportIsTeacherOnlyAndAtMostOnePer250ms) {
  test::LoopbackClass room(1);
  ASSERT_TRUE(settle(room));
  model::pdf_view::Viewport view{};
  view.x = 10;
  view.y = 20;
  view.width = 300;
  view.height = 200;
  room.client(1).viewport(view);  // a student's is ignored
  room.rounds(5);
  EXPECT_EQ(room.document(0)["sequence"], "0");
  // New viewports every 16 ms for 1 s: at most one commit per 250 ms.
  for (int i = 0; i < 62; ++i) {
    view.x = static_cast<float>(i);
    room.client(0).viewport(view);
    room.round(16);
  }
  room.rounds(30);
  const auto commits = std::stoull(room.document(0)["sequence"].get<std::string>());
  EXPECT_GE(commits, 3u);
  EXPECT_LE(commits, 5u);
  EXPECT_EQ(room.document(0)["scene"]["viewport"]["view"]["x"], 61.0);
  // Out of range is ignored.
  view.width = 0.5F;
  room.client(0).viewport(view);
  EXPECT_FALSE(room.client(0).clone_core().board_viewport->value.has_value());
}

TEST(ClassRun, ConvergesUnderLossReorderingDuplicationAndTeacherRestarts) {
  constexpr int kStudents = 5;
  const int kOperations = std::getenv("PELU_CONVERGENCE_OPS") != nullptr
                              ? std::atoi(std::getenv("PELU_CONVERGENCE_OPS"))
                              : 400;  // PELU_CONVERGENCE_OPS=10000 for the long run
  test::LoopbackClass room(kStudents, 20'261'227);
  room.net.loss = 0.10;
  room.net.reorder = 0.10;
  room.net.duplicate = 0.10;
  std::mt19937 random(7);
  std::vector<base::OneShot<SubmitReply>> replies;
  std::vector<std::string> committed_texts;
  room.rounds(60);
  int issued = 0;
  int restarts = 0;
  for (int round = 0; issued < kOperations && round < 200'000; ++round) {
    if (restarts < 2 && issued == (restarts + 1) * kOperations / 3) {
      // The teacher comes back from its recovery point with a new connection lease.
      auto& teacher = *room.members[0];
      teacher.lease_term = std::to_string(4 + restarts);
      room.open(teacher);
      ++restarts;
    }
    // One participant asks for one operation per round, about what the paced transport carries.
    const std::size_t who = random() % (kStudents + 1);
    if (who == 0 || !room.client(who).state().pending)
      replies.push_back(room.submit(who, "control/chat.send", chat(++issued)));
    room.round(130);
  }
  room.net.loss = room.net.reorder = room.net.duplicate = 0;
  bool converged = false;
  for (int i = 0; i < 2'000 && !converged; ++i) {
    room.round(130);
    converged = true;
    for (std::size_t s = 1; s <= kStudents; ++s)
      converged &= room.document_text(s) == room.document_text(0);
  }
  ASSERT_TRUE(converged);
  // Every operation answered with success is in the teacher's sequence exactly once.
  const Json teacher = room.document(0);
  std::size_t successes = 0;
  for (auto& reply : replies) {
    if (auto answer = reply.try_take(); answer && answer->has_value()) ++successes;
  }
  // Every answered success is one commit, and nothing was committed twice or without an answer.
  EXPECT_GT(successes, static_cast<std::size_t>(kOperations) / 2);
  EXPECT_EQ(std::stoull(teacher["sequence"].get<std::string>()), successes);
  std::set<std::string> ids;
  for (const Json& message : teacher["messages"]) ids.insert(message["id"].get<std::string>());
  EXPECT_EQ(ids.size(), teacher["messages"].size());
}

}  // namespace
