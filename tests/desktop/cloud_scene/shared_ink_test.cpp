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
  })) << debug(teach)
      << "\n"
      << debug(learn);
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
               std::ranges::all_of(
                   drawn, [&](const Uuid& id) { return app.read(learn.board).model.doc.get(id); });
      }));
  drawn.push_back(draw(teach, 10, 110));
  ASSERT_TRUE(until([&] {
    return idle(teach) && shows(learn, drawn.back(), 110) && board_ink(learn) == 4 &&
           board_ink(teach) == 4;
  })) << app.read(teach.scene).ink.failure;
}

// Either side dropped while its pen is down and while strokes wait to be sent: the stroke
// finished during the drop and every waiting one reach both boards once, and later strokes go.
class SharedInkDrops : public SharedInk, public ::testing::WithParamInterface<bool> {
 protected:
  Side& dropped() { return GetParam() ? learn : teach; }
  void on_board(Side& side, const std::function<void(scene::SceneModel&)>& edit) {
    side.board.update(app, [&](scene::Board& b, scene::Board::Cx&) { edit(b.model); });
    side.scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) { s.on_board_changed(cx); });
  }
  std::vector<Uuid> ink_ids(const Side& side) {
    std::vector<Uuid> out;
    for (const auto& o : app.read(side.board).model.doc.objects)
      if (o.as<scene::InkContent>()) out.push_back(o.id);
    std::ranges::sort(out);
    return out;
  }
};

TEST_P(SharedInkDrops, AStrokeDrawnAcrossTheDropAndTheWaitingOnesArriveOnce) {
  ASSERT_TRUE(joined());
  Side& side = dropped();
  const auto before = side.room->state().connectionId;
  // Three strokes handed to the upload and not yet answered, then a pen put down.
  std::vector<Uuid> waiting;
  for (float y : {100.0f, 150.0f, 200.0f}) waiting.push_back(draw(side, 40, y));
  on_board(side, [](scene::SceneModel& m) {
    m.set_tool(scene::Tool::Pen);
    m.pointer_down(300, 400);
    for (int i = 1; i <= 20; ++i) m.pointer_move(300 + 10.0f * i, 400 + (i % 2 ? 4.0f : -4.0f));
  });
  EXPECT_TRUE(cut_while(
      side,
      [&] {
        on_board(side, [](scene::SceneModel& m) {
          m.pointer_move(520, 400);
          m.finish_gesture();
        });
      },
      [&] {
        return side.room->state().connectionId != before && idle(side) &&
               ink_ids(teach).size() == 5 && ink_ids(learn) == ink_ids(teach);
      }))
      << debug(side);
  for (const Uuid& id : waiting) {
    EXPECT_TRUE(app.read(teach.board).model.doc.get(id)) << id.to_string();
    EXPECT_TRUE(app.read(learn.board).model.doc.get(id)) << id.to_string();
  }
  // The pen's stroke with all its points on the other board.
  const Side& other = GetParam() ? teach : learn;
  std::size_t longest = 0;
  for (const auto& o : app.read(other.board).model.doc.objects)
    if (const auto* ink = o.as<scene::InkContent>(); ink && ink->points)
      longest = std::max(longest, ink->points->size());
  EXPECT_GE(longest, 20u);
  const Uuid later = draw(side, 40, 500);
  ASSERT_TRUE(until([&] {
    return shows(other, later, 500) && idle(side) && board_ink(other) == 6;
  })) << debug(side);
}

INSTANTIATE_TEST_SUITE_P(Sides, SharedInkDrops, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return p.param ? "Student" : "Teacher";
                         });

// The document's own limits on one stroke: 2 to 65,536 points go, with every point; one fewer
// or more is refused with the document's text, kept in the panel, and the student's stroke
// still reaches the teacher meanwhile.
class SharedInkAtLimits : public SharedInk {
 protected:
  SharedInkAtLimits() { rooms_on_turn_clock(); }
};

TEST_F(SharedInkAtLimits, StrokesAtTheDocumentsPointLimitsGoAndBeyondThemAreRefusedAlone) {
  ASSERT_TRUE(joined());
  struct Case {
    std::size_t points;
    bool goes;
  };
  float y = 20;
  for (const Case c : {Case{2, true}, Case{65'536, true}, Case{1, false}, Case{65'537, false}}) {
    SCOPED_TRACE(c.points);
    y += 40;
    const Uuid id = Uuid::new_v4();
    const Placement p{{}, 30, y, 40, 30, 0};
    change(teach, [&](InkSync& ink) {
      ink.pending[id] = ink::testing::stroke_with(id, c.points, p);
      ink.changes[id] = PendingChange::move(p);
    });
    if (c.goes) {
      ASSERT_TRUE(until(
          [&] {
            const auto* o = app.read(learn.board).model.doc.get(id);
            const auto* ink = o ? o->as<scene::InkContent>() : nullptr;
            return ink && ink->points && ink->points->size() == c.points && idle(teach);
          },
          1000))
          << debug(teach) << "\n"
          << debug(learn);
      continue;
    }
    ASSERT_TRUE(until([&] { return !app.read(teach.scene).ink.failure.empty(); })) << debug(teach);
    EXPECT_EQ(app.read(teach.scene).ink.failure, "笔迹点数无效");
    EXPECT_EQ(member(app.read(teach.scene).ink.status_json(), "error"), "笔迹点数无效");
    const Uuid yours = draw(learn, 300, y);
    ASSERT_TRUE(until([&] { return shows(teach, yours, y) && settled(learn); })) << debug(learn);
    EXPECT_FALSE(app.read(learn.board).model.doc.get(id));
    EXPECT_EQ(app.read(teach.scene).ink.failure, "笔迹点数无效");  // still there to be seen
    teach.scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) { s.discard_ink_changes(cx); });
    ASSERT_TRUE(until([&] { return idle(teach); })) << debug(teach);
  }
}

