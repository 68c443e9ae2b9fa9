// The recorder's geometry: the crop inside the window's picture, the fit into the output frame,
// the output sizes tried at start and the 15-frames-per-second clock.
#include <gtest/gtest.h>

#include <vector>

#include "desktop/native/recorder/geometry.hpp"
#include "support/test_name.hpp"

namespace native::recorder {
namespace {

struct RectCase {
  const char* name;
  Crop crop;
  double scale;
  int width, height;
  PixelRect expected;
};

class SourceRect : public ::testing::TestWithParam<RectCase> {};

TEST_P(SourceRect, CropsInDevicePixels) {
  const RectCase& c = GetParam();
  EXPECT_EQ(source_rect(c.crop, c.scale, c.width, c.height), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SourceRect,
    ::testing::Values(
        // A crop of no size records the whole client area.
        RectCase{"zero_width", {10, 10, 0, 50}, 1.5, 1950, 1350, {0, 0, 1950, 1350}},
        RectCase{"zero_crop", {0, 0, 0, 0}, 1.5, 1950, 1350, {0, 0, 1950, 1350}},
        // 96-dpi units times the scale, rounded half away from zero.
        RectCase{"scaled", {100, 50, 300, 200}, 1.5, 1950, 1350, {150, 75, 600, 375}},
        RectCase{"half_rounds_up", {0.5, 0.5, 2.5, 2.5}, 1.0, 100, 100, {1, 1, 3, 3}},
        // Clamped to the picture.
        RectCase{"clamped", {-20, -20, 2000, 2000}, 1.0, 1300, 900, {0, 0, 1300, 900}},
        // Less than 2 pixels left: the whole picture.
        RectCase{"too_narrow", {100, 100, 0.5, 300}, 1.5, 1950, 1350, {0, 0, 1950, 1350}},
        RectCase{"outside", {5000, 10, 100, 100}, 1.0, 1300, 900, {0, 0, 1300, 900}}),
    [](const auto& param_info) { return testing_support::test_name(param_info.param.name); });

TEST(FitRect, CentresOnEvenCoordinates) {
  // 1000 x 1000 into 720 lines: k = 0.72, black bands left and right.
  EXPECT_EQ(fit_rect(1000, 1000, 1280, 720), (PixelRect{280, 0, 1000, 720}));
  // The class window letterboxed into 1080p.
  EXPECT_EQ(fit_rect(1300, 900, 1920, 1080), (PixelRect{180, 0, 1740, 1080}));
  // Wider than 16:9: bands above and below, both sides even.
  const PixelRect wide = fit_rect(1001, 301, 1280, 720);
  EXPECT_EQ(wide.width() % 2, 0);
  EXPECT_EQ(wide.height() % 2, 0);
  EXPECT_EQ(wide.left % 2, 0);
  EXPECT_EQ(wide.top % 2, 0);
  EXPECT_EQ(wide.width(), 1280);
}

struct Attempt {
  int lines;
  bool hardware;
};

// A machine with only a software H.264 encoder: sizes above 1080 lines refuse, as the real
// opener does.
SizeChoice choose_on_software(int max_lines, std::vector<Attempt>& seen) {
  return choose_size(max_lines, [&](const OutputSize& size, bool hardware) -> std::string {
    seen.push_back({size.lines, hardware});
    if (size.lines > 1080)
      return "no hardware encoder for " + std::to_string(size.lines) + " lines";
    return "";
  });
}

TEST(ChooseSize, FollowsTheTable) {
  std::vector<Attempt> seen;
  SizeChoice c = choose_on_software(2160, seen);
  EXPECT_EQ(c.lines, 1080);
  EXPECT_EQ(c.error, "");
  ASSERT_EQ(seen.size(), 3u);  // 2160 and 1440 with hardware only, then 1080
  EXPECT_EQ(seen[0].lines, 2160);
  EXPECT_EQ(seen[1].lines, 1440);
  EXPECT_EQ(seen[2].lines, 1080);
  EXPECT_TRUE(seen[2].hardware);

  seen.clear();
  c = choose_on_software(720, seen);
  EXPECT_EQ(c.lines, 720);
  ASSERT_EQ(seen.size(), 1u);

  seen.clear();
  c = choose_on_software(700, seen);
  EXPECT_EQ(c.lines, 0);
  EXPECT_EQ(c.error, "no size to record at");
  EXPECT_TRUE(seen.empty());

  // Only the last failure is reported.
  seen.clear();
  c = choose_on_software(1440, seen);
  EXPECT_EQ(c.lines, 1080);
  c = choose_size(1440, [](const OutputSize& size, bool hardware) {
    return std::to_string(size.lines) + (hardware ? " hw" : " sw");
  });
  EXPECT_EQ(c.lines, 0);
  EXPECT_EQ(c.error, "720 sw");
}

TEST(FrameClock, StallIsFollowedByRepeatsWithContinuousTimes) {
  FrameClock clock;
  EXPECT_EQ(clock.take_due(0), 1);  // frame 0 at time 0
  EXPECT_EQ(clock.take_due(FrameClock::time_of(1) - 1), 0);
  EXPECT_EQ(clock.take_due(FrameClock::time_of(1)), 1);
  // A one-second stall: the 15 frames of that second come at once, indices without a gap.
  const std::int64_t before = clock.index();
  EXPECT_EQ(clock.take_due(FrameClock::time_of(1) + 10'000'000), 15);
  EXPECT_EQ(clock.index(), before + 15);
  EXPECT_EQ(clock.end_time(), FrameClock::time_of(before + 15));
  EXPECT_EQ(FrameClock::time_of(15), 10'000'000);
  EXPECT_EQ(FrameClock::time_of(1), 666'666);
}

}  // namespace
}  // namespace native::recorder
