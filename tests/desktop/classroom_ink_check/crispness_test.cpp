// The finished stroke against the stroke as drawn, on synthetic pictures of the capture
// rectangle: where the ink lies, how much there is and how soft its edge is, at scale 1
// (rows of 340) and 1.5 (rows of 510), and the lines and sentence it gives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "desktop/classroom_ink_check/crispness.hpp"

namespace classroom_ink_check {
namespace {

constexpr Rgb kBoard{0x24, 0x28, 0x2D};

// A horizontal line on the board: rows of `row` pixels, 140 × scale of them; for each of its
// rows, the ink weight added to every channel from column `from` to `to` (excluded).
struct Band {
  int row;
  int weight;
};
std::vector<Rgb> picture(std::uint64_t row, int from, int to, const std::vector<Band>& bands) {
  const std::uint64_t rows = row * 140 / 340;
  std::vector<Rgb> p(row * rows, kBoard);
  for (const Band& band : bands) {
    for (int x = from; x < to; ++x) {
      Rgb& px = p[static_cast<std::size_t>(band.row) * row + static_cast<std::size_t>(x)];
      px = {static_cast<std::uint8_t>(px.r + band.weight),
            static_cast<std::uint8_t>(px.g + band.weight),
            static_cast<std::uint8_t>(px.b + band.weight)};
    }
  }
  return p;
}

// A crisp core with one soft row on each side.
const std::vector<Band> kCrisp = {{69, 100}, {70, 200}, {71, 100}};

TEST(Crispness, TheFinishedStrokeAgainstTheLiveOne) {
  const std::uint64_t w = row_length(1), w15 = row_length(1.5f);
  ASSERT_EQ(w, 340u);
  ASSERT_EQ(w15, 510u);
  const std::vector<Rgb> live = picture(w, 100, 200, kCrisp);
  const struct {
    const char* what;
    std::vector<Rgb> live, finished;
    std::uint64_t row;
    bool passes;
  } cases[] = {
      {"the same pixels", live, live, w, true},
      {"a centre shifted by one pixel", live, picture(w, 101, 201, kCrisp), w, false},
      {"a centre shifted down by one row", live,
       picture(w, 100, 200, {{70, 100}, {71, 200}, {72, 100}}), w, false},
      {"ink × 1.04 about the same centre", live, picture(w, 98, 202, kCrisp), w, true},
      {"ink × 1.06 about the same centre", live, picture(w, 97, 203, kCrisp), w, false},
      // The same ink and centre spread over five soft rows: 500 soft pixels against 200.
      {"a blurred edge", live,
       picture(w, 100, 200, {{68, 80}, {69, 80}, {70, 80}, {71, 80}, {72, 80}}), w, false},
      {"nothing drawn when finished", live, picture(w, 0, 0, {}), w, false},
      {"nothing drawn at all", picture(w, 0, 0, {}), picture(w, 0, 0, {}), w, false},
      // At 1.5 the rows are 510 long: a picture read as rows of 340 has its centre elsewhere.
      {"scale 1.5, the same", picture(w15, 150, 300, kCrisp), picture(w15, 150, 300, kCrisp), w15,
       true},
      {"scale 1.5, one device pixel right", picture(w15, 150, 300, kCrisp),
       picture(w15, 151, 301, kCrisp), w15, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const StrokeLook look = compare_looks(c.live, c.finished, c.row);
    EXPECT_EQ(finished_as_drawn(look), c.passes)
        << look.shift_x << "," << look.shift_y << " ink " << look.ink_ratio << " soft "
        << look.soft_live << "/" << look.soft_finished;
  }
  const StrokeLook shifted = compare_looks(live, picture(w, 101, 201, kCrisp), w);
  EXPECT_DOUBLE_EQ(shifted.shift_x, 1.0);
  EXPECT_DOUBLE_EQ(shifted.shift_y, 0.0);
  const StrokeLook wide =
      compare_looks(picture(w15, 150, 300, kCrisp), picture(w15, 151, 301, kCrisp), w15);
  EXPECT_DOUBLE_EQ(wide.shift_x, 1.0);
  EXPECT_DOUBLE_EQ(wide.shift_y, 0.0);
  const StrokeLook same = compare_looks(live, live, w);
  EXPECT_EQ(same.soft_live, 200u);
  EXPECT_EQ(same.soft_finished, 200u);
}

TEST(Crispness, TheLimitsHoldAtTheirEdgesAndNaNNeverPasses) {
  const double nan = std::nan("");
  const StrokeLook base{0, 0, 1, 200, 200};
  auto with = [&](auto change) {
    StrokeLook l = base;
    change(l);
    return l;
  };
  const struct {
    const char* what;
    StrokeLook look;
    bool passes;
  } cases[] = {
      {"as drawn", base, true},
      {"a quarter pixel each way", with([](StrokeLook& l) { l.shift_x = l.shift_y = 0.25; }), true},
      {"just over a quarter across", with([](StrokeLook& l) { l.shift_x = 0.2501; }), false},
      {"just over a quarter down", with([](StrokeLook& l) { l.shift_y = 0.2501; }), false},
      {"ink × 1.049", with([](StrokeLook& l) { l.ink_ratio = 1.049; }), true},
      {"ink × 1.051", with([](StrokeLook& l) { l.ink_ratio = 1.051; }), false},
      {"ink × 0.951", with([](StrokeLook& l) { l.ink_ratio = 0.951; }), true},
      {"ink × 0.949", with([](StrokeLook& l) { l.ink_ratio = 0.949; }), false},
      {"soft edge 1.5 × live + 10", with([](StrokeLook& l) { l.soft_finished = 310; }), true},
      {"one soft pixel more", with([](StrokeLook& l) { l.soft_finished = 311; }), false},
      {"no soft edge live, ten finished", StrokeLook{0, 0, 1, 0, 10}, true},
      {"no soft edge live, eleven finished", StrokeLook{0, 0, 1, 0, 11}, false},
      {"NaN shift across", with([&](StrokeLook& l) { l.shift_x = nan; }), false},
      {"NaN shift down", with([&](StrokeLook& l) { l.shift_y = nan; }), false},
      {"NaN ink", with([&](StrokeLook& l) { l.ink_ratio = nan; }), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(finished_as_drawn(c.look), c.passes);
  }
}

TEST(Crispness, TheLineAndTheSentence) {
  EXPECT_EQ(crisp_line(2, StrokeLook{0.0624, 0.1, 0.99949, 212, 230}),
            "INK_CRISP_OK zoom=2 shift=0.062,0.100 ink=0.999 soft_edge=212/230 tiled=true");
  EXPECT_EQ(changed_sentence(StrokeLook{1, 0.1, 1.06, 200, 311}),
            "a finished stroke shows as it was drawn: centre moved (1, 0.1) pixels, ink ×1.060, "
            "soft edge 200 while drawn, 311 finished");
}

}  // namespace
}  // namespace classroom_ink_check
