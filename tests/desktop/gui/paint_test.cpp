// Painting checked by pixels of the frame: quads, borders, corners, opacity, masks, images,
// tinted SVG, gradients, PNG capture.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <thread>

#include "harness.hpp"

namespace gui {
namespace {

using testing::Harness;
using testing::Root;

// Compares red, green and blue only, so a difference in alpha goes unnoticed. The tolerance is
// inclusive and applies to each channel by itself: with the default of 3, 0x23 matches 0x20 but
// 0x24 does not.
bool near(Color a, Color b, int tol = 3) {
  return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

TEST(Paint, RasterDrawnInTheBackgroundIsPaintedByTheFrame) {
  Image tile;
  // The builder captures tile by reference, so it sees the value the coroutine assigns later.
  // Until then tile is empty and the root has no child.
  Harness h([&](Window&, Context<Root>&) {
    Div root = div().size_full();
    if (tile) root.child(img(tile).size(px(64)));
    return into_element(std::move(root));
  });
  const auto ui = std::this_thread::get_id();
  std::thread::id drawn_on;
  auto task = h.app.foreground().spawn([&]() -> Task<void> {
    tile = co_await rasterize(h.app, 64, 64, [&](QPainter& p) {
      drawn_on = std::this_thread::get_id();
      p.fillRect(QRect(0, 0, 64, 64), QColor(0x20, 0x80, 0x40));
    });
    // tile is a plain local that the view knows nothing about, so the root is notified by hand
    // once the picture has arrived.
    h.app.update(h.root, [](Root&, Context<Root>& cx) { cx.notify(); });
  });
  ASSERT_TRUE(h.app.run_until_idle());
  ASSERT_TRUE(task.is_done());
  // drawn_on is written inside the paint callback, so this proves that the callback itself left
  // the test's thread. It is read only after the task is done.
  EXPECT_NE(drawn_on, ui);
  ASSERT_TRUE(tile);
  h.d().draw();
  EXPECT_TRUE(near(h.d().pixel({30, 30}), rgb(0x208040)));
}

// The border is 4 wide, so y = 1 lies in the top band 0..4 and x = 98 in the right band 96..100.
// The corner arc has radius 20 around (20, 20); pixel (1, 1) is about 26 away from that centre, so
// the white behind the box shows there.
TEST(Paint, QuadBorderAndRoundedCorner) {
  Harness h([](Window&, Context<Root>&) {
    return into_element(div().size_full().child(div()
                                                    .size(px(100))
                                                    .bg(rgb(0x2040A0))
                                                    .border(4)
                                                    .border_color(rgb(0xFF0000))
                                                    .rounded(px(20))));
  });
  EXPECT_TRUE(near(h.d().pixel({50, 50}), rgb(0x2040A0)));
  EXPECT_TRUE(near(h.d().pixel({50, 1}), rgb(0xFF0000)));   // top border
  EXPECT_TRUE(near(h.d().pixel({98, 50}), rgb(0xFF0000)));  // right border
  EXPECT_TRUE(near(h.d().pixel({1, 1}), rgb(0xFFFFFF)));    // outside the rounded corner
}

// Only the left side gets a width, so x = 3 falls in its 6 units, while y = 1 at mid-width must
// show the background and no top border.
TEST(Paint, PerSideBorders) {
  Harness h([](Window&, Context<Root>&) {
    return into_element(div().size_full().child(
        div().size(px(100)).bg(rgb(0xFFFFFF)).border_l(6).border_color(rgb(0x000000))));
  });
  EXPECT_TRUE(near(h.d().pixel({3, 50}), rgb(0x000000)));
  EXPECT_TRUE(near(h.d().pixel({50, 1}), rgb(0xFFFFFF)));
}

// The opacity is set on the parent but the sampled pixel belongs to the child. Black at half
// opacity over white gives 255 × 0.5, about 128.
TEST(Paint, OpacityAppliesToTheSubtree) {
  Harness h([](Window&, Context<Root>&) {
    return into_element(div().size_full().child(
        div().size(px(100)).opacity(0.5f).child(div().size(px(50)).bg(rgb(0x000000)))));
  });
  const Color c = h.d().pixel({20, 20});
  EXPECT_NEAR(c.r, 128, 3);
}

TEST(Paint, OverflowHiddenMasksChildren) {
  Harness h([](Window&, Context<Root>&) {
    // Without flex_shrink_0 the layout could shrink the child to its parent's 50, and the white
    // pixel at x = 75 would then prove nothing about masking.
    return into_element(div().size_full().child(div().size(px(50)).overflow_hidden().child(
        div().size(px(100)).flex_shrink_0().bg(rgb(0x00FF00)))));
  });
  EXPECT_TRUE(near(h.d().pixel({25, 25}), rgb(0x00FF00)));
  EXPECT_TRUE(near(h.d().pixel({75, 25}), rgb(0xFFFFFF)));
}

TEST(Paint, ImageFromBgraBytesAndItsRelease) {
  std::vector<std::uint8_t> bgra(4 * 4 * 4);
  for (std::size_t i = 0; i < bgra.size(); i += 4) {
    bgra[i] = 0x30;      // b
    bgra[i + 1] = 0x20;  // g
    bgra[i + 2] = 0x10;  // r
    bgra[i + 3] = 0xFF;
  }
  Image image = ImageData::from_pixels(bgra, 4, 4, ImageData::Format::Bgra);
  ASSERT_TRUE(image);
  // A 5 × 4 image needs 5 × 4 × 4 = 80 bytes, but the buffer holds 64, so the result must be
  // empty.
  EXPECT_FALSE(ImageData::from_pixels(bgra, 5, 4, ImageData::Format::Bgra));  // wrong length
  Harness h([image](Window&, Context<Root>&) {
    return into_element(div().size_full().child(img(image).size(px(40))));
  });
  EXPECT_TRUE(near(h.d().pixel({20, 20}), rgb(0x102030)));
  // The builder holds its own copy of the image handle, so the pixels can still be painted after
  // the app has dropped what it kept under this id.
  h.app.drop_image(image->id());  // cheap, and the next frame draws it again
  h.d().draw();
  EXPECT_TRUE(near(h.d().pixel({20, 20}), rgb(0x102030)));
}

// The same colour as in the BGRA test, with red first. Mixing up the two orders would give
// 0x302010, which is 0x20 off in red and blue and far beyond the tolerance of near.
TEST(Paint, ImageFromRgbaBytes) {
  const std::vector<std::uint8_t> rgba = {0x10, 0x20, 0x30, 0xFF, 0x10, 0x20, 0x30, 0xFF,
                                          0x10, 0x20, 0x30, 0xFF, 0x10, 0x20, 0x30, 0xFF};
  Image image = ImageData::from_pixels(rgba, 2, 2, ImageData::Format::Rgba);
  ASSERT_TRUE(image);
  Harness h([image](Window&, Context<Root>&) {
    return into_element(div().size_full().child(img(image).size(px(20))));
  });
  EXPECT_TRUE(near(h.d().pixel({10, 10}), rgb(0x102030)));
}

// The padding puts the box at 40..90 on both axes, and the shadow is shifted down by 6, to 46..96.
// Row 93 is therefore just below the box but still in the shadow, and row 120 is well past it.
TEST(Paint, ShadowDarkensAroundTheBox) {
  Harness h([](Window&, Context<Root>&) {
    return into_element(div().size_full().p(px(40)).child(
        div().size(px(50)).bg(rgb(0xFFFFFF)).shadow({BoxShadow{{0, 6}, 8, 0, rgba(0x00000080)}})));
  });
  EXPECT_LT(h.d().pixel({65, 93}).r, 240);  // under the box
  EXPECT_TRUE(near(h.d().pixel({65, 65}), rgb(0xFFFFFF)));
  EXPECT_TRUE(near(h.d().pixel({65, 120}), rgb(0xFFFFFF)));  // beyond the blur
}

// The box has no background, so anything painted beneath it would show. Row 80 lies within the
// shifted shadow's 46..96 and must still be white, while row 93, below the box, stays dark.
TEST(Paint, AnOuterShadowIsNotDrawnUnderItsBox) {
  Harness h([](Window&, Context<Root>&) {
    return into_element(div().size_full().p(px(40)).child(
        div().size(px(50)).shadow({BoxShadow{{0, 6}, 8, 0, rgba(0x00000080)}})));
  });
  EXPECT_TRUE(near(h.d().pixel({65, 80}), rgb(0xFFFFFF)));  // inside the transparent box
  EXPECT_LT(h.d().pixel({65, 93}).r, 240);
}

// The 10-unit view box is scaled to 40, so the rectangle of height 5 fills rows 0..20 and leaves
// 20..40 transparent. The file's own fill is black; finding the text colour there shows that the
// tint replaced it.
TEST(Paint, SvgTakesTheTintColour) {
  QTemporaryDir dir;
  QFile f(dir.filePath("square.svg"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(
      R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><rect x="0" y="0" width="10" height="5" fill="#000"/></svg>)");
  f.close();
  Harness h([](Window&, Context<Root>&) {
    return into_element(
        div().size_full().child(svg().path("square.svg").size(px(40)).text_color(rgb(0x4D7396))));
  });
  // The assets are set after the harness exists, so another draw is needed before the pixels can
  // show the file. The directory must outlive that draw, because dir deletes it on destruction.
  h.app.set_assets(std::make_unique<DirectoryAssets>(dir.path().toStdString()));
  h.d().draw();
  EXPECT_TRUE(near(h.d().pixel({20, 10}), rgb(0x4D7396)));
  EXPECT_TRUE(near(h.d().pixel({20, 30}), rgb(0xFFFFFF)));  // transparent half
}

// The line is 4 wide around y = 10 and covers rows 8..12, so row 20 is clear. The triangle's
// slanted edge runs along x + y = 110: (20, 60) sums to 80 and is inside, (55, 95) sums to 150 and
// is outside although it is within the bounding box.
TEST(Paint, PathsStrokeAndFill) {
  Harness h([](Window&, Context<Root>&) {
    return into_element(div().size_full().child(
        canvas(
            [](Bounds, Window&, App&) { return 0; },
            [](Bounds, int&, Window& w, App&) {
              w.paint_path({PathShape::Kind::Polyline, {{10, 10}, {110, 10}}, 4, rgb(0xFF0000)});
              w.paint_path(
                  {PathShape::Kind::Triangles, {{10, 50}, {60, 50}, {10, 100}}, 1, rgb(0x0000FF)});
            })
            .size_full()));
  });
  EXPECT_TRUE(near(h.d().pixel({60, 10}), rgb(0xFF0000)));
  EXPECT_TRUE(near(h.d().pixel({60, 20}), rgb(0xFFFFFF)));
  EXPECT_TRUE(near(h.d().pixel({20, 60}), rgb(0x0000FF)));
  EXPECT_TRUE(near(h.d().pixel({55, 95}), rgb(0xFFFFFF)));
}

TEST(Paint, DashedBorderLeavesGaps) {
  Harness h([](Window&, Context<Root>&) {
    return into_element(div().size_full().child(
        div().size(px(200)).border(2).border_dashed().border_color(rgb(0x000000))));
  });
  int dark = 0, light = 0;
  // Walks 160 pixels along the top border, staying 20 away from each corner. Counting dark and
  // light ones, instead of checking positions, leaves the dash length and phase free.
  for (float x = 20; x < 180; x += 1) {
    const Color c = h.d().pixel({x, 1});
    (c.r < 100 ? dark : light)++;
  }
  EXPECT_GT(dark, 20);
  EXPECT_GT(light, 20);
}

// The samples sit slightly inside the ends, where the ramp is not yet pure: row 2 comes to about 6
// and row 97 to about 249, which the limits 20 and 235 allow for.
TEST(Paint, GradientRunsFromTopToBottom) {
  Harness h([](Window&, Context<Root>&) {
    return into_element(div().size_full().child(
        div().size(px(100)).bg(Fill::linear_gradient(180, rgb(0x000000), rgb(0xFFFFFF)))));
  });
  EXPECT_LT(h.d().pixel({50, 2}).r, 20);
  EXPECT_GT(h.d().pixel({50, 97}).r, 235);
}

TEST(Paint, PngCaptureMatchesTheFrame) {
  Harness h([](Window&, Context<Root>&) {
    return into_element(
        div().size_full().bg(rgb(0xEAF2F9)).child(div().size(px(10)).bg(rgb(0x26374B))));
  });
  QTemporaryDir dir;
  const std::string path = dir.filePath("frame.png").toStdString();
  ASSERT_TRUE(h.d().save_png(path, 2));
  QImage png(QString::fromStdString(path));
  ASSERT_FALSE(png.isNull());
  // At scale 2 a width of 800 pixels means a window 400 units wide. The small box then covers 20 ×
  // 20 pixels, so (8, 8) is in it and (100, 100) is background.
  EXPECT_EQ(png.width(), 800);
  EXPECT_EQ(png.pixelColor(8, 8), QColor(0x26, 0x37, 0x4B));
  EXPECT_EQ(png.pixelColor(100, 100), QColor(0xEA, 0xF2, 0xF9));
}

TEST(Paint, UnchangedFrameShapesNoText) {
  Harness h([](Window&, Context<Root>&) {
    return into_element(
        div().size_full().child("some text").child(div().w(px(40)).child("wrapped words here")));
  });
  // The count is taken after this draw, so shaping done for the first frames is not held against
  // the two unchanged ones that follow. The narrow child brings wrapped text into the check too.
  h.d().draw();
  const auto before = h.app.text_system().shape_count();
  h.d().draw();
  h.d().draw();
  EXPECT_EQ(h.app.text_system().shape_count(), before);
}

}  // namespace
}  // namespace gui
