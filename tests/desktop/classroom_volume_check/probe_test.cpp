// The volume track probe on synthetic strips: the knob's light run, the fill left of it within
// four pixels, the strip's margins, the scale and the frame rows above the content, and a strip
// outside the capture refused by a sentence naming the point.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <limits>
#include <string>

#include "desktop/classroom_volume_check/probe.hpp"

namespace classroom_volume_check {
namespace {

constexpr QRgb kBackground = qRgb(48, 56, 64);
constexpr QRgb kUnfilled = qRgb(96, 104, 112);
constexpr QRgb kFill = qRgb(160, 190, 230);
constexpr QRgb kKnob = qRgb(240, 242, 246);

struct Run {
  int from, to;  // logical x, end excluded
  QRgb colour;
};

// A 600 × 48 window at the scale, with `inset` frame rows above it; the runs paint the strip's
// rows 0 to 31 at logical y 8.
native::WindowCapture strip_capture(std::initializer_list<Run> runs, float scale = 1,
                                    int inset = 0) {
  QImage image(static_cast<int>(600 * scale), static_cast<int>(48 * scale) + inset,
               QImage::Format_RGBA8888);
  image.fill(kBackground);
  for (const Run& r : runs)
    for (int y = inset + static_cast<int>(8 * scale); y < inset + static_cast<int>(40 * scale); ++y)
      for (int x = static_cast<int>(r.from * scale); x < static_cast<int>(r.to * scale); ++x)
        image.setPixel(x, y, r.colour);
  return {image, scale, inset};
}

TEST(VolumeProbe, TracksOnSyntheticStrips) {
  const struct Case {
    const char* name;
    native::WindowCapture capture;
    native::LogicalRect strip;
    std::optional<VolumeTrack> track;
  } cases[] = {
      // Fill from 300, knob 397..403: the track spans (300, 400).
      {"full volume",
       strip_capture({{290, 300, kUnfilled}, {300, 397, kFill}, {397, 404, kKnob}}),
       {290, 8, 200, 32},
       VolumeTrack{300, 400}},
      {"full volume at scale 2 under 30 frame rows",
       strip_capture({{300, 397, kFill}, {397, 404, kKnob}}, 2, 30),
       {290, 8, 200, 32},
       VolumeTrack{300, 400.25f}},
      // Muted: the knob at the start and no fill beside it.
      {"muted",
       strip_capture({{297, 304, kKnob}, {304, 420, kUnfilled}}),
       {290, 8, 200, 32},
       VolumeTrack{300, 300}},
      // A 200-pixel window whose bar leaves the track out.
      {"no track", strip_capture({{300, 480, kUnfilled}}), {290, 8, 200, 32}, std::nullopt},
      // The fill is read from the strip's left margin (x + 4) on, not further left.
      {"fill past the margin",
       strip_capture({{200, 397, kFill}, {397, 404, kKnob}}),
       {290, 8, 200, 32},
       VolumeTrack{294, 400}},
      // A fill more than four pixels short of the knob is not its fill.
      {"gap of four",
       strip_capture({{300, 393, kFill}, {397, 404, kKnob}}),
       {290, 8, 200, 32},
       VolumeTrack{400, 400}},
      {"gap of three",
       strip_capture({{300, 394, kFill}, {397, 404, kKnob}}),
       {290, 8, 200, 32},
       VolumeTrack{300, 400}},
      // The right margin is not looked at: only the knob's first two columns count.
      {"knob into the right margin",
       strip_capture({{300, 484, kFill}, {484, 491, kKnob}}),
       {290, 8, 200, 32},
       VolumeTrack{300, 484.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto found = find_track(c.capture, c.strip);
    ASSERT_TRUE(found) << found.error();
    ASSERT_EQ(found->has_value(), c.track.has_value());
    if (!c.track) continue;
    EXPECT_NEAR((*found)->start, c.track->start, 0.01f);
    EXPECT_NEAR((*found)->end, c.track->end, 0.01f);
  }
}

// At full volume over a track from 300 to 400 the drag presses at 380 and lets go at 330.
TEST(VolumeProbe, PressPointsOfTheMeasuredTrack) {
  const native::LogicalRect strip{290, 8, 200, 32};
  const auto found =
      find_track(strip_capture({{300, 397, kFill}, {397, 404, kKnob}}), strip).value();
  ASSERT_TRUE(found);
  const classroom::PostedDrag drag = classroom::track_drag(*found, strip);
  EXPECT_FLOAT_EQ(drag.x, 380);
  EXPECT_FLOAT_EQ(drag.x + drag.dx, 330);
  EXPECT_FLOAT_EQ(drag.y, 24);
}

TEST(VolumeProbe, StripsOutsideTheCaptureAreRefusedByName) {
  const native::WindowCapture capture = strip_capture({{300, 397, kFill}, {397, 404, kKnob}});
  const struct {
    native::LogicalRect strip;
    const char* named;
  } cases[] = {
      {{290, 100, 200, 32}, "row 116 lies outside the 600×48 capture"},
      {{500, 8, 200, 32}, "column 695 lies outside the 600×48 capture"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    const auto found = find_track(capture, c.strip);
    ASSERT_FALSE(found);
    EXPECT_NE(found.error().find(c.named), std::string::npos) << found.error();
  }
  // An empty or reversed range reads nothing, wherever it lies.
  EXPECT_TRUE(light_pixel_columns(capture.image, 1000, 5, 5).value().empty());
  EXPECT_TRUE(light_pixel_columns(capture.image, 20, 9, 3).value().empty());
}

TEST(VolumeProbe, CoordinatesAsPixelIndices) {
  const struct {
    float value;
    std::uint32_t index;
  } cases[] = {{-3.5f, 0},
               {2.9f, 2},
               {std::numeric_limits<float>::quiet_NaN(), 0},
               {5e9f, 4294967040u},
               {std::numeric_limits<float>::infinity(), 4294967040u}};
  for (const auto& c : cases) EXPECT_EQ(pixel_index(c.value), c.index) << c.value;
}

TEST(VolumeProbe, PixelClassesAtTheirEdges) {
  EXPECT_TRUE(light_pixel(qRgb(217, 221, 225)));
  EXPECT_FALSE(light_pixel(qRgb(216, 255, 255)));
  EXPECT_FALSE(light_pixel(qRgb(255, 255, 224)));
  EXPECT_TRUE(fill_pixel(qRgb(135, 169, 200)));
  EXPECT_TRUE(fill_pixel(qRgb(183, 217, 248)));
  EXPECT_FALSE(fill_pixel(qRgb(184, 200, 220)));
  EXPECT_FALSE(fill_pixel(qRgb(160, 190, 199)));
}

}  // namespace
}  // namespace classroom_volume_check
