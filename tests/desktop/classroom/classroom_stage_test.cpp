// Stage windows over the board in a real offscreen classroom window: where the bar goes, the
// wait without a picture, the grips' gestures and the recall.
#include <gtest/gtest.h>

#include "desktop/classroom/classroom_fixture.hpp"
#include "desktop/classroom/material_window.hpp"
#include "desktop/classroom/stage_windows.hpp"

namespace classroom::testing {
namespace {

TEST(StageWindows, BarUnderAboveOrInsideOnA700PixelBoard) {
  const struct {
    float y, height, top;
  } cases[] = {
      {500, 120, 117},  // 500 + 120 + 44 fits: under, overlapping by 3
      {536, 120, 117},  // exactly fits
      {560, 120, -43},  // no room under: above
      {20, 650, 606},   // neither: inside its bottom
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(stage_bar_top(700, c.y, c.height), c.top) << c.y;
}

scene::Id add_window(ClassroomFixture& f, const std::string& user) {
  const scene::Id id = base::Uuid::new_v4();
  f.app.update(f.v().board, [&](scene::Board& b, scene::Board::Cx& cx) {
    b.model.doc.windows.push_back({base::json::Json{{"roomKey", "room-1"}, {"userId", user}}, id,
                                   scene::make_rect(300, 200, 400, 400)});
    b.objects_changed(cx);
  });
  f.d().draw();
  return id;
}

// The teacher in the class's call with one other participant, whose sound is absent.
void teacher_in_call(ClassroomFixture& f) {
  f.push(teacher());
  f.app.update(f.media, [](call_session::MediaSession& m, call_session::MediaSession::Cx&) {
    m.user_id = "u-own";
    m.room = "room-1";
  });
  f.join_call(
      {{"phase", 2}, {"remotePresent", true}, {"remoteUser", "u-other"}, {"remoteAudio", false}});
}

TEST(StageWindows, WaitingNameGripsAndRecall) {
  ClassroomFixture f;
  teacher_in_call(f);
  const scene::Id id = add_window(f, "u-other");
  std::string dump = f.d().dump();
  ASSERT_TRUE(dump_has_id(dump, "stage-video[0]")) << dump;
  EXPECT_EQ(f.text_of("stage-waiting"), "等待视频…");
  EXPECT_TRUE(dump_has_id(dump, "mic-off"));  // the other side's audio is absent
  EXPECT_TRUE(dump_has_text(dump, "对方"));
  EXPECT_FALSE(dump_has_id(dump, "stage-grip[1]"));  // grips only while hovered

  const auto shown = f.d().bounds(gui::ElementId(gui::SharedString("stage-video"), 0));
  ASSERT_TRUE(shown);
  f.d().mouse_move(
      {shown->origin.x + shown->size.width / 2, shown->origin.y + shown->size.height / 2});
  f.d().draw();
  dump = f.d().dump();
  ASSERT_TRUE(dump_has_id(dump, "stage-grip[1]")) << dump;
  EXPECT_TRUE(dump_has_id(dump, "action-close"));
  EXPECT_EQ(gesture_code(1, -1), 1u + 256u + 65536u * 255u);

  // The top-right grip starts a resize from that corner.
  const auto grip = f.d().bounds(gui::ElementId(gui::SharedString("stage-grip"), 1));
  ASSERT_TRUE(grip);
  f.d().mouse_down({grip->origin.x + 8, grip->origin.y + 8});
  const auto* drag = std::get_if<scene::gesture::WindowDrag>(&f.board().model.gesture);
  ASSERT_TRUE(drag);
  EXPECT_EQ(drag->window, id);
  EXPECT_TRUE(drag->grip.resize);
  EXPECT_EQ(drag->grip.horizontal, 1);
  EXPECT_EQ(drag->grip.vertical, -1);
  f.d().mouse_up({grip->origin.x + 8, grip->origin.y + 8});
  f.d().draw();

  // Without a shared board the recall takes the board's own record off.
  f.d().mouse_move(
      {shown->origin.x + shown->size.width / 2, shown->origin.y + shown->size.height / 2});
  f.d().draw();
  ASSERT_TRUE(f.d().click(gui::ElementId("action-close")));
  f.app.run_until_parked();
  f.d().draw();
  EXPECT_TRUE(f.board().model.doc.windows.empty());
  EXPECT_FALSE(dump_has_id(f.d().dump(), "stage-video[0]"));
}

// The board's own records and the shared document's name the picture differently; both are one
// stage window, and both take the feed off the camera column until the toggle asks for it.
TEST(StageWindows, EitherRecordFormShowsThePictureInsteadOfItsTile) {
  const struct {
    const char* name;
    bool shared;
  } cases[] = {{"the board's own record", false}, {"a shared record", true}};
  for (const auto& c : cases) {
    ClassroomFixture f;
    teacher_in_call(f);
    f.d().draw();
    std::string dump = f.d().dump();
    ASSERT_TRUE(dump_has_id(dump, "camera[1]")) << c.name << "\n" << dump;
    EXPECT_FALSE(dump_has_id(dump, "toggle-video-strip")) << c.name;
    if (c.shared) {
      const scene::Id source = base::Uuid::new_v4();
      f.app.update(f.v().board, [&](scene::Board& b, scene::Board::Cx& cx) {
        b.apply_shared_objects({{base::Uuid::new_v4(), scene::make_rect(300, 200, 400, 400), 0, 1,
                                 source, "通话画面"}},
                               true, {{source, {"room-1", "u-other"}}}, cx);
      });
      f.d().draw();
    } else {
      add_window(f, "u-other");
    }
    dump = f.d().dump();
    ASSERT_TRUE(dump_has_id(dump, "stage-video[0]")) << c.name << "\n" << dump;
    EXPECT_EQ(f.text_of("stage-waiting"), "等待视频…") << c.name;
    EXPECT_FALSE(dump_has_id(dump, "camera[1]")) << c.name << ": the placed feed leaves the column";
    EXPECT_EQ(f.text_of("toggle-video-strip"), "展开视频区 ▾") << c.name;
    ASSERT_TRUE(f.d().click(gui::ElementId("toggle-video-strip"))) << c.name;
    f.d().draw();
    dump = f.d().dump();
    EXPECT_TRUE(dump_has_id(dump, "camera[1]"))
        << c.name << ": asked for, the placed feed is listed\n"
        << dump;
    EXPECT_EQ(f.text_of("toggle-video-strip"), "收起已放入的画面 ▴") << c.name;
  }
}

TEST(StageWindows, ASharedPictureIsRecalledThroughTheSharedBoard) {
  ClassroomFixture f;
  f.push(teacher());
  std::vector<scene::Id> recalled;
  f.with([&](ClassroomView& v, ClassroomView::Cx& cx) {
    SharedBoardLink link;
    link.recall_video = [&](const scene::Id& w, gui::App&) { recalled.push_back(w); };
    v.cloud = std::move(link);
    cx.notify();
  });
  const scene::Id id = add_window(f, "u-other");
  f.with([&](ClassroomView& v, ClassroomView::Cx& cx) { v.recall_video(id, cx); });
  EXPECT_EQ(recalled, std::vector<scene::Id>{id});
}

}  // namespace
}  // namespace classroom::testing
