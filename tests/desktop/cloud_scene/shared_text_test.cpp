// The class's texts between two shared board views joined through the local classroom service:
// texts typed with each board's text tool reach the other board and the document; a refused
// save holds the queue until "retry-text"; a save whose answer was lost is neither refused for
// good nor written twice; another writer's newer text is never overwritten by a retry.
#include <set>

#include "shared_text.hpp"

namespace cloud_scene::testing {
namespace {

TEST_F(SharedText, TextsTypedOnBothBoardsReachTheOtherAndTheDocument) {
  ASSERT_TRUE(joined());
  ASSERT_TRUE(until(
      [&] { return app.read(learn.scene).texts.enabled && app.read(teach.scene).texts.enabled; }));
  const Uuid mine = write(teach, 100, 400, "老师的字");
  const Uuid yours = write(learn, 500, 400, "学生的字");
  ASSERT_TRUE(until([&] {
    return text_on(learn, mine) == "老师的字" && text_on(teach, yours) == "学生的字" &&
           texts_settled(teach) && texts_settled(learn);
  })) << text_debug(teach)
      << text_debug(learn);
  const auto record = in_document(teach, yours);
  ASSERT_TRUE(record);
  EXPECT_EQ(member(*record, "authorParticipantId"), member(learn.room->state().participant, "id"));
  EXPECT_EQ(app.read(teach.board).model.doc.get(yours)->frame,
            app.read(learn.board).model.doc.get(yours)->frame);
  // The student's own text stays editable for the student; the teacher's is not.
  EXPECT_FALSE(app.read(learn.board).is_locked(yours));
  EXPECT_TRUE(app.read(learn.board).is_locked(mine));

  // A second edit goes with the revision the first answer gave; the teacher sees it.
  edit(learn, yours, "学生改过的字");
  ASSERT_TRUE(until([&] {
    return text_on(teach, yours) == "学生改过的字" && texts_settled(learn);
  })) << text_debug(learn);
  // Deleted on the student's board (the text emptied): the document marks it deleted and it
  // leaves the teacher's board.
  edit(learn, yours, "  ");
  ASSERT_TRUE(until([&] { return !text_on(teach, yours) && texts_settled(learn); }))
      << text_debug(learn);
  EXPECT_EQ(member(*in_document(teach, yours), "deleted"), true);
  EXPECT_EQ(document_texts(teach).size(), 2u);
}

// The student's first save commits but its answer is lost. The document holds what was sent:
// no failure shows, nothing is written twice, and the next edit expects the landed revision.
TEST_F(SharedText, ASaveWhoseAnswerWasLostIsTakenAsSaved) {
  ASSERT_TRUE(joined());
  auto dropped = std::make_shared<std::atomic<int>>(0);
  learn.scene.update(app, [&](CloudScene& s, CloudScene::Cx&) {
    s.ink_submitter = [dropped](const RoomHandle& room) {
      ink::Submitter real = ink::Submitter::of(room);
      auto submit = real.submit;
      real.submit = [submit, dropped](std::string_view path, Json body) {
        auto answer = submit(path, std::move(body));
        if (answer && path.starts_with("texts/") && dropped->fetch_add(1) == 0)
          return std::expected<Json, std::string>(std::unexpected(std::string("连接已断开")));
        return answer;
      };
      return real;
    };
  });
  const Uuid id = write(learn, 300, 300, "丢了回答");
  ASSERT_TRUE(until([&] { return dropped->load() == 1 && texts_settled(learn); }))
      << text_debug(learn);
  EXPECT_EQ(app.read(learn.scene).texts.revisions.at(id),
            member(*in_document(learn, id), "revision"));
  edit(learn, id, "又改了");
  ASSERT_TRUE(until([&] { return text_on(teach, id) == "又改了" && texts_settled(learn); }))
      << text_debug(learn);
  EXPECT_EQ(document_texts(teach).size(), 1u);
}

// The student is dropped with a text save and strokes in flight and keeps writing; after the
// rejoin every text and stroke is in the document exactly once and both boards agree.
TEST_F(SharedText, ADroppedStudentLosesNoTextAndDoublesNone) {
  ASSERT_TRUE(joined());
  const auto before = learn.room->state();
  std::vector<Uuid> written{write(learn, 100, 300, "第一")};
  std::vector<Uuid> drawn{draw(learn, 10, 10)};
  EXPECT_TRUE(cut_while(
      learn,
      [&] {
        written.push_back(write(learn, 100, 380, "第二"));
        drawn.push_back(draw(learn, 10, 60));
      },
      [&] {
        return learn.room->state().connectionId != before.connectionId && texts_settled(learn) &&
               idle(learn);
      }))
      << text_debug(learn);
  written.push_back(write(learn, 100, 460, "第三"));
  ASSERT_TRUE(until([&] {
    return texts_settled(learn) &&
           std::ranges::all_of(written,
                               [&](const Uuid& id) { return text_on(teach, id).has_value(); }) &&
           idle(learn) && board_ink(teach) == 3;
  })) << text_debug(learn);
  EXPECT_EQ(document_texts(teach).size(), 3u);
  for (const Uuid& id : written) EXPECT_EQ(text_on(teach, id), text_on(learn, id));
  EXPECT_EQ(board_ink(learn), 3u);
}

// A refused save holds every later save until "retry-text"; a fixed draft then goes through.
TEST_F(SharedText, ARefusedSaveHoldsTheQueueUntilRetry) {
  ASSERT_TRUE(joined());
  const Uuid long_text = write(learn, 100, 300, std::string(16385, 'a'));
  const std::string failure = "文字未保存：文字长度无效。草稿仍在本机，请重试或重新进入课堂核对。";
  ASSERT_TRUE(until([&] { return app.read(learn.scene).texts.failure == failure; }))
      << text_debug(learn);
  EXPECT_EQ(app.read(learn.board).notice, failure);
  const Uuid later = write(learn, 100, 500, "后来");
  for (int i = 0; i < 10; ++i) turn();
  EXPECT_FALSE(in_document(teach, later));
  EXPECT_EQ(app.read(learn.scene).texts.pending.size(), 2u);
  EXPECT_EQ(text_on(learn, long_text)->size(), 16385u);  // the draft stays on the board
  edit(learn, long_text, std::string(16384, 'b'));
  for (int i = 0; i < 5; ++i) turn();
  EXPECT_FALSE(in_document(teach, long_text));
  learn.scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) { s.retry_texts(cx); });
  ASSERT_TRUE(until([&] {
    return texts_settled(learn) && text_on(teach, later) == "后来" &&
           text_on(teach, long_text) == std::string(16384, 'b');
  })) << text_debug(learn);
}

