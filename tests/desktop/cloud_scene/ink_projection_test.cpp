// The class's ink projected onto a real board: nothing changes under a gesture in progress and
// everything catches up after it; a stroke removed from the document leaves the board.
#include <gtest/gtest.h>

#include "ink_records.hpp"
#include "scene_fixture.hpp"

namespace cloud_scene::testing {
namespace {

using ink::testing::head;
using ink::testing::ink_id;

TEST(InkProjection, WaitsForTheGestureAndThenCatchesUp) {
  SceneFixture f;
  f.with_scene([&](CloudScene& s, CloudScene::Cx& cx) {
    s.ink.enabled = true;
    s.ink.own_participant = ink::testing::kMe;
    s.ink.apply_document_ink(ink::testing::scene_json("3", {head(1, "2", ink::testing::kPeer)}));
    s.ink.keep_points(ink_id(1), scene::make_points({{0, 0}, {20, 20}}));
    s.project_ink(cx);
  });
  ASSERT_TRUE(f.b().model.doc.get(ink_id(1)));
  ASSERT_TRUE(f.d().focus("object-board"));
  f.d().press("p");
  f.d().mouse_down({600, 600});
  f.d().mouse_move({700, 620}, gui::MouseButton::Left);
  // A newer list arrives mid-stroke: the head is gone and another one has come.
  f.with_scene([&](CloudScene& s, CloudScene::Cx& cx) {
    s.ink.apply_document_ink(ink::testing::scene_json("4", {head(2, "4", ink::testing::kPeer)}));
    s.ink.keep_points(ink_id(2), scene::make_points({{0, 0}, {20, 20}}));
    s.project_ink(cx);
  });
  EXPECT_TRUE(f.b().model.doc.get(ink_id(1)));
  EXPECT_FALSE(f.b().model.doc.get(ink_id(2)));
  f.d().mouse_up({700, 620});
  f.with_scene([&](CloudScene& s, CloudScene::Cx& cx) { s.project_ink(cx); });
  EXPECT_FALSE(f.b().model.doc.get(ink_id(1)));
  ASSERT_TRUE(f.b().model.doc.get(ink_id(2)));
  EXPECT_EQ(f.b().model.doc.get(ink_id(2))->title, "共享笔迹");
  // The stroke just drawn is the board's own and stays; the peer's is locked for this student.
  EXPECT_EQ(f.b().model.doc.objects.size(), 2u);
  EXPECT_TRUE(f.b().is_locked(ink_id(2)));
}

TEST(InkProjection, AResultForAnotherConnectionChangesNothingButTheTaskFlag) {
  SceneFixture f;
  f.with_scene([&](CloudScene& s, CloudScene::Cx& cx) {
    s.room = handle(id_text(900));
    s.ink.enabled = true;
    s.ink.own_participant = ink::testing::kMe;
    s.ink.pending[ink_id(1)] = ink::testing::stroke(1);
    s.ink.active = true;
    ink::UploadResult result;
    result.answers.push_back(ink::testing::head_json(head(1, "5")));
    result.scene = nullptr;
    const ink::InkJob job{ink::CreateJob{s.ink.pending[ink_id(1)].record, ink_id(1)}};
    for (const auto& [connection, term] :
         {std::pair{id_text(901), std::string("1")}, std::pair{id_text(900), std::string("2")}}) {
      s.ink.active = true;
      s.cloud_ink_main(result, {job, std::nullopt, {}, 0, connection, term}, cx);
      EXPECT_FALSE(s.ink.active);
      EXPECT_TRUE(s.ink.pending.contains(ink_id(1)));
      EXPECT_TRUE(s.ink.confirmed().empty());
    }
    s.ink.active = true;
    s.cloud_ink_main(result, {job, std::nullopt, {}, 0, id_text(900), "1"}, cx);
    EXPECT_TRUE(s.ink.pending.empty());
    EXPECT_TRUE(s.ink.confirmed().contains(ink_id(1)));
    s.room.reset();  // no task is started by the completion's refresh
  });
}

// The board's change event records a pen stroke once it is finished, never mid-stroke.
TEST(InkCaptureOnBoard, APenStrokeBecomesPendingWorkWhenItEnds) {
  SceneFixture f;
  f.with_scene([&](CloudScene& s, CloudScene::Cx& cx) {
    s.ink.enabled = true;
    s.ink.own_participant = ink::testing::kMe;
    s.project_ink(cx);
  });
  ASSERT_TRUE(f.d().focus("object-board"));
  f.d().press("p");
  f.d().mouse_down({600, 600});
  f.d().mouse_move({700, 620}, gui::MouseButton::Left);
  f.with_scene([&](CloudScene& s, CloudScene::Cx& cx) {
    s.on_board_changed(cx);
    EXPECT_TRUE(s.ink.pending.empty());
  });
  f.d().mouse_up({700, 620});
  const auto& objects = f.b().model.doc.objects;
  ASSERT_EQ(objects.size(), 1u);
  const Uuid id = objects[0].id;
  f.with_scene([&](CloudScene& s, CloudScene::Cx&) {
    ASSERT_TRUE(s.ink.pending.contains(id));
    ASSERT_TRUE(s.ink.changes.contains(id));
    EXPECT_EQ(s.ink.changes.at(id).move_to->x, objects[0].frame.position.x);
    EXPECT_TRUE(s.ink.projected_set.contains(id));
  });
  // Still on the board as the shared ink's own, drawn once.
  EXPECT_EQ(f.b().model.doc.objects.size(), 1u);
}

}  // namespace
}  // namespace cloud_scene::testing
