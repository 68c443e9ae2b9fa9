// The shared board viewport over a real board model: the teacher publishes, students follow.
#include "desktop/workspace/room/live/board_viewport.hpp"

#include <gtest/gtest.h>

namespace wl = workspace::room::live;
using base::json::Json;
using scene::Viewport;

namespace {

// Nests the view where shared_viewport looks for it, under "viewport" and then "view".
Json scene_with(Json view) {
  return Json{{"viewport", {{"view", view}}}};
}
Json view_json(float x, float y, float w, float h) {
  return Json{{"x", x}, {"y", y}, {"width", w}, {"height", h}};
}

// A model with just its on-screen size set; a zero width stands for a board that has no layout
// yet.
scene::SceneModel board(float w, float h) {
  scene::SceneModel m;
  m.viewport = {w, h};
  return m;
}

TEST(BoardViewport, SharedViewportLimits) {
  struct Case {
    const char* what;
    Json scene;
    bool counts;
  };
  // Each refused row breaks one condition and leaves the rest valid. The pair -1000 and -1000.5
  // shows that the lower limit for y belongs to the accepted range.
  const std::vector<Case> cases = {
      {"inside", scene_with(view_json(10, 20, 800, 600)), true},
      {"y -1000 is the edge", scene_with(view_json(0, -1000, 800, 600)), true},
      {"y -1000.5", scene_with(view_json(0, -1000.5f, 800, 600)), false},
      {"width 0.5", scene_with(view_json(0, 0, 0.5f, 600)), false},
      {"height beyond 100000", scene_with(view_json(0, 0, 800, 100001)), false},
      {"x beyond a million", scene_with(view_json(1'000'001, 0, 800, 600)), false},
      {"a text number", scene_with(Json{{"x", "1"}, {"y", 0}, {"width", 8}, {"height", 6}}), false},
      {"a field missing", scene_with(Json{{"x", 1}, {"y", 0}, {"width", 8}}), false},
      {"no view", Json{{"viewport", Json::object()}}, false},
      {"no scene", Json(), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(wl::shared_viewport(c.scene).has_value(), c.counts) << c.what;
}

TEST(BoardViewport, TheTeacherAdoptsOnceAndPublishesOnlyOnChange) {
  wl::BoardViewportSync sync;
  auto m = board(800, 600);
  const Json scene = scene_with(view_json(100, 200, 400, 300));
  // The two flags say whether the class has ended and whether this side is the teacher.
  auto step = sync.tick(m, false, true, scene);
  EXPECT_TRUE(step.repaint) << "joining a running class shows its viewport";
  ASSERT_TRUE(step.publish);
  EXPECT_EQ(*step.publish, (Viewport{100, 200, 400, 300})) << "zoom 2 centres it exactly";
  EXPECT_FALSE(sync.tick(m, false, true, scene).publish) << "unchanged";
  // At zoom 2 a pan of -50 screen units uncovers 25 board units to the right, so the published x
  // goes from 100 to 125. The scene still holds 100, and adopting it a second time would undo the
  // teacher's own pan.
  m.pan_by(-50, 0);
  step = sync.tick(m, false, true, scene);
  EXPECT_FALSE(step.repaint) << "adopted only once";
  ASSERT_TRUE(step.publish);
  EXPECT_FLOAT_EQ(step.publish->x, 100 + 25);
}

TEST(BoardViewport, NothingBeforeLayoutOrAfterTheEnd) {
  wl::BoardViewportSync teacher;
  auto unlaid = board(0, 600);
  EXPECT_FALSE(teacher.tick(unlaid, false, true, Json()).publish);
  auto m = board(800, 600);
  // The board has a size and the scene a valid view, so the ended flag is what holds back both
  // publishing and repainting.
  const auto step = teacher.tick(m, true, true, scene_with(view_json(1, 2, 30, 40)));
  EXPECT_FALSE(step.publish);
  EXPECT_FALSE(step.repaint);
  wl::BoardViewportSync student;
  EXPECT_FALSE(student.tick(m, true, false, scene_with(view_json(1, 2, 30, 40))).repaint);
  EXPECT_FALSE(m.followed);
}

TEST(BoardViewport, AStudentFollowsWhenIdle) {
  wl::BoardViewportSync sync;
  auto m = board(800, 600);
  // An empty scene still gives a student something to follow: the origin at the board's own size,
  // 800 by 600.
  auto step = sync.tick(m, false, false, Json());
  EXPECT_TRUE(step.repaint);
  EXPECT_EQ(m.followed, (Viewport{0, 0, 800, 600})) << "no shared viewport: the origin at zoom 1";
  EXPECT_FLOAT_EQ(m.zoom, 1);
  EXPECT_FALSE(sync.tick(m, false, false, Json()).repaint) << "already shown";
  EXPECT_FALSE(step.publish);

  const Json panned = scene_with(view_json(400, 0, 800, 600));
  m.tool = scene::Tool::Pen;
  m.pointer_down(10, 10);  // a stroke in progress
  // Confirms that the pen press really started a gesture; otherwise the refusal below would prove
  // nothing about drawing.
  ASSERT_FALSE(std::holds_alternative<scene::gesture::Idle>(m.gesture));
  EXPECT_FALSE(sync.tick(m, false, false, panned).repaint) << "drawing: not yet";
  EXPECT_EQ(m.followed, (Viewport{0, 0, 800, 600}));
  m.finish_gesture();
  // The same scene is passed again after the gesture, so a view that arrived during a stroke is
  // taken up on a later tick.
  EXPECT_TRUE(sync.tick(m, false, false, panned).repaint);
  EXPECT_EQ(m.followed, (Viewport{400, 0, 800, 600}));
  // At zoom 1 the pan is the followed x with its sign turned, 400 to -400.
  EXPECT_FLOAT_EQ(m.pan.x, -400);
}

}  // namespace