// The teacher edits the student's text before the student's edit is sent: the student's save is
// refused for the stale revision, the draft and the failure stay, and "retry-text" does not
// overwrite the teacher's newer text. Discarding the draft shows the teacher's text.
TEST_F(SharedText, ATrueConflictKeepsTheDraftAndNeverOverwritesTheNewerText) {
  ASSERT_TRUE(joined());
  const Uuid id = write(learn, 300, 300, "学生写的");
  ASSERT_TRUE(until([&] { return text_on(teach, id) == "学生写的" && texts_settled(learn); }));
  // The student's edit waits on this machine (a failure shown holds the queue) while the
  // teacher changes the text from another window.
  learn.scene.update(app, [&](CloudScene& s, CloudScene::Cx&) { s.texts.failure = "held"; });
  edit(learn, id, "学生又改");
  Json teachers = *in_document(teach, id);
  const std::string revision = teachers["revision"];
  for (const char* key : {"id", "revision", "authorParticipantId"}) teachers.erase(key);
  teachers["text"] = "老师改的";
  ASSERT_TRUE(submit_from(teach, "texts/" + id.to_string(),
                          Json{{"expectedObjectRevision", revision}, {"object", teachers}}));
  ASSERT_TRUE(until([&] {
    return member(*in_document(learn, id), "text") == "老师改的" &&
           text_on(teach, id) == "老师改的";
  }));
  EXPECT_EQ(text_on(learn, id), "学生又改");  // a pending save is never overwritten
  learn.scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) { s.retry_texts(cx); });
  const std::string failure =
      "文字未保存：文字已修改，请重试。草稿仍在本机，请重试或重新进入课堂核对。";
  ASSERT_TRUE(until([&] { return app.read(learn.scene).texts.failure == failure; }))
      << text_debug(learn);
  EXPECT_EQ(text_on(learn, id), "学生又改");
  learn.scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) { s.retry_texts(cx); });
  ASSERT_TRUE(until([&] { return app.read(learn.scene).texts.failure == failure; }));
  for (int i = 0; i < 5; ++i) turn();
  EXPECT_EQ(member(*in_document(teach, id), "text"), "老师改的");
  EXPECT_EQ(text_on(teach, id), "老师改的");
  learn.scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
    s.texts.failure.clear();
    s.discard_unsaved_texts(cx);
  });
  ASSERT_TRUE(until([&] { return text_on(learn, id) == "老师改的" && texts_settled(learn); }))
      << text_debug(learn);
}

