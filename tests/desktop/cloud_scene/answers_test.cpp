// What comes back to the shared board view: the scene operation's answers and bodies, the
// reading answers, and the bookkeeping that hands pages and positions to the board.
#include <gtest/gtest.h>

#include "desktop/cloud_scene/operations.hpp"
#include "scene_fixture.hpp"
#include "support/fake_realtime.hpp"

namespace cloud_scene::testing {
namespace {

using testing_support::FakeRealtime;

// The common start: a student in a room on connection 900 whose snapshot holds material 1 at (10,
// 10), 100 by 80. Tests then play the server, through answer() for a material's answer or the
// fake's script for what the scene itself sends. fake is declared last yet usable in the
// constructor's body, because members are initialised before it runs.
struct AnswerFixture : SceneFixture {
  AnswerFixture() {
    apply(room(), true, student(),
          snapshot("1", Json::array({material(1, placement(10, 10, 100, 80))})));
    settle();
  }
  control::room::RoomHandle room(std::string connection = id_text(900)) {
    return cloud_scene::testing::handle(std::move(connection), fake);
  }
  // A move of material 1 in flight.
  void move_in_flight(float x = 50) {
    with_scene([x](CloudScene& s, CloudScene::Cx&) {
      s.replica.set_local_placement(id(1), model::board::Placement{{}, x, 60, 100, 80, 0});
      // Takes the operation from the replica without sending it, so the fake's submitted list
      // gains nothing here. A failed ASSERT leaves only this lambda, not the calling test.
      ASSERT_TRUE(s.replica.next_operation().has_value());
    });
  }
  // The default connection is the one room() opens, so an answer counts as current unless a test
  // names another id or has moved the room to a new one.
  void answer(std::expected<Json, std::string> a, bool removal = false,
              std::string connection = id_text(900)) {
    with_scene([&](CloudScene& s, CloudScene::Cx& cx) {
      s.apply_material_answer(std::move(a), std::nullopt, removal, connection, cx);
    });
  }
  std::string failure() const {
    return s().replica.failed ? s().replica.failed->second : std::string();
  }
  std::shared_ptr<FakeRealtime> fake = std::make_shared<FakeRealtime>();
};

struct AnswerCase {
  Json answer;
  bool removal;
  std::string failure;  // empty: committed
};

class MaterialAnswers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(MaterialAnswers, FailOrCommitThePendingOperation) {
  const AnswerCase& c = GetParam();
  AnswerFixture f;
  f.move_in_flight();
  f.fake->script.push_back(Json::object());  // whatever the refresh sends next
  f.answer(c.answer, c.removal);
  EXPECT_EQ(f.failure(), c.failure);
  if (c.failure.empty()) {
    EXPECT_EQ(f.s().replica.objects.contains(id(1)), !c.removal);
  }
}

// A revision has to be a string with digits: an empty object, a bare + and the number 2 all count
// as missing. An array or an id of x fails as an invalid material instead. A removal needs only
// the revision, so +3 beside an unrelated field commits.
INSTANTIATE_TEST_SUITE_P(
    Table, MaterialAnswers,
    ::testing::Values(
        AnswerCase{Json::object(), false, "服务器未返回素材版本"},
        AnswerCase{{{"sceneRevision", "+"}}, false, "服务器未返回素材版本"},
        AnswerCase{{{"sceneRevision", 2}}, false, "服务器未返回素材版本"},
        AnswerCase{Json::array({material(1, placement(0, 0, 1, 1), "2")}), false,
                   "服务器返回的素材无效"},
        AnswerCase{{{"sceneRevision", "2"}, {"id", "x"}}, false, "服务器返回的素材无效"},
        AnswerCase{material(1, placement(50, 60, 100, 80), "2"), false, ""},
        AnswerCase{{{"sceneRevision", "+3"}, {"anything", Json::array()}}, true, ""}));

TEST(MaterialAnswers, ACommitWithoutRightsClearsTheReplicaAfterwards) {
  AnswerFixture f;
  f.move_in_flight();
  f.with_scene([](CloudScene& s, CloudScene::Cx&) {
    // A second move, to x 70, waits behind the one in flight when the right to edit goes.
    s.replica.set_local_placement(id(1), model::board::Placement{{}, 70, 60, 100, 80, 0});
    s.can_edit_materials = false;
  });
  f.answer(material(1, placement(50, 60, 100, 80), "2"));
  EXPECT_EQ(f.s().replica.objects.at(id(1)).scene_revision, "2");
  // The first move still commits as revision 2; the waiting one is then dropped instead of being
  // sent without the right to edit.
  EXPECT_TRUE(f.s().replica.local_placements.empty());
}

TEST(MaterialAnswers, AFailureOfAnEarlierConnectionIsSentAgainWithoutARetryPress) {
  AnswerFixture f;
  f.move_in_flight();
  // The room comes back on connection 950 with the same snapshot while the move taken on 900 is
  // still unanswered. Both handles share one fake.
  f.apply(f.room(id_text(950)), true, student(),
          snapshot("1", Json::array({material(1, placement(10, 10, 100, 80))})));
  // Scripted before the old failure arrives, because that failure makes the scene send the move
  // again and this is the reply it gets.
  f.fake->script.push_back(material(1, placement(50, 60, 100, 80), "2"));
  f.answer(std::unexpected(std::string("课堂连接已断开")), false, id_text(900));
  EXPECT_EQ(f.failure(), "");
  EXPECT_TRUE(f.s().replica.in_flight.has_value());  // sent again at once
  f.settle();
  // One entry, not two: the fixture only took the first move from the replica, so this is the
  // resend.
  ASSERT_EQ(f.fake->submitted.size(), 1u);
  EXPECT_EQ(f.fake->submitted[0].first, "materials/" + id_text(1) + "/placement");
  EXPECT_EQ(f.s().replica.objects.at(id(1)).placement.x, 50);

  // The same failure on the current connection waits for the user.
  f.move_in_flight(90);
  f.answer(std::unexpected(std::string("操作被拒绝")), false, id_text(950));
  EXPECT_EQ(f.failure(), "操作被拒绝");
}

TEST(ReadingAnswers, AnAnswerForAnotherConnectionIsDroppedButFreesTheSlot) {
  AnswerFixture f;
  f.with_scene([](CloudScene& s, CloudScene::Cx& cx) {
    s.reading.busy = true;
    // Connection 901 is not the room's 900, so the failure text is dropped; busy has to be cleared
    // all the same, or the slot would stay taken.
    s.apply_reading_answer(std::nullopt, std::unexpected(std::string("失败")), id_text(901), id(1),
                           std::nullopt, cx);
  });
  EXPECT_FALSE(f.s().reading.busy);
  EXPECT_TRUE(f.s().reading.failure.empty());
  f.with_scene([](CloudScene& s, CloudScene::Cx& cx) {
    s.apply_reading_answer(std::nullopt, std::unexpected(std::string("失败")), id_text(900), id(1),
                           std::nullopt, cx);
  });
  EXPECT_EQ(f.s().reading.failure, "失败");
}

// The teacher deleted a PDF while its reading position was out: the class dropped the PDF
// first and refuses the position, which is no failure of the reading; a material still kept
// fails as before.
TEST(ReadingAnswers, ARefusalForAMaterialThisSideRemovedIsNoFailure) {
  const struct {
    const char* name;
    bool removed;
    std::string failure;
  } cases[] = {{"removed here", true, ""}, {"still kept", false, "对象已移除"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AnswerFixture f;
    f.with_scene([&](CloudScene& s, CloudScene::Cx& cx) {
      // A local placement of nullopt is this side's removal, noted before the server confirms it.
      // It is the one difference between the cases: the same refusal is silent after it and shown
      // without it.
      if (c.removed) s.replica.set_local_placement(id(1), std::nullopt);
      s.reading.busy = true;
      s.apply_reading_answer(std::nullopt, std::unexpected(std::string("对象已移除")), id_text(900),
                             id(1), std::nullopt, cx);
    });
    EXPECT_FALSE(f.s().reading.busy);
    EXPECT_EQ(f.s().reading.failure, c.failure);
  }
}

// --- operation bodies over the scripted realtime client

control::scene_replica::Job job(control::scene_replica::JobKind kind) {
  // The jobs concern live video 1 of participant 1000 at object revision 4; the Live source leads
  // their paths to live-videos. A test adds what its kind needs, such as the playback.
  control::scene_replica::Job j;
  j.id = id(1);
  j.kind = kind;
  j.expected = "4";
  j.source = model::board::Source{model::board::Source::Live{id(1000)}};
  return j;
}

TEST(ObjectOperations, BodiesAndTheSceneReadOnlyAfterAFailureOrAPlayback) {
  auto fake = std::make_shared<FakeRealtime>();
  fake->resources["scene"] = snapshot("7", Json::array());
  const auto room = cloud_scene::testing::handle(id_text(900), fake);

  fake->script.push_back(Json{{"sceneRevision", "5"}});
  auto moved = send_object_operation({room, job(control::scene_replica::JobKind::Move), {}});
  ASSERT_TRUE(moved.outcome);
  EXPECT_FALSE(moved.scene.has_value());
  EXPECT_EQ(fake->submitted.back().first, "live-videos/" + id_text(1) + "/placement");
  // The job carries no placement, so the body holds an explicit null instead of leaving the field
  // out.
  EXPECT_EQ(fake->submitted.back().second,
            (Json{{"expectedObjectRevision", "4"}, {"placement", nullptr}}));

  auto removed = send_object_operation({room, job(control::scene_replica::JobKind::Remove), {}});
  EXPECT_TRUE(removed.removed);
  EXPECT_FALSE(removed.scene.has_value());

  // The service made the object, but under another id: the answer is refused, the scene read.
  fake->script.push_back(Json{{"id", id_text(2)},
                              {"participantId", id_text(1000)},
                              {"placement", placement(0, 0, 1, 1)},
                              {"sceneRevision", "6"}});
  auto added = send_object_operation({room, job(control::scene_replica::JobKind::Insert), {}});
  ASSERT_FALSE(added.outcome);
  EXPECT_EQ(added.outcome.error(), "服务器返回的对象来源不符");
  EXPECT_EQ(added.scene, fake->resources["scene"]);
  EXPECT_EQ(fake->submitted.back().first, "live-videos");

  auto playing = job(control::scene_replica::JobKind::Playback);
  base::ManualClock now(0, 100'000);
  // Started at position 5000 with the clock at 98000 and sent at 100000, the playback would stand
  // at 7000; the duration of 6000 caps it.
  playing.playback = {true, 5'000, 98'000};
  auto played = send_object_operation({room, playing, 6'000}, now);
  EXPECT_EQ(fake->submitted.back().second["positionMs"], 6'000);
  EXPECT_TRUE(played.scene.has_value());
  // One read after the refused insert and one after the playback; the move and the removal added
  // none.
  EXPECT_EQ(fake->reads.size(), 2u);
}

TEST(ObjectOperations, PlaybackPositions) {
  using control::scene_replica::PlaybackIntent;
  // A paused position ignores the 2000 ms passed. A playing one adds them and stops at the
  // duration, so 5000 becomes 6000 of 6000 but 7000 of 9000. Without a duration the sum stops at
  // UINT64_MAX, where plain unsigned arithmetic would wrap round to 1998.
  EXPECT_EQ(playback_position(PlaybackIntent{false, 5'000, 0}, 6'000, 2'000), 5'000u);
  EXPECT_EQ(playback_position(PlaybackIntent{true, 5'000, 0}, 6'000, 2'000), 6'000u);
  EXPECT_EQ(playback_position(PlaybackIntent{true, 5'000, 0}, 9'000, 2'000), 7'000u);
  EXPECT_EQ(playback_position(PlaybackIntent{true, UINT64_MAX - 1, 0}, std::nullopt, 2'000),
            UINT64_MAX);
}

// --- bookkeeping

TEST(Bookkeeping, PdfPagesAndReadingViewsReachTheBoardOnlyWhenKnown) {
  AnswerFixture f;
  const Uuid page0 = id(500), page1 = id(501), stray = id(509);
  f.with_scene([&](CloudScene& s, CloudScene::Cx& cx) {
    auto& object = s.replica.objects.at(id(1));
    // Points the object at a page that the list for asset version 101 does not contain, so that
    // pushing the pages meets an unknown one.
    object.page_id = stray;
    s.pdf_pages[id(101)] = {page0, page1};
    // The controller is participant 1000 on connection 900 with version 3 and lease term 1; holder
    // below repeats these four values, and forged changes the participant alone.
    auto state =
        control::pdf_view::State::from_value(Json{{"instanceId", id_text(1)},
                                                  {"assetVersionId", id_text(101)},
                                                  {"classSessionId", id_text(902)},
                                                  {"revision", "1"},
                                                  {"controlEpoch", "1"},
                                                  {"sequence", "1"},
                                                  {"anchor",
                                                   {{"pageId", id_text(501)},
                                                    {"point", {{"x", 0.5}, {"y", 0.5}}},
                                                    {"viewport", {{"x", 0.5}, {"y", 0.5}}},
                                                    {"zoom", 2.0}}},
                                                  {"controller",
                                                   {{"participantId", id_text(1000)},
                                                    {"participantVersion", "3"},
                                                    {"connectionId", id_text(900)},
                                                    {"leaseTerm", "1"},
                                                    {"expiresAt", "2027-01-15T09:00:00Z"}}}});
    ASSERT_TRUE(state);
    ASSERT_FALSE(s.apply_pdf_view_state(*state).has_value());
    s.push_pdf_pages(cx);
  });
  // The page id is not in the list: nothing for the board. Without a receipt the stored anchor.
  EXPECT_FALSE(f.s().reading.views.empty());

  // A live position: refused without a receipt, from a forged sender, or off the page list.
  control::pdf_view::ViewUpdate update{1, 2, {}};
  // The stored anchor is on page 501, which is in the list, so each refusal below has a single
  // cause.
  update.anchor = f.s().reading.views.at(id(1)).state.anchor;
  const model::pdf_view::LeaseIdentity holder{id(1000), id(900), 3, 1};
  const model::pdf_view::LeaseIdentity forged{id(1001), id(900), 3, 1};
  auto accept = [&](const model::pdf_view::LeaseIdentity& who, control::pdf_view::ViewUpdate u) {
    return f.with_scene([&](CloudScene& s, CloudScene::Cx& cx) {
      return s.accept_live_reading(id(1), id(101), u, who, cx);
    });
  };
  EXPECT_FALSE(accept(holder, update));
  // The receipt puts the server's time one hour before the lease's expiresAt, with 10 ms of
  // uncertainty. Until it arrives even the rightful holder is refused.
  f.apply(f.room(), true, student(),
          Json{{"_receiptTimeMs", 1'800'000'000'000.0},
               {"_serverAtReceiptMs", 1'800'000'000'000.0},
               {"_serverUncertaintyMs", 10}});
  EXPECT_FALSE(accept(forged, update));
  auto off_list = update;
  off_list.anchor.page_id = stray;
  EXPECT_FALSE(accept(holder, off_list));
  // The update refused before the receipt now passes unchanged, so a refusal must neither use it
  // up nor alter the stored reading.
  EXPECT_TRUE(accept(holder, update));
  EXPECT_TRUE(f.s().reading.views.at(id(1)).remote.has_value());
}

TEST(Bookkeeping, UnsavedWorkLabelsAndAuthors) {
  AnswerFixture f;
  EXPECT_TRUE(unsaved_work_labels(f.s()).empty());
  f.with_scene([](CloudScene& s, CloudScene::Cx& cx) {
    // Four kinds of work at once: a stroke, a text, a removal and a reading on its way. They match
    // the four labels expected below; the insert that remains adds no fifth.
    s.ink.pending.emplace(id(1), ink::PendingStroke{});
    s.texts.pending.emplace(id(2), cloud_scene::texts::PendingTextSave{});
    s.texts.saving = true;
    s.replica.set_local_placement(id(1), std::nullopt);
    s.reading.busy = true;
    s.texts.shared[id(3)] = Json{{"authorParticipantId", ""}};
    s.texts.shared[id(4)] = Json{{"authorParticipantId", id_text(1000)}};
    // Both inserts share id 5 and only the first is given a failure, so dismissing by id has to
    // take that one and leave b.
    s.pending_inserts = {PendingInsert::make(id(5), "a", ""),
                         PendingInsert::make(id(5), "b", "正在保存网页…")};
    s.pending_inserts[0].failure = "失败";
    s.discard_unsaved_texts(cx);  // a save in flight: nothing goes
    s.dismiss_failed_insert(id(5), cx);
  });
  EXPECT_EQ(unsaved_work_labels(f.s()),
            (std::vector<std::string>{"笔迹", "文字", "课件", "共享阅读"}));
  EXPECT_EQ(f.s().texts.pending.size(), 1u);
  ASSERT_EQ(f.s().pending_inserts.size(), 1u);
  EXPECT_EQ(f.s().pending_inserts[0].label, "b");
  // An empty author id reads as no author at all, not as an id.
  EXPECT_FALSE(f.s().object_author(id(3)).has_value());
  EXPECT_EQ(f.s().object_author(id(4)), id(1000));
}

}  // namespace
}  // namespace cloud_scene::testing
