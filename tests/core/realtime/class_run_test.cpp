// Whole classes over the loopback transport: submissions end as one commit on every replica,
// lost packets are recovered, and a class with loss, reordering, duplication and teacher
// restarts converges without losing a committed operation.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <set>

#include "core/base/json_packed.hpp"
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

TEST(ClassRun, AStudentJoiningAfterAStrokeReadsAndCutsItsPointsAsTheTeacherDoes) {
  test::LoopbackClass room(0);
  ASSERT_TRUE(settle(room));
  const std::string id = "00000000-0000-4000-8000-000000000001";
  Json stroke =
      Json::parse(R"({"placement": {"x": 10, "y": 20, "width": 100, "height": 50, "zIndex": 1},
      "color": 4278190080, "width": 2.5, "size": {"x": 100, "y": 50},
      "points": [{"x": 0.5, "y": 0.0}, {"x": 10.25, "y": -1.5}, {"x": 20.0, "y": 3.1}]})");
  stroke["id"] = id;
  auto drawn = room.submit(0, "ink", stroke);
  ASSERT_TRUE(settle(room));
  ASSERT_TRUE(drawn.try_take().value().has_value());
  // A student joins and catches up on the stroke.
  room.add("student", "s1", "3");
  // The participants list differs in order between the two: the board's parts are compared.
  const auto board = [&room](std::size_t i) {
    const Json doc = room.document(i);
    return base::json::dump(
        Json::array({doc["sequence"], doc["scene"], doc["inkContent"], doc["removed"]}));
  };
  for (int i = 0; i < 400 && board(1) != board(0); ++i) room.round();
  ASSERT_EQ(board(1), board(0));
  // The teacher restarts from its recovery point, and a student joining then takes its
  // snapshot: both read the point list from text.
  room.open(*room.members[0]);
  room.rounds(5);
  room.add("student", "s2", "3");
  const auto packed = [&](std::size_t i) {
    bool held = false;
    room.core(i).document->with([&](auto& version) {
      const Json* points = version ? version->entry("inkContent", id) : nullptr;
      held = points != nullptr && base::json::is_packed(*points);
    });
    return held;
  };
  for (int i = 0; i < 400 && !(packed(0) && packed(2) && board(2) == board(0)); ++i) room.round();
  EXPECT_TRUE(packed(0));
  EXPECT_TRUE(packed(2));
  ASSERT_EQ(board(2), board(0));
  const auto teacher = room.client(0).read_resource("ink/" + id);
  const auto student = room.client(2).read_resource("ink/" + id);
  ASSERT_TRUE(teacher.has_value() && student.has_value());
  ASSERT_TRUE((*student)["points"].is_array());
  EXPECT_EQ(*student, *teacher);
  EXPECT_EQ(base::json::dump((*student)["points"]),
            R"([{"x":0.5,"y":0.0},{"x":10.25,"y":-1.5},{"x":20.0,"y":3.1}])");
  // A cut applied by both replicas leaves them equal.
  Json piece = Json::parse(R"({"from": 0.5, "to": 1.5, "offset": {"x": 5, "y": 0},
      "size": {"x": 10, "y": 10},
      "placement": {"x": 5, "y": 6, "width": 70, "height": 80, "zIndex": 2}})");
  piece["id"] = "00000000-0000-4000-8000-000000000002";
  Json cut = Json{{"expectedObjectRevision", "1"}, {"pieces", Json::array({piece})}};
  auto done = room.submit(0, "ink/" + id + "/cut", cut);
  for (int i = 0; i < 400 && (board(2) != board(0) || room.document(2)["sequence"] != "2"); ++i)
    room.round();
  const auto answer = done.try_take();
  ASSERT_TRUE(answer.has_value() && answer->has_value());
  EXPECT_EQ(room.document(2)["sequence"], "2");
  EXPECT_EQ(board(2), board(0));
  EXPECT_EQ(board(1), board(0));
  EXPECT_EQ(*room.client(2).read_resource("ink/" + piece["id"].get<std::string>()),
            *room.client(0).read_resource("ink/" + piece["id"].get<std::string>()));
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
