// The class's ink between two shared board views joined through the local classroom service:
// strokes reach both boards, a lost answer or a dropped connection loses none and doubles none,
// and a change refused for another participant's newer change goes through on the retry.
#include "shared_ink.hpp"

namespace cloud_scene::testing {
namespace {


class SharedInkLinks : public SharedInk, public ::testing::WithParamInterface<bool> {
 protected:
  SharedInkLinks() : SharedInk(GetParam()) {}
};

TEST_P(SharedInkLinks, StrokesFromBothSidesReachBothBoardsWithTheirGrants) {
  ASSERT_TRUE(joined());
  const Uuid mine = draw(teach, 50, 60);
  const Uuid yours = draw(learn, 200, 80);
  ASSERT_TRUE(until([&] {
    return shows(learn, mine, 60) && shows(teach, yours, 80) && shows(teach, mine, 60) &&
           shows(learn, yours, 80) && idle(teach) && settled(learn);
  })) << debug(teach) << "\n" << debug(learn);
  const auto& student = app.read(learn.scene).ink;
  EXPECT_EQ(student.confirmed().size(), 3u);
  EXPECT_EQ(app.read(learn.board).model.doc.get(mine)->title, "共享笔迹");
  // The student may change only the own stroke; the teacher both.
  EXPECT_TRUE(app.read(learn.board).is_locked(mine));
  EXPECT_FALSE(app.read(learn.board).is_locked(yours));
  EXPECT_FALSE(app.read(teach.board).is_locked(yours));
  EXPECT_EQ(board_ink(teach), 3u);
  EXPECT_EQ(board_ink(learn), 3u);
}

INSTANTIATE_TEST_SUITE_P(Paths, SharedInkLinks, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return p.param ? "Relay" : "Loopback";
                         });

// A stroke whose create committed but whose answer never came is settled by the document's list.
TEST_F(SharedInk, ACommittedCreateWhoseAnswerWasLostIsNeitherLostNorSentTwice) {
  ASSERT_TRUE(joined());
  // The first create commits and its answer is lost, as on a replaced connection.
  auto dropped = std::make_shared<std::atomic<int>>(0);
  teach.scene.update(app, [&](CloudScene& s, CloudScene::Cx&) {
    s.ink_submitter = [dropped](const RoomHandle& room) {
      ink::Submitter real = ink::Submitter::of(room);
      auto submit = real.submit;
      real.submit = [submit, dropped](std::string_view path, Json body) {
        auto answer = submit(path, std::move(body));
        if (answer && path == "ink" && dropped->fetch_add(1) == 0)
          return std::expected<Json, std::string>(std::unexpected(std::string("连接已断开")));
        return answer;
      };
      return real;
    };
  });
  const Uuid first = draw(teach, 10, 20);
  // The scene read after the lost answer holds the stroke as the teacher's: settled, no failure.
  ASSERT_TRUE(until([&] { return dropped->load() == 1 && idle(teach); }))
      << app.read(teach.scene).ink.failure;
  EXPECT_TRUE(app.read(teach.scene).ink.confirmed().contains(first));
  const Uuid later = draw(teach, 10, 90);
  ASSERT_TRUE(until([&] {
    return shows(learn, first, 20) && shows(learn, later, 90) && idle(teach);
  })) << app.read(teach.scene).ink.failure;
  EXPECT_EQ(board_ink(learn), 3u);
  EXPECT_EQ(board_ink(teach), 3u);
}

TEST_F(SharedInk, ADroppedTeacherLosesNoStrokeAndDoublesNone) {
  ASSERT_TRUE(joined());
  const auto before = teach.room->state();
  std::vector<Uuid> drawn{draw(teach, 10, 10)};
  EXPECT_TRUE(cut_while(
      teach, [&] { drawn.push_back(draw(teach, 10, 60)); },
      [&] {
        const auto now = teach.room->state();
        return now.connectionId != before.connectionId && idle(teach) &&
               std::ranges::all_of(drawn, [&](const Uuid& id) { return app.read(learn.board).model.doc.get(id); });
      }));
  drawn.push_back(draw(teach, 10, 110));
  ASSERT_TRUE(until([&] {
    return idle(teach) && shows(learn, drawn.back(), 110) && board_ink(learn) == 4 &&
           board_ink(teach) == 4;
  })) << app.read(teach.scene).ink.failure;
}

// Another window of the teacher moves one stroke and removes another; this window, not yet
// handed that state, moves both.
TEST_F(SharedInk, AChangeRefusedForANewerChangeGoesThroughOnTheRetry) {
  ASSERT_TRUE(joined());
  const Uuid moved = draw(teach, 10, 10);
  const Uuid removed = draw(teach, 100, 10);
  ASSERT_TRUE(until([&] { return shows(learn, moved, 10) && shows(learn, removed, 10) && idle(teach); }));
  const auto revision = [&](const Uuid& id) { return app.read(teach.scene).ink.confirmed().at(id).revision; };
  const std::string moved_revision = revision(moved), removed_revision = revision(removed);
  std::atomic<bool> answered{false};
  std::expected<Json, std::string> move_answer, remove_answer;
  const auto room = *teach.room->handle();
  std::thread other([&] {
    move_answer = control::scene::submit(
        room, "ink/" + moved.to_string() + "/placement",
        Json{{"expectedObjectRevision", moved_revision},
             {"placement", Placement{{}, 10, 200, 40, 30, 0}.serialize()}});
    remove_answer = control::scene::submit(room, "ink/" + removed.to_string() + "/remove",
                                           Json{{"expectedObjectRevision", removed_revision}});
    answered = true;
  });
  while (!answered.load()) {
    checks::pump({*teach.room, *learn.room, teach.end, learn.end});
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  other.join();
  ASSERT_TRUE(move_answer) << move_answer.error();
  ASSERT_TRUE(remove_answer) << remove_answer.error();
  change(teach, [&](InkSync& ink) {
    ink.changes[moved] = PendingChange::move({{}, 10, 300, 40, 30, 0});
    ink.changes[removed] = PendingChange::move({{}, 100, 300, 40, 30, 0});
  });
  ASSERT_TRUE(until([&] { return !app.read(teach.scene).ink.active; }));
  const std::string refusal = app.read(teach.scene).ink.failure;
  EXPECT_TRUE(refusal == "对象已更新，请重试" || refusal == "对象已移除") << refusal;
  EXPECT_FALSE(app.read(teach.scene).ink.retry_job);  // sent again unchanged it would fail again
  const Uuid meanwhile = draw(teach, 200, 200);
  teach.scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) { s.retry_ink(cx); });
  ASSERT_TRUE(until([&] {
    return idle(teach) && shows(teach, moved, 300) && shows(learn, moved, 300) &&
           shows(learn, meanwhile, 200) && !app.read(learn.board).model.doc.get(removed) &&
           !app.read(teach.board).model.doc.get(removed);
  })) << app.read(teach.scene).ink.failure;
}

