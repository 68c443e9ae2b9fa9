/*
 * Checks how the scene model maps the board to the screen: zoom, pan, page scrolling, and showing
 * or following a given viewport. A board point lands on the screen at its position times zoom plus
 * pan, and the pan and zoom limits are applied on top of that. Following stores a viewport and
 * locks manual movement until it is cleared. Many tests set viewport, pan or zoom directly before
 * the call under test, because the results depend on them. The last test covers the parsing of
 * font names.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/scene/model.hpp"
#include "core/scene/text_font.hpp"

namespace scene {
namespace {

TEST(SceneModelDefaults, NewModel) {
  SceneModel m;
  EXPECT_TRUE(std::holds_alternative<gesture::Idle>(m.gesture));
  EXPECT_EQ(m.pen_color, 0xDF8A72u);
  EXPECT_EQ(m.pen_width, 3.0f);
  EXPECT_EQ(m.eraser_width, 4.0f);
  EXPECT_EQ(m.zoom, 1.0f);
  EXPECT_EQ(m.tool, Tool::Select);
  EXPECT_FALSE(m.rectangle || m.picked || m.followed);
  EXPECT_EQ(m.doc.revision, 0u);
  // Without a viewport size the visible area falls back to one page height at 16:9, 1000 * 16 / 9
  // = 1777.7778 wide.
  EXPECT_EQ(m.visible_area(), make_rect(0, 0, 1777.7778f, 1000));
}

TEST(SceneView, ZoomAtKeepsThePointAndClamps) {
  struct Case {
    float factor;
    float zoom;
  };
  // Zoom stays between 0.2 and 3. A factor that is zero, negative or not a number leaves it at 1.
  const Case cases[] = {{10, 3.0f}, {0.01f, 0.2f}, {1.15f, 1.15f}, {0, 1}, {NAN, 1}, {-1, 1}};
  for (const Case& c : cases) {
    SceneModel m;
    m.viewport = {1200, 800};
    m.pan = {30, -200};
    const Vec2 screen{400, 0};  // the pan limits do not bite here
    // Here the board point is ((400 - 30) / 1, (0 + 200) / 1) = (370, 200), and it must stay under
    // the same screen point at the new zoom.
    const Vec2 before = m.to_board(screen);
    m.zoom_at(screen.x, screen.y, c.factor);
    EXPECT_FLOAT_EQ(m.zoom, c.zoom) << c.factor;
    const Vec2 after = m.to_board(screen);
    EXPECT_NEAR(after.x, before.x, 1e-3) << c.factor;
    EXPECT_NEAR(after.y, before.y, 1e-3) << c.factor;
  }
}

TEST(SceneView, PanClampLimits) {
  struct Case {
    float zoom;
    float height;
    float pan_y;
    float clamped;
  };
  // The pan may go 50 pixels past either end. For a height of 800 the lowest value is 800 - 20000
  // - 50 = -19250. At zoom 0.2 the board is 4000 pixels high, less than the view of 5000, and the
  // pan is held between -50 and 50.
  const Case cases[] = {
      {1, 800, 1000, 50},       {1, 800, -30000, -19250}, {1, 800, -500, -500},
      {0.2f, 5000, -3000, -50}, {0.2f, 5000, 400, 50},
  };
  for (const Case& c : cases) {
    SceneModel m;
    m.zoom = c.zoom;
    m.viewport = {1000, c.height};
    m.pan.y = c.pan_y;
    m.clamp_pan();
    EXPECT_FLOAT_EQ(m.pan.y, c.clamped) << c.zoom << " " << c.pan_y;
  }
  SceneModel m;
  m.viewport = {1000, 800};
  // One bad component drops the whole move: the 5 paired with infinity is not applied either.
  m.pan_by(INFINITY, 5);
  m.pan_by(5, NAN);
  EXPECT_EQ(m.pan, (Vec2{0, 0}));
  m.pan_by(-70, -20);
  EXPECT_EQ(m.pan, (Vec2{-70, -20}));
}

TEST(SceneView, ScrollToPage) {
  SceneModel m;
  m.viewport = {1000, 800};
  m.scroll_to_page(25);
  // Page 25 is clamped to the last page, 19, and the pan is -19 * 1000 * zoom, so zoom 2 doubles
  // it.
  EXPECT_FLOAT_EQ(m.pan.y, -19000);
  m.zoom = 2;
  m.scroll_to_page(25);
  EXPECT_FLOAT_EQ(m.pan.y, -38000);
}

TEST(SceneView, VisiblePages) {
  struct Case {
    float pan_y;
    float zoom;
    float height;
    PageRange pages;
  };
  // The bottom edge is exclusive: pan -1500 with height 500 shows rows 1500 to 2000 and counts
  // page 1 alone, while height 600 reaches 2100 and adds page 2. A view beyond the board gives the
  // last page.
  const Case cases[] = {
      {50, 1, 500, {0, 0}},         {-1500, 1, 500, {1, 1}},  {-1500, 1, 600, {1, 2}},
      {-100000, 1, 5000, {19, 19}}, {0, 0.2f, 5000, {0, 19}},
  };
  for (const Case& c : cases) {
    SceneModel m;
    m.pan.y = c.pan_y;
    m.zoom = c.zoom;
    m.viewport = {1000, c.height};
    EXPECT_EQ(m.visible_pages(), c.pages) << c.pan_y;
  }
}

TEST(SceneView, ShowViewport) {
  SceneModel m;
  m.viewport = {1280, 720};
  m.show_viewport({0, 0, 1777.7778f, 1000});
  // Both directions ask for the same zoom: 1280 / 1777.7778 and 720 / 1000 are 0.72.
  EXPECT_NEAR(m.zoom, 0.72f, 1e-5);
  EXPECT_NEAR(m.pan.x, 0, 1e-3);
  EXPECT_NEAR(m.pan.y, 0, 1e-3);

  SceneModel small;
  small.viewport = {1000, 1000};
  small.show_viewport({0, 0, 200, 100});
  // Fitting a width of 200 into 1000 would need zoom 5, so the limit of 3 applies.
  EXPECT_FLOAT_EQ(small.zoom, 3.0f);

  // Each entry has one value out of range or not finite. A refused viewport must leave the zoom as
  // it was.
  const Viewport refused[] = {{0, 0, 0.5f, 100},    {0, -1001, 100, 100}, {0, 20001, 100, 100},
                              {2e6f, 0, 100, 100},  {0, 0, 100, 100001},  {NAN, 0, 100, 100},
                              {0, 0, INFINITY, 100}};
  for (const Viewport& v : refused) {
    SceneModel r;
    r.viewport = {1000, 1000};
    EXPECT_FALSE(r.viewport_transform(v)) << v.x << " " << v.y << " " << v.width;
    r.show_viewport(v);
    EXPECT_EQ(r.zoom, 1.0f);
  }
  SceneModel no_size;
  EXPECT_FALSE(no_size.viewport_transform({0, 0, 100, 100}));
}

TEST(SceneView, FollowLocksTheView) {
  SceneModel m;
  m.viewport = {1000, 800};
  m.follow_viewport({100, 200, 1000, 800});
  EXPECT_TRUE(m.following());
  // Saved after following has set the view, so the three calls below are compared with the
  // followed position, not the default one.
  const Vec2 pan = m.pan;
  const float zoom = m.zoom;
  m.pan_by(10, 10);
  m.zoom_at(5, 5, 2);
  m.scroll_to_page(3);
  EXPECT_EQ(m.pan, pan);
  EXPECT_EQ(m.zoom, zoom);
  EXPECT_TRUE(m.outside_follow_rects().empty());  // fills the view
  // Following is not subject to the pan limits.
  m.follow_viewport({0, 19000, 1000, 400});
  EXPECT_FLOAT_EQ(m.pan.y, (800 - 400 * 1.0f) * 0.5f - 19000);
  // A refused viewport stays stored.
  m.follow_viewport({0, 0, 0.5f, 1});
  // The model still holds a followed viewport here, so it has to be reset before pan_by can move
  // the view again.
  ASSERT_TRUE(m.followed);
  EXPECT_EQ(m.followed->width, 0.5f);
  m.followed.reset();
  const float x = m.pan.x;
  m.pan_by(1, 0);
  EXPECT_FLOAT_EQ(m.pan.x, x + 1);
}

TEST(SceneView, OutsideFollowRects) {
  SceneModel m;
  m.viewport = {1000, 800};
  m.follow_viewport({0, 0, 1000, 400});  // zoom 1, centred vertically: 200 px bands
  const auto rects = m.outside_follow_rects();
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects[0], make_rect(0, 0, 1000, 200));
  EXPECT_EQ(rects[1], make_rect(0, 600, 1000, 200));
  SceneModel side;
  side.viewport = {1000, 800};
  // The height fits exactly at zoom 1, leaving 1000 - 400 = 600 pixels of width, split into bands
  // of 300.
  side.follow_viewport({0, 0, 400, 800});
  const auto sides = side.outside_follow_rects();
  ASSERT_EQ(sides.size(), 2u);
  EXPECT_EQ(sides[0], make_rect(0, 0, 300, 800));
  EXPECT_EQ(sides[1], make_rect(700, 0, 300, 800));
}

TEST(SceneView, ContentRect) {
  SceneModel m;
  m.viewport = {1000, 700};
  // The arguments come off the top and bottom along with 12 pixels each: the top is 28 + 12 = 40,
  // and the height is 700 - 40 - 44 = 616.
  EXPECT_EQ(m.content_rect(28, 32), make_rect(12, 40, 764, 616));
}

TEST(TextFont, Names) {
  EXPECT_EQ(TextFont::parse("kai"), TextFont::Kai);
  EXPECT_EQ(TextFont::parse("round"), TextFont::Round);
  // Names must match exactly, including case and trailing spaces. Parse_or_default turns a
  // mismatch into Sans instead of an empty result.
  EXPECT_FALSE(TextFont::parse("Kai"));
  EXPECT_FALSE(TextFont::parse("sans "));
  EXPECT_EQ(TextFont::parse_or_default("Kai"), TextFont::Sans);
  EXPECT_EQ(TextFont(TextFont::Song).name(), "song");
}

}  // namespace
}  // namespace scene