// A text whose font the class refuses (200; it takes 8 to 144) stays on the teacher's board as
// unsaved text. A discard asked while its save is still in flight waits the save out and then
// drops it: off the board, out of the history, never in the document or on the student's board.
TEST_F(SharedText, ADiscardAskedDuringARefusedSaveDropsTheTextOnceTheSaveEnds) {
  ASSERT_TRUE(joined());
  ASSERT_TRUE(until([&] { return app.read(teach.scene).texts.enabled; }));
  const Uuid kept = write(teach, 100, 200, "留下的字");
  ASSERT_TRUE(until([&] { return text_on(learn, kept) == "留下的字" && texts_settled(teach); }));
  Uuid refused;
  teach.board.update(app, [&](scene::Board& b, scene::Board::Cx& cx) {
    refused = b.model.doc.insert_object(
        scene::TextContent{"太大的字", 200, 0x92B9DF, false, scene::TextFont::Sans}, "文字",
        scene::make_rect(90, 300, 900, 300), std::nullopt);
    b.finish_gesture(cx);
  });
  teach.scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
    s.on_board_changed(cx);
    ASSERT_TRUE(s.texts.saving);
    s.discard_unsaved_texts(cx);  // asked while the save runs
  });
  EXPECT_EQ(unsaved_work_labels(app.read(teach.scene)), std::vector<std::string>{"文字"});
  ASSERT_TRUE(until([&] { return texts_settled(teach) && !text_on(teach, refused); }))
      << text_debug(teach);
  EXPECT_TRUE(unsaved_work_labels(app.read(teach.scene)).empty());
  // No undo brings it back; the saved text is untouched.
  teach.board.update(app, [&](scene::Board& b, scene::Board::Cx&) {
    while (!b.model.doc.undo_list.empty()) {
      b.model.doc.undo();
      EXPECT_FALSE(b.model.doc.get(refused));
    }
  });
  for (int i = 0; i < 5; ++i) turn();
  EXPECT_FALSE(in_document(teach, refused));
  EXPECT_FALSE(text_on(learn, refused));
  EXPECT_EQ(text_on(learn, kept), "留下的字");
}

