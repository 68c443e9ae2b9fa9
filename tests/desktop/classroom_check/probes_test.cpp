// The window check's pass-or-fail rules at the edges where a view that is slightly off must fail:
// the cursor's colour and pixel count, the highlighter's widths, the drag and resize tolerances
// and the white probe of a covered title bar at scale 1.5.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

#include "desktop/classroom/tools.hpp"
#include "desktop/classroom_check/probes.hpp"

namespace classroom_check {
namespace {

TEST(CursorProbe, ColourOfThePenOrTheAccentForALightPen) {
  // The rule weighs a colour as 3R + 6G + B and keeps the pen's own colour up to and including
  // 2000. 0xD36D61 gives 633 + 654 + 97 = 1384 and stays, while 0xE5E7E1 gives 2298 and is looked
  // for in the accent.
  const std::pair<std::uint32_t, std::uint32_t> cases[] = {
      {0xFFFFFF, kAccent},                          // 3·255 + 6·255 + 255 = 2550
      {0x4D7396, 0x4D7396},                         // 1071: its own colour
      {0x5C4D7396, 0x4D7396},                       // the highlighter's alpha byte is not a colour
      {0xD36D61, 0xD36D61},   {0xE5E7E1, kAccent},  // the lightest pen colour
      {0xC8C8C8, 0xC8C8C8},                         // 2000
      {0xC8C8C9, kAccent},                          // 2001
  };
  for (const auto& [pen, probed] : cases)
    EXPECT_EQ(pen_probe_color(pen), probed) << std::hex << pen;
}

TEST(CursorProbe, EightPixelsInTheBoxAboveThePointer) {
  // A missing count fails just as zero does. 576 is 24 × 24, the whole box at one device pixel per
  // logical pixel.
  const std::pair<std::optional<std::uint64_t>, bool> cases[] = {
      {std::nullopt, false}, {0, false}, {6, false}, {7, false}, {8, true}, {576, true}};
  // 999 appears only in the failure message, where it marks the case without a count.
  for (const auto& [count, shown] : cases)
    EXPECT_EQ(cursor_shown(count), shown) << count.value_or(999);
  // The box starts 4 left of the pointer and 22 above it, so it spans 96 to 120 across and 28 to
  // 52 down, ending 2 below the pointer.
  const native::LogicalRect box = cursor_box({100, 50});
  EXPECT_EQ(box.x, 96);
  EXPECT_EQ(box.y, 28);
  EXPECT_EQ(box.width, 24);
  EXPECT_EQ(box.height, 24);
}

TEST(Highlighter, WidthsAndAlphaOnAndOff) {
  struct Case {
    float width;
    bool on;
    float after;
  };
  // Switching on lifts a thin 9 to 16 but keeps 12; switching off drops 10 and 12 to 3 but keeps
  // 8.
  const Case cases[] = {{9, true, 16},  {16, true, 16}, {12, true, 12},
                        {12, false, 3}, {10, false, 3}, {8, false, 8}};
  for (const Case& c : cases) {
    const classroom::PenSetting pen = classroom::with_mode({0xD36D61, c.width}, c.on);
    EXPECT_EQ(pen.width, c.after) << c.width << " " << c.on;
    EXPECT_EQ(pen.color >> 24, c.on ? 0x5Cu : 0u);
    EXPECT_EQ(pen.color & 0xFFFFFF, 0xD36D61u);
  }
}

TEST(DragTolerances, CornerAndTitleBarEdges) {
  // The width must lie less than 1 from 320, so exactly 319 and 321 fail. NaN must fail too.
  const std::pair<float, bool> corners[] = {
      {320, true},  {320.9f, true}, {319.1f, true},
      {321, false}, {319, false},   {std::numeric_limits<float>::quiet_NaN(), false}};
  for (const auto& [width, holds] : corners) EXPECT_EQ(corner_width_holds(width), holds) << width;
  struct Drag {
    float dx, dy;
    bool holds;
  };
  // Each axis is judged separately against (60, 40), so one axis off by a full pixel fails the
  // drag.
  const Drag drags[] = {{60, 40, true},     {60.9f, 40, true}, {61, 40, false},
                        {60, 40.99f, true}, {60, 41, false},   {59.1f, 39.1f, true}};
  for (const Drag& d : drags)
    EXPECT_EQ(title_drag_holds(d.dx, d.dy), d.holds) << d.dx << "," << d.dy;
  // The picture's corner: 80 wider within 2.
  EXPECT_TRUE(within(81.9f, 80, 2));
  // The tolerance itself is excluded: 82 − 80 is exactly 2 and fails.
  EXPECT_FALSE(within(82, 80, 2));
}

TEST(WhiteProbe, NineTenthsOfTheDevicePixelsAtTheWindowsScale) {
  // The count grows with the square of the scale: 144 × 1.5 × 1.5 = 324.
  EXPECT_EQ(white_expected(1), 144u);
  EXPECT_EQ(white_expected(1.5f), 324u);
  EXPECT_EQ(white_expected(2), 576u);
  struct Case {
    std::optional<std::uint64_t> white;
    float scale;
    bool holds;
  };
  // Nine tenths of 324 is 291.6, so 292 passes and 291 fails; of 144 it is 129.6, so 130 passes
  // and 129 fails.
  const Case cases[] = {{292, 1.5f, true}, {291, 1.5f, false},       {130, 1, true},
                        {129, 1, false},   {std::nullopt, 1, false}, {0, 1, false}};
  for (const Case& c : cases)
    EXPECT_EQ(white_holds(c.white, white_expected(c.scale)), c.holds) << c.white.value_or(0);
}

TEST(SentenceForms, FramesPointsAndCounts) {
  // Whole numbers keep one decimal, and the fractions used here are exact in binary, so the text
  // can be compared literally.
  EXPECT_EQ(frame_text(scene::make_rect(0, 12.5f, 320, 180)),
            "Frame { position: XY { x: 0.0, y: 12.5 }, size: XY { x: 320.0, y: 180.0 } }");
  EXPECT_EQ(point_text({140, -14.25f}), "Point { x: 140.0, y: -14.25 }");
  EXPECT_EQ(count_text(std::nullopt), "None");
  EXPECT_EQ(count_text(292), "Some(292)");
}

}  // namespace
}  // namespace classroom_check
