/*
 * Checks the scene model's window placement and its hit testing on small scenes with known
 * numbers. Window tests set a viewport, ask the model for a frame, and often pass that frame
 * through window_rect to get the 16:9 rectangle inside it. Placement depends on the viewport and
 * on the windows already in the document, so tests that add windows do so step by step and the
 * order of the additions matters. The selection tests build documents whose item order decides
 * what covers what.
 */
#include <gtest/gtest.h>

#include "core/scene/model.hpp"
#include "fixtures.hpp"

namespace scene {
namespace {

using testing::attached;
using testing::id_of;

// Compares each component on its own, for results that went through division or scaling. Tests
// whose values come out exact use EXPECT_EQ on the whole rectangle.
void expect_rect_near(const Rect& a, const Rect& b, float tolerance = 1e-3f) {
  EXPECT_NEAR(a.position.x, b.position.x, tolerance);
  EXPECT_NEAR(a.position.y, b.position.y, tolerance);
  EXPECT_NEAR(a.size.x, b.size.x, tolerance);
  EXPECT_NEAR(a.size.y, b.size.y, tolerance);
}

SceneModel model_of(float w, float h) {
  SceneModel m;
  m.viewport = {w, h};
  return m;
}

TEST(SceneWindows, NewWindowFrame) {
  SceneModel m = model_of(1600, 900);
  expect_rect_near(m.new_window_frame(std::nullopt), make_rect(125, 125, 750, 750));
  // Near the bottom-right corner the window ends exactly at the view's edges.
  const Rect screen = m.window_rect(m.new_window_frame(Vec2{1590, 890}));
  EXPECT_NEAR(screen.right(), 1600, 1e-2);
  EXPECT_NEAR(screen.bottom(), 900, 1e-2);
}

TEST(SceneWindows, WindowRectIsSixteenByNine) {
  SceneModel m = model_of(1000, 1000);
  // 16 x 9 pixels is already 16:9.
  expect_rect_near(m.window_rect(make_rect(100, 100, 16, 9)), make_rect(100, 100, 16, 9));
  // 400 x 100 pixels: 177.78 wide, centred.
  expect_rect_near(m.window_rect(make_rect(0, 0, 400, 100)),
                   make_rect((400 - 177.77778f) / 2, 0, 177.77778f, 100));
}

// Only the position changes, not the size. A right edge at 900 + 200 = 1100 is pulled back to x
// 800, and y -20 becomes 0. A window wider than the view cannot fit, so it starts at x 0 and runs
// past the right side.
TEST(SceneWindows, ClampToView) {
  SceneModel m = model_of(1000, 600);
  EXPECT_EQ(m.clamp_to_view(make_rect(900, -20, 200, 100)), make_rect(800, 0, 200, 100));
  EXPECT_EQ(m.clamp_to_view(make_rect(50, 50, 2000, 100)), make_rect(0, 50, 2000, 100));
}

// Slots start at the top right and run down, then continue in a column to the left, with gaps of
// 12. Slot 0 is at 1000 - 12 - 200 = 788. Rows are 124.5 apart, so four fit in 600, and slot 4
// opens the second column at 788 - 212 = 576.
TEST(SceneWindows, CascadeSlots) {
  SceneModel m = model_of(1000, 600);
  const Rect slot0 = m.window_rect(m.cascade_frame(0));
  EXPECT_NEAR(slot0.position.x, 788, 1e-2);
  EXPECT_NEAR(slot0.position.y, 12, 1e-2);
  EXPECT_NEAR(slot0.size.x, 200, 1e-2);
  EXPECT_NEAR(slot0.size.y, 112.5, 1e-2);
  const Rect slot4 = m.window_rect(m.cascade_frame(4));
  EXPECT_NEAR(slot4.position.x, 576, 1e-2);
  EXPECT_NEAR(slot4.position.y, 12, 1e-2);
  EXPECT_NEAR(m.window_rect(m.cascade_frame(0)).size.x, 200, 1e-2);
  // The width has a floor of 160, and a view narrower than that, such as 120, sets the width
  // itself.
  EXPECT_NEAR(model_of(500, 600).window_rect(model_of(500, 600).cascade_frame(0)).size.x, 160,
              1e-2);
  EXPECT_NEAR(model_of(120, 600).window_rect(model_of(120, 600).cascade_frame(0)).size.x, 120,
              1e-2);
  // A view too short for one row still has one.
  EXPECT_NEAR(model_of(1000, 50).cascade_frame(3).position.x, 152, 1e-3);
}

TEST(SceneWindows, FreeWindowFrame) {
  SceneModel m = model_of(1000, 600);
  EXPECT_EQ(m.free_window_frame(), m.cascade_frame(0));
  // A window that only touches slot 0 leaves it free.
  const Rect slot0 = m.cascade_frame(0);
  m.doc.windows.push_back(
      {{}, id_of(1), make_rect(slot0.position.x - 100, slot0.position.y, 100, 50)});
  EXPECT_EQ(m.free_window_frame(), slot0);
  m.doc.windows.push_back({{}, id_of(2), slot0});
  EXPECT_EQ(m.free_window_frame(), m.cascade_frame(1));
  // Every slot busy: slot 0.
  m.doc.windows.push_back({{}, id_of(3), make_rect(0, 0, 1000, 1000)});
  // The fallback is slot 0 although a window already sits there, so a caller gets a frame in any
  // case.
  EXPECT_EQ(m.free_window_frame(), slot0);
}

// A tool column's reach moves the whole column of slots left, and the free slot is looked for
// among the moved ones.
TEST(SceneWindows, SlotsKeepClearOfAToolColumn) {
  // The reach is subtracted from x alone: 788 - 80 = 708, and slot 4 goes from 576 to 496. Rows
  // keep their heights, so slot 1 stays at 12 + 112.5 + 12 = 136.5.
  SceneModel m = model_of(1000, 600);
  const struct {
    std::uint64_t slot;
    float clear, x, y;
  } cases[] = {{0, 0, 788, 12}, {0, 80, 708, 12}, {1, 80, 708, 136.5f}, {4, 80, 496, 12}};
  for (const auto& c : cases) {
    const Rect r = m.window_rect(m.cascade_frame(c.slot, c.clear));
    EXPECT_NEAR(r.position.x, c.x, 1e-2) << c.slot << " " << c.clear;
    EXPECT_NEAR(r.position.y, c.y, 1e-2) << c.slot << " " << c.clear;
    EXPECT_NEAR(r.size.x, 200, 1e-2);
  }
  // A tool column wider than the view leaves the slot at its left edge.
  EXPECT_NEAR(m.window_rect(m.cascade_frame(0, 2000)).position.x, 0, 1e-2);
  // The same reach has to go to both calls, since a slot computed without it lies 80 further
  // right.
  EXPECT_EQ(m.free_window_frame(80), m.cascade_frame(0, 80));
  m.doc.windows.push_back({{}, id_of(1), m.cascade_frame(0, 80)});
  EXPECT_EQ(m.free_window_frame(80), m.cascade_frame(1, 80));
  m.doc.windows.push_back({{}, id_of(2), make_rect(0, 0, 1000, 1000)});
  EXPECT_EQ(m.free_window_frame(80), m.cascade_frame(0, 80));
}

TEST(SceneWindows, BeginWindowDrag) {
  SceneModel m = model_of(1000, 600);
  m.doc.windows.push_back({{}, id_of(1), make_rect(10, 20, 300, 300)});
  // No window has id 9, so the gesture must stay idle instead of starting a drag with nothing to
  // move.
  m.begin_window_drag(id_of(9), 5, 5, {true, 1, 1});
  EXPECT_TRUE(std::holds_alternative<gesture::Idle>(m.gesture));
  m.begin_window_drag(id_of(1), 5, 6, {true, -1, 0});
  const auto* drag = std::get_if<gesture::WindowDrag>(&m.gesture);
  ASSERT_TRUE(drag);
  // The drag keeps the frame and pointer position from its beginning.
  EXPECT_EQ(drag->start_frame, make_rect(10, 20, 300, 300));
  EXPECT_EQ(drag->start, (Vec2{5, 6}));
  EXPECT_EQ(drag->grip.horizontal, -1);
}

// Ids without an item are skipped. If none remain there are no bounds, rather than an empty
// rectangle; otherwise the result is the union, here from 0, 0 to 60, 70.
TEST(SceneSelection, Bounds) {
  SceneModel m;
  testing::put(m.doc, {testing::text(1, make_rect(0, 0, 10, 10)),
                       testing::text(2, make_rect(50, 60, 10, 10))});
  m.selection = {id_of(9)};
  EXPECT_FALSE(m.selection_bounds());
  m.selection = {id_of(2), id_of(9), id_of(1)};
  EXPECT_EQ(m.selection_bounds(), make_rect(0, 0, 60, 70));
}

// Ink is hit by its stroke widened by half its width: the line at y 100 reaches up to 95, so a
// rectangle ending at 96 takes it and one ending at 94 does not. A picture hides what comes
// earlier in the document. Ink 4 is hidden from x 500 on, yet its part from 450 to 500 can still
// be taken.
TEST(SceneSelection, IdsInRect) {
  SceneDocument doc;
  // A horizontal stroke of width 10 at y 100, from x 0 to 200, drawn at scale 1.
  testing::put(doc, {testing::ink(1, make_rect(0, 90, 200, 20), {{0, 10}, {200, 10}}, 10),
                     testing::text(2, make_rect(300, 0, 100, 50)),
                     testing::ink(4, make_rect(450, 50, 100, 20), {{0, 10}, {100, 10}}, 2),
                     testing::picture(3, make_rect(500, 0, 200, 200)),
                     attached(testing::text(5, make_rect(0, 0, 50, 50)), id_of(3), {200, 200})});
  struct Case {
    const char* name;
    Rect rect;
    std::vector<Id> taken;
  };
  const std::vector<Case> cases = {
      {"reaches within half the width", make_rect(50, 60, 20, 36), {id_of(1)}},
      {"short of the reach", make_rect(50, 60, 20, 34), {}},
      {"text by strict overlap", make_rect(390, 40, 20, 20), {id_of(2)}},
      {"edge touch takes nothing", make_rect(400, 0, 20, 20), {}},
      {"picture itself never taken", make_rect(650, 150, 10, 10), {}},
      {"ink under a picture", make_rect(540, 55, 20, 10), {}},
      {"ink partly out from under it", make_rect(440, 55, 100, 10), {id_of(4)}},
      {"attached text above its parent", make_rect(505, 5, 10, 10), {id_of(5)}},
  };
  for (const Case& c : cases) EXPECT_EQ(doc.ids_in_rect(c.rect), c.taken) << c.name;
  const auto occluders = doc.occluders();
  ASSERT_EQ(occluders.size(), 1u);
  // This is a position in the document, not an id: the picture was put fourth, after ink 4. Text
  // and ink are not occluders.
  EXPECT_EQ(occluders[0].index, 3u);
}

}  // namespace
}  // namespace scene