// Teacher and student draw and write at once, round after round, the teacher also erasing the
// student's strokes and moving a material: at the end both boards and the document agree on
// every stroke (ids and frames) and every text.
TEST_F(SharedText, BothSidesWritingAtOnceEndWithTheSameBoard) {
  ASSERT_TRUE(joined());
  ASSERT_NO_FATAL_FAILURE(add_two());
  const auto pen = [&](Side& side, float x, float y) {
    side.board.update(app, [&](scene::Board& b, scene::Board::Cx&) {
      b.model.set_tool(scene::Tool::Pen);
      b.model.pointer_down(x, y);
      for (int i = 1; i <= 12; ++i) b.model.pointer_move(x + 6.0f * i, y + (i % 2 ? 2.0f : 0.0f));
      b.model.finish_gesture();
    });
    side.scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) { s.on_board_changed(cx); });
  };
  // The student's strokes the teacher's eraser is meant to cut: each must be on the teacher's
  // board before it erases, or a busy machine leaves it whole and the count below proves nothing.
  std::vector<Uuid> student_strokes;
  const auto ink_ids = [&](const Side& side) {
    std::set<Uuid> ids;
    for (const auto& o : app.read(side.board).model.doc.objects)
      if (o.as<scene::InkContent>()) ids.insert(o.id);
    return ids;
  };
  const auto teacher_holds_student_strokes = [&] {
    const auto& doc = app.read(teach.board).model.doc;
    return std::ranges::all_of(student_strokes, [&](const Uuid& id) {
      const scene::SceneObject* o = doc.get(id);
      return o && o->as<scene::InkContent>();
    });
  };
  for (int round = 0; round < 6; ++round) {
    const float y = 250 + 40.0f * static_cast<float>(round);
    pen(teach, 560, y);
    const std::set<Uuid> before = ink_ids(learn);
    pen(learn, 700, y);
    for (const Uuid& id : ink_ids(learn))
      if (!before.contains(id)) student_strokes.push_back(id);
    write(learn, 40, 250 + 60.0f * static_cast<float>(round), "学" + std::to_string(round));
    write(teach, 300, 250 + 60.0f * static_cast<float>(round), "师" + std::to_string(round));
    for (int i = 0; i < 3; ++i) turn();
    if (round % 2 == 1) {
      // The teacher's eraser across the student's strokes drawn so far.
      ASSERT_TRUE(until(teacher_holds_student_strokes)) << debug(teach);
      student_strokes.clear();
      teach.board.update(app, [&](scene::Board& b, scene::Board::Cx&) {
        const scene::Erasable all = [](const scene::Id&) { return true; };
        b.model.set_tool(scene::Tool::Eraser);
        b.model.pointer_down(730, 230);
        b.model.erase_to(730, 230, all);
        b.model.erase_to(730, 250 + 40.0f * static_cast<float>(round) + 10, all);
        b.model.finish_gesture();
      });
      teach.scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) { s.on_board_changed(cx); });
    }
    if (round == 2) move_first(600);
  }
  const auto strokes = [&](const Side& side) {
    std::vector<std::pair<Uuid, scene::Rect>> out;
    for (const auto& o : app.read(side.board).model.doc.objects)
      if (o.as<scene::InkContent>()) out.emplace_back(o.id, o.frame);
    std::ranges::sort(out, {}, &std::pair<Uuid, scene::Rect>::first);
    return out;
  };
  const auto texts = [&](const Side& side) {
    std::vector<std::pair<Uuid, std::string>> out;
    for (const auto& o : app.read(side.board).model.doc.objects)
      if (const auto* t = o.as<scene::TextContent>()) out.emplace_back(o.id, t->text);
    std::ranges::sort(out);
    return out;
  };
  ASSERT_TRUE(until([&] {
    return idle(teach) && idle(learn) && texts_settled(teach) && texts_settled(learn) &&
           strokes(teach) == strokes(learn) && texts(teach) == texts(learn) && student_shows(600);
  })) << debug(teach)
      << "\n"
      << debug(learn) << text_debug(teach) << text_debug(learn);
  EXPECT_EQ(texts(teach).size(), 12u);
  EXPECT_EQ(document_texts(teach).size(), 12u);
  // Every stroke on the boards is the document's own, once.
  const auto held = app.read(teach.scene).ink.confirmed();
  EXPECT_EQ(held.size(), strokes(teach).size());
  for (const auto& [id, frame] : strokes(teach)) EXPECT_TRUE(held.contains(id));
  // The erasures cut the student's strokes: more pieces than strokes drawn.
  EXPECT_GT(strokes(teach).size(), 13u);
}

}  // namespace
}  // namespace cloud_scene::testing