// The teacher erases the middle of a long stroke on the board: both boards and the document hold
// the same two pieces, and the points the document derived for them are the teacher's own.
TEST_F(SharedInk, AnErasedMiddleLeavesTheSamePiecesOnEveryBoard) {
  ASSERT_TRUE(joined());
  const auto on_teachers_board = [&](const std::function<void(scene::SceneModel&)>& edit) {
    teach.board.update(app, [&](scene::Board& b, scene::Board::Cx&) { edit(b.model); });
    teach.scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) { s.on_board_changed(cx); });
  };
  on_teachers_board([](scene::SceneModel& m) {
    m.set_tool(scene::Tool::Pen);
    m.pointer_down(100, 300);
    for (int i = 1; i <= 40; ++i) m.pointer_move(100 + 10.0f * i, 300 + (i % 2 ? 3.0f : -3.0f));
    m.finish_gesture();
  });
  std::optional<Uuid> whole;
  for (const auto& o : app.read(teach.board).model.doc.objects)
    if (o.as<scene::InkContent>() && o.id != warm) whole = o.id;
  ASSERT_TRUE(whole);
  ASSERT_TRUE(until([&] { return idle(teach) && app.read(learn.board).model.doc.get(*whole); }));
  on_teachers_board([](scene::SceneModel& m) {
    const scene::Erasable all = [](const scene::Id&) { return true; };
    m.set_tool(scene::Tool::Eraser);
    m.pointer_down(300, 260);
    m.erase_to(300, 260, all);
    m.erase_to(300, 340, all);
    m.finish_gesture();
  });
  std::vector<Uuid> pieces;
  for (const auto& o : app.read(teach.board).model.doc.objects)
    if (o.as<scene::InkContent>() && o.id != warm) pieces.push_back(o.id);
  ASSERT_EQ(pieces.size(), 2u);
  ASSERT_TRUE(until([&] {
    return idle(teach) && board_ink(learn) == 3 && std::ranges::all_of(pieces, [&](const Uuid& id) {
             const auto* o = app.read(learn.board).model.doc.get(id);
             return o && o->as<scene::InkContent>()->points;
           });
  })) << debug(teach) << "\n" << debug(learn);
  EXPECT_FALSE(app.read(learn.board).model.doc.get(*whole));
  for (const Uuid& id : pieces) {
    const auto* mine = app.read(teach.board).model.doc.get(id);
    const auto* theirs = app.read(learn.board).model.doc.get(id);
    ASSERT_TRUE(mine && theirs);
    EXPECT_EQ(mine->frame, theirs->frame);
    const auto& a = *mine->as<scene::InkContent>()->points;
    const auto& b = *theirs->as<scene::InkContent>()->points;
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].x, b[i].x) << i;  // float for float
      EXPECT_EQ(a[i].y, b[i].y) << i;
    }
    // The document's record of the piece: a cut of the erased stroke.
    const auto& held = app.read(learn.scene).ink.confirmed();
    ASSERT_TRUE(held.contains(id));
  }
}

