/*
 * Drives SceneModel as a user would and checks what each tool's gesture leaves behind. A press
 * picks the gesture from the tool, the target and the current selection; moves update it, and
 * finish_gesture commits it to the document or drops it. The tests look at the running state
 * through the gesture variant and at the result through the objects, the undo list and the
 * revision. Pointer coordinates are in screen pixels, which equal board units until zoom or pan is
 * changed.
 */
#include <gtest/gtest.h>

#include "core/scene/model.hpp"
#include "fixtures.hpp"

namespace scene {
namespace {

using testing::id_of;

// Tests that change zoom set it afterwards; the viewport size matters to the window tests, where
// it bounds the dragging.
SceneModel board(float w = 1600, float h = 900) {
  SceneModel m;
  m.viewport = {w, h};
  return m;
}

// Returns the first ink in drawing order, or null if there is none. The pointer leads into the
// object list, so it is good only until the list changes.
const SceneObject* only_ink(const SceneModel& m) {
  for (const auto& o : m.doc.objects) {
    if (o.as<InkContent>()) return &o;
  }
  return nullptr;
}

TEST(PenGesture, TapMakesOnePointStroke) {
  SceneModel m = board();
  m.set_tool(Tool::Pen);
  m.pointer_down(100, 100);
  m.finish_gesture();
  const SceneObject* ink = only_ink(m);
  ASSERT_TRUE(ink);
  EXPECT_EQ(ink->title, "笔迹");
  // A single point still needs a box: it is padded by 3.5 on each side, giving 7 x 7 around (100,
  // 100).
  EXPECT_EQ(ink->frame, make_rect(100 - 3.5f, 100 - 3.5f, 7, 7));
  EXPECT_EQ(ink->as<InkContent>()->points->size(), 1u);
  EXPECT_EQ(m.doc.undo_list.size(), 1u);

  SceneModel r = board();
  r.select_rectangle_tool();
  r.pointer_down(100, 100);
  r.finish_gesture();
  // A rectangle needs a drag; a tap leaves neither an object nor a degenerate outline.
  EXPECT_TRUE(r.doc.objects.empty());
}

TEST(PenGesture, PointsAndRectangleOutline) {
  SceneModel m = board();
  m.set_tool(Tool::Pen);
  m.pointer_down(0, 0);
  for (Vec2 p : {Vec2{10, 0}, Vec2{10, 0}, Vec2{20, 0}, Vec2{10, 0}, Vec2{NAN, 3}}) {
    m.pointer_move(p.x, p.y);
  }
  // The press and three of the five moves count. The repeated (10, 0) is dropped and so is the
  // NaN, but the later return to (10, 0) stays, since only a repeat of the latest point is
  // skipped.
  EXPECT_EQ(std::get<gesture::Ink>(m.gesture).points.size(), 4u);

  SceneModel r = board();
  r.select_rectangle_tool();
  r.pointer_down(10, 10);
  r.pointer_move(50, 40);
  r.pointer_move(60, 30);
  const auto& pts = std::get<gesture::Ink>(r.gesture).points;
  // Each move replaces the outline instead of extending it: four corners plus the first one again
  // to close it, with the corner opposite the press at the latest pointer position.
  ASSERT_EQ(pts.size(), 5u);
  EXPECT_EQ(pts.front(), pts.back());
  EXPECT_EQ(pts[2], (Vec2{60, 30}));
}

TEST(PenGesture, WidthsDoNotFollowZoomButTheEraserDoes) {
  SceneModel m = board();
  m.zoom = 2;
  m.pen_width = 16;
  m.eraser_width = 20;
  m.set_tool(Tool::Pen);
  m.pointer_down(10, 10);
  EXPECT_EQ(std::get<gesture::Ink>(m.gesture).width, 16);
  m.set_tool(Tool::Eraser);
  m.pointer_down(10, 10);
  // The eraser's width is a size on the screen: 20 pixels at zoom 2 are 10 board units. The pen's
  // 16 is taken as board units and stays.
  EXPECT_EQ(std::get<gesture::Erase>(m.gesture).pass.width, 10);
}

// Where a pen press lands decides the stroke's attachment.
TEST(PenGesture, Targets) {
  SceneModel m = board();
  testing::put(m.doc, {testing::picture(1, make_rect(0, 0, 400, 300)),
                       testing::pdf(2, make_rect(500, 0, 300, 200), {{600, 800}, {600, 400}})});
  ASSERT_TRUE(m.doc.scroll_pdf(id_of(2), {0, 0}, std::nullopt));
  m.doc.pdf_views.at(id_of(2)).zoom = 4;  // scale 1: both pages 600 wide, gap visible
  // With the strip's origin at (150, 700) and scale 1, screen y 50 is strip y 750, still on page
  // 0, which is 800 high. y 108 gives 808, in the gap, and y 150 gives 850, on page 1.
  m.doc.pdf_views.at(id_of(2)).set_origin(150, 700, m.doc.objects[1].frame);
  struct Case {
    const char* name;
    Vec2 at;
    bool starts;
    std::optional<Id> parent;
    std::optional<std::uint64_t> page;
  };
  const Case cases[] = {
      {"on the picture", {100, 100}, true, id_of(1), std::nullopt},
      {"on empty board", {1000, 800}, true, std::nullopt, std::nullopt},
      {"on pdf page 0", {650, 50}, true, id_of(2), 0},
      {"in the gap between pages", {650, 108}, false, std::nullopt, std::nullopt},
      {"on pdf page 1", {650, 150}, true, id_of(2), 1},
  };
  for (const Case& c : cases) {
    m.set_tool(Tool::Pen);
    m.pointer_down(c.at.x, c.at.y);
    const auto* ink = std::get_if<gesture::Ink>(&m.gesture);
    EXPECT_EQ(ink != nullptr, c.starts) << c.name;
    if (ink) {
      EXPECT_EQ(ink->attachment ? std::optional<Id>(ink->attachment->parent) : std::nullopt,
                c.parent)
          << c.name;
      if (ink->attachment) {
        EXPECT_EQ(ink->attachment->page, c.page) << c.name;
      }
    }
    // Drops the stroke without committing it. Otherwise the next press would add it to the
    // document, and later cases would start with extra objects.
    m.gesture = gesture::Idle{};
  }
}

TEST(PenGesture, StrokeOnPdfPageUsesPageUnits) {
  SceneModel m = board();
  testing::put(m.doc, {testing::pdf(2, make_rect(0, 0, 300, 400), {{600, 800}})});
  m.set_tool(Tool::Pen);
  m.pointer_down(150, 200);
  // The page is drawn at half size, so the press at (150, 200) is stored as (300, 400) in page
  // units; the frame computed below has to lead back to x 150.
  EXPECT_EQ(std::get<gesture::Ink>(m.gesture).points[0], (Vec2{300, 400}));
  m.finish_gesture();
  const SceneObject* ink = only_ink(m);
  ASSERT_TRUE(ink);
  auto frame = m.doc.frame(*ink);
  ASSERT_TRUE(frame);
  EXPECT_NEAR(frame->position.x + frame->size.x / 2, 150, 1e-3);
}

TEST(PenGesture, PressWhileDrawingCommitsTheStroke) {
  SceneModel m = board();
  m.set_tool(Tool::Pen);
  m.pointer_down(0, 0);
  m.pointer_move(50, 50);
  // A press during a stroke commits that stroke first and then starts a new one, so nothing drawn
  // is lost when a release never arrives.
  m.pointer_down(200, 200);
  EXPECT_EQ(m.doc.objects.size(), 1u);
  // A view change commits too.
  m.pointer_move(210, 200);
  m.pan_by(0, -10);
  EXPECT_EQ(m.doc.objects.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<gesture::Idle>(m.gesture));
}

TEST(SelectGesture, GripResizeFromTheLeftEdge) {
  SceneModel m = board();
  testing::put(m.doc, {testing::text(1, make_rect(100, 100, 100, 40))});
  // Picked beforehand, so the press just outside the text can take its edge grip instead of
  // landing on empty board.
  m.picked = id_of(1);
  m.pointer_down(95, 120);  // within 7 px of the left edge
  const auto* one = std::get_if<gesture::MoveOne>(&m.gesture);
  ASSERT_TRUE(one);
  EXPECT_TRUE(one->grip.active);
  EXPECT_EQ(one->grip.horizontal, -1);
  EXPECT_EQ(one->grip.vertical, 0);
  m.pointer_move(300, 120);  // far past the right edge
  const Rect f = m.doc.objects[0].frame;
  // The width stops at 12 instead of turning negative, and the right edge stays at 200, so the
  // left edge ends at 188 although the pointer went on to 300.
  EXPECT_EQ(f.size.x, 12);
  EXPECT_EQ(f.right(), 200);
  m.finish_gesture();
  EXPECT_TRUE(std::holds_alternative<edit::SetFrame>(m.doc.undo_list.back()));
}

TEST(SelectGesture, CornerResizeKeepsTheAspect) {
  SceneModel m = board();
  testing::put(m.doc, {testing::picture(1, make_rect(0, 0, 200, 100))});
  m.begin_object_drag(id_of(1), 200, 100, {true, 1, 1});
  m.pointer_move(300, 110);
  // The pointer asks for 300 / 200 = 1.5 in width but only 110 / 100 = 1.1 in height; the result
  // takes 1.5 for both sides.
  EXPECT_EQ(m.doc.objects[0].frame, make_rect(0, 0, 300, 150));
}

TEST(SelectGesture, MoveAndNoOpRelease) {
  SceneModel m = board();
  testing::put(m.doc, {testing::picture(1, make_rect(0, 0, 200, 100))});
  m.set_tool(Tool::Select);
  m.pointer_down(50, 50);
  EXPECT_EQ(m.picked, id_of(1));
  m.pointer_move(70, 60);
  EXPECT_EQ(m.doc.objects[0].frame.position, (Vec2{20, 10}));
  m.pointer_move(50, 50);
  m.finish_gesture();
  // Both moves counted as revisions, since the frame changed on screen each time, but the release
  // compares start and end and records no undo step when they match.
  EXPECT_TRUE(m.doc.undo_list.empty());
  EXPECT_EQ(m.doc.revision, 2u);
  m.pointer_down(900, 800);  // empty board
  EXPECT_TRUE(std::holds_alternative<gesture::Idle>(m.gesture));
  EXPECT_FALSE(m.picked);
}

TEST(BoxSelectGesture, SelectAndToleranceAtZoom) {
  SceneModel m = board();
  testing::put(m.doc, {testing::text(1, make_rect(100, 100, 100, 100)),
                       testing::picture(2, make_rect(400, 100, 100, 100))});
  m.set_tool(Tool::BoxSelect);
  m.pointer_down(50, 50);
  m.pointer_move(600, 250);
  m.finish_gesture();
  EXPECT_EQ(m.selection, std::vector<Id>{id_of(1)});  // pictures are never taken
  struct Case {
    float zoom;
    float outside_px;
    bool drags;
  };
  // The tolerance is in pixels, not board units. At zoom 2 the text's right edge lies at 400 px; 5
  // px beyond it still grabs the selection, though that is 2.5 board units, and 7 px misses at
  // either zoom.
  const Case cases[] = {{1, 5, true}, {1, 7, false}, {2, 5, true}, {2, 7, false}};
  for (const Case& c : cases) {
    // Works on a copy, because a press that misses clears the selection the other cases still
    // need.
    SceneModel z = m;
    z.zoom = c.zoom;
    z.pointer_down(200 * c.zoom + c.outside_px, 150 * c.zoom);
    EXPECT_EQ(std::holds_alternative<gesture::MoveSet>(z.gesture), c.drags)
        << c.zoom << " " << c.outside_px;
    EXPECT_EQ(z.selection.empty(), !c.drags);
  }
  // Dragging the selection back to the start records nothing, but each move counts.
  const auto rev = m.doc.revision;
  m.pointer_down(150, 150);
  m.pointer_move(160, 150);
  m.pointer_move(150, 150);
  m.finish_gesture();
  EXPECT_EQ(m.doc.revision, rev + 2);
  EXPECT_TRUE(m.doc.undo_list.empty());
  m.pointer_down(150, 150);
  m.pointer_move(180, 170);
  m.finish_gesture();
  ASSERT_FALSE(m.doc.undo_list.empty());
  EXPECT_TRUE(std::holds_alternative<edit::Move>(m.doc.undo_list.back()));
  m.doc.undo();
  EXPECT_EQ(m.doc.get(id_of(1))->frame.position, (Vec2{100, 100}));
}

TEST(Tools, SelectionSurvivesOnlyTheSameTool) {
  SceneModel m = board();
  m.tool = Tool::BoxSelect;
  m.selection = {id_of(1)};
  m.set_tool(Tool::BoxSelect);
  EXPECT_EQ(m.selection.size(), 1u);
  m.set_tool(Tool::Pen);
  EXPECT_TRUE(m.selection.empty());
  m.selection = {id_of(1)};
  m.select_rectangle_tool();
  // The tool is already Pen at this point, and turning on the rectangle mode does not count as
  // leaving it, so the selection stays; choosing Pen again ends the mode.
  EXPECT_EQ(m.selection.size(), 1u);
  EXPECT_TRUE(m.rectangle);
  m.set_tool(Tool::Pen);
  EXPECT_FALSE(m.rectangle);
}

TEST(PanGesture, DragsAndRefusesWhileFollowing) {
  SceneModel m = board();
  m.set_tool(Tool::Pan);
  m.pointer_down(100, 100);
  m.pointer_move(130, 80);
  EXPECT_EQ(m.pan, (Vec2{30, -20}));
  m.finish_gesture();
  // While the view follows a given viewport, a press must not start a pan that would pull against
  // it.
  m.follow_viewport({0, 0, 1600, 900});
  m.pointer_down(100, 100);
  EXPECT_TRUE(std::holds_alternative<gesture::Idle>(m.gesture));
}

TEST(WindowGesture, ResizeKeepsMinimumAndAspect) {
  SceneModel m = board(1600, 900);
  m.doc.windows.push_back({{}, id_of(1), m.new_window_frame(std::nullopt)});
  const Rect before = m.window_rect(m.doc.windows[0].frame);
  m.begin_window_drag(id_of(1), before.right(), before.bottom(), {true, 1, 1});
  m.pointer_move(-5000, -5000);
  Rect r = m.window_rect(m.doc.windows[0].frame);
  // Dragged far past the opposite corner, the window stops at 160 wide, and its aspect makes the
  // height about 90. Window changes never enter the undo list here.
  EXPECT_NEAR(r.size.x, 160, 1e-2);
  EXPECT_NEAR(r.size.x / r.size.y, 1.7777778f, 1e-3);
  m.finish_gesture();
  EXPECT_TRUE(m.doc.undo_list.empty());
  // A plain move stays inside the view.
  m.begin_window_drag(id_of(1), 0, 0, {false, 0, 0});
  m.pointer_move(5000, 5000);
  r = m.window_rect(m.doc.windows[0].frame);
  EXPECT_NEAR(r.right(), 1600, 1e-2);
  EXPECT_NEAR(r.bottom(), 900, 1e-2);
}

TEST(EraserGesture, CommitCutsAndUndoRestores) {
  SceneModel m = board();
  // The line runs along y 0 from x 0 to 200, and the single point lies at (100, 30), out of reach
  // of the first eraser position but hit by the second.
  testing::put(m.doc, {testing::ink(1, make_rect(-4, -4, 208, 8), {{4, 4}, {104, 4}, {204, 4}}, 4),
                       testing::ink(2, make_rect(96, 26, 8, 8), {{4, 4}}, 4)});
  m.eraser_width = 10;
  m.set_tool(Tool::Eraser);
  m.pointer_down(100, 0);
  const Erasable all = [](const Id&) { return true; };
  // Reports a change although the press was at the same place: pointer_down only starts the pass,
  // and erase_to does the erasing.
  EXPECT_TRUE(m.erase_to(100, 0, all));
  EXPECT_TRUE(m.gesture.erases_object(id_of(1)));
  EXPECT_TRUE(m.erase_to(100, 30, all));  // on to the single-point stroke
  EXPECT_EQ(m.doc.objects.size(), 2u);    // nothing changes before the release
  m.finish_gesture();
  // The count is 2 before and after: the line is replaced by two pieces and the single point is
  // gone. Only the new ids show that the commit took place.
  ASSERT_EQ(m.doc.objects.size(), 2u);
  const auto& left = m.doc.objects[0];
  const auto& right = m.doc.objects[1];
  EXPECT_NE(left.id, id_of(1));
  EXPECT_NE(right.id, id_of(1));
  const auto left_pts = *left.as<InkContent>()->points;
  const auto right_pts = *right.as<InkContent>()->points;
  // The pen's width 4 adds 2 to the eraser's 10, so the cut reaches 12 to each side of x 100 and
  // leaves ends at 88 and 112.
  EXPECT_NEAR(left.frame.position.x + left_pts.back().x, 88, 1e-3);
  EXPECT_NEAR(right.frame.position.x + right_pts.front().x, 112, 1e-3);
  EXPECT_EQ(m.doc.piece_sources.size(), 2u);
  EXPECT_EQ(m.doc.piece_sources.at(left.id).source, id_of(1));
  ASSERT_TRUE(std::holds_alternative<edit::Erase>(m.doc.undo_list.back()));
  m.doc.undo();
  // Undo brings back the two strokes under their own ids, not just pieces of the same shape.
  EXPECT_EQ(testing::order(m.doc), (std::vector<Id>{id_of(1), id_of(2)}));
  m.doc.redo();
  EXPECT_EQ(m.doc.objects.size(), 2u);
}

TEST(EraserGesture, RefreshStrokeParent) {
  SceneModel m = board();
  testing::put(m.doc, {testing::picture(1, make_rect(0, 0, 400, 300))});
  m.set_tool(Tool::Pen);
  m.pointer_down(10, 10);
  // Nothing about the parent has changed since the press, so the stroke goes on and the call
  // reports false.
  EXPECT_FALSE(m.refresh_stroke_parent());
  // Written straight into the list, as a change from shared state would be, without passing
  // through the model's gesture handling.
  m.doc.objects.at_mut(0).frame.position.x = 5;  // the parent moved under the stroke
  EXPECT_TRUE(m.refresh_stroke_parent());
  EXPECT_EQ(m.doc.objects.size(), 2u);  // committed as it stood
  m.pointer_down(20, 20);
  m.doc.objects.erase(0);  // the parent went away
  EXPECT_TRUE(m.refresh_stroke_parent());
  EXPECT_TRUE(std::holds_alternative<gesture::Idle>(m.gesture));
}

}  // namespace
}  // namespace scene