// A class at the document's 4,096 strokes: the next create is refused with the document's text
// and kept; the student still moves its own stroke, and once the teacher removed one stroke the
// retry goes through.
TEST_F(SharedInkAtLimits, AClassAtTheDocumentsStrokeLimitRefusesTheNextAndTakesItOnceThereIsRoom) {
  ASSERT_TRUE(joined());
  const Uuid own = draw(learn, 500, 500);
  ASSERT_TRUE(until([&] { return shows(teach, own, 500) && settled(learn); })) << debug(learn);
  // 4,094 teacher strokes of two points make 4,096 with the first two.
  std::vector<Uuid> many;
  change(teach, [&](InkSync& ink) {
    for (int i = 0; i < 4'094; ++i) {
      const Uuid id = Uuid::new_v4();
      const Placement p{{}, static_cast<float>(i % 64) * 12, static_cast<float>(i / 64) * 9, 10, 8,
                        0};
      ink.pending[id] = ink::testing::stroke_with(id, 2, p);
      ink.changes[id] = PendingChange::move(p);
      many.push_back(id);
    }
  });
  const auto everywhere = [&](std::size_t n) {
    return board_ink(teach) == n && board_ink(learn) == n && idle(teach);
  };
  ASSERT_TRUE(until([&] { return everywhere(4'096); }, 1500)) << debug(teach) << "\n"
                                                              << debug(learn);
  const Uuid over = draw(teach, 700, 650);
  ASSERT_TRUE(until([&] { return !app.read(teach.scene).ink.failure.empty(); })) << debug(teach);
  EXPECT_EQ(app.read(teach.scene).ink.failure, "对象数量达到上限");
  EXPECT_TRUE(app.read(teach.scene).ink.retry_job);  // kept: room may come
  change(learn, [&](InkSync& ink) {
    ink.changes[own] = PendingChange::move({{}, 500, 560, 40, 30, 0});
  });
  ASSERT_TRUE(until([&] { return shows(teach, own, 560) && settled(learn); })) << debug(learn);
  // The teacher's other window removes one of the strokes.
  const auto room = *teach.room->handle();
  const std::string revision = app.read(teach.scene).ink.confirmed().at(many.front()).revision;
  std::expected<Json, std::string> removed;
  from_other_window([&] {
    removed = control::scene::submit(room, "ink/" + many.front().to_string() + "/remove",
                                     Json{{"expectedObjectRevision", revision}});
  });
  ASSERT_TRUE(removed) << removed.error();
  teach.scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) { s.retry_ink(cx); });
  ASSERT_TRUE(until([&] { return shows(learn, over, 650) && everywhere(4'096); })) << debug(teach);
  EXPECT_FALSE(app.read(learn.board).model.doc.get(many.front()));
}

// Another window of the teacher moves one stroke and removes another; this window, not yet
// handed that state, moves both.
TEST_F(SharedInk, AChangeRefusedForANewerChangeGoesThroughOnTheRetry) {
  ASSERT_TRUE(joined());
  const Uuid moved = draw(teach, 10, 10);
  const Uuid removed = draw(teach, 100, 10);
  ASSERT_TRUE(
      until([&] { return shows(learn, moved, 10) && shows(learn, removed, 10) && idle(teach); }));
  const auto revision = [&](const Uuid& id) {
    return app.read(teach.scene).ink.confirmed().at(id).revision;
  };
  const std::string moved_revision = revision(moved), removed_revision = revision(removed);
  std::expected<Json, std::string> move_answer, remove_answer;
  const auto room = *teach.room->handle();
  from_other_window([&] {
    move_answer =
        control::scene::submit(room, "ink/" + moved.to_string() + "/placement",
                               Json{{"expectedObjectRevision", moved_revision},
                                    {"placement", Placement{{}, 10, 200, 40, 30, 0}.serialize()}});
    remove_answer = control::scene::submit(room, "ink/" + removed.to_string() + "/remove",
                                           Json{{"expectedObjectRevision", removed_revision}});
  });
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
  })) << debug(teach)
      << "\n"
      << debug(learn);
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

  change(teach, [&](InkSync& ink) {
    ink.changes[id] = PendingChange::move({{}, 100, 400, 40, 30, 0});
  });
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