// The student undoes and redoes an own stroke: it leaves the teacher's board and comes back with
// the same id at the same frame. Once the teacher moved it, the student's undo is refused and
// changes nothing.
TEST_F(SharedInk, AStudentsUndoAndRedoReachTheTeacherUntilTheTeacherChangesTheStroke) {
  ASSERT_TRUE(joined());
  const Uuid id = draw(learn, 100, 200);
  ASSERT_TRUE(until([&] { return shows(teach, id, 200) && idle(learn); })) << debug(learn);
  ASSERT_FALSE(app.read(learn.scene).ink.history.undo.empty());
  const scene::Rect frame = app.read(teach.board).model.doc.get(id)->frame;
  const auto history = [&](bool redo) {
    learn.scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) { s.undo_redo_ink(redo, cx); });
  };
  history(false);
  ASSERT_TRUE(until([&] {
    return !app.read(teach.board).model.doc.get(id) && !app.read(learn.board).model.doc.get(id) &&
           idle(learn);
  })) << debug(learn);
  history(true);
  ASSERT_TRUE(until([&] { return shows(teach, id, 200) && shows(learn, id, 200) && idle(learn); }))
      << debug(learn);
  EXPECT_EQ(app.read(teach.board).model.doc.get(id)->frame, frame);

  change(teach, [&](InkSync& ink) { ink.changes[id] = PendingChange::move({{}, 100, 400, 40, 30, 0}); });
  ASSERT_TRUE(until([&] { return shows(learn, id, 400) && idle(teach); })) << debug(teach);
  history(false);
  EXPECT_EQ(app.read(learn.scene).status_text, "该对象已有后续修改，未覆盖新状态");
  for (int i = 0; i < 10; ++i) turn();
  EXPECT_TRUE(shows(teach, id, 400));
  EXPECT_TRUE(shows(learn, id, 400));
  EXPECT_TRUE(idle(learn));
}

}  // namespace
}  // namespace cloud_scene::testing
