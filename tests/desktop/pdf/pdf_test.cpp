// PDF documents opened from bytes and from the cache, checked and rendered on a worker thread.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <filesystem>
#include <fstream>
#include <future>
#include <stdexcept>

#include "core/control/temp_folder.hpp"
#include "desktop/native/wexa.h"
#include "desktop/pdf/pdf.hpp"
#include "support/pdf_fixture.hpp"

namespace pdf {
namespace {

// Builds PDFs in memory or in a temporary folder and checks the page sizes, pixels and error texts
// that come back from opening and rendering them. Tests that go through a source create it on the
// test thread, then pass open_checked or render_page_bgra to on_worker, which blocks until the
// worker has finished. One QGuiApplication, registered as a global test environment, serves the
// whole run. The native C calls and the image wrapper are also tested directly, with buffers one
// byte too short and sizes that overflow.
constexpr char kOpenFailed[] = "无法打开 PDF，请检查文件或密码保护";

// Qt PDF renders without a window, but images want an application object.
struct QtApp : ::testing::Environment {
  void SetUp() override {
    // Static because QGuiApplication keeps referring to argc and argv for as long as it lives,
    // which is past the end of SetUp.
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    // An application that already exists is left alone; app then stays null and the reset in
    // TearDown does nothing.
    if (!QGuiApplication::instance()) app = std::make_unique<QGuiApplication>(argc, argv);
  }
  // Before static destruction: Qt's own globals may be gone by then.
  void TearDown() override { app.reset(); }
  std::unique_ptr<QGuiApplication> app;
};
// GoogleTest takes ownership of the environment and deletes it, so this pointer must not be
// deleted. Initialisation at namespace scope registers it before the tests run.
const auto* const env = ::testing::AddGlobalTestEnvironment(new QtApp);

template <class F>
auto on_worker(F&& f) {
  // The async policy forces a separate thread. get() waits for it and rethrows its exceptions
  // here, so callers may capture their locals by reference.
  return std::async(std::launch::async, std::forward<F>(f)).get();
}

TEST(PdfCheck, PageCountLimits) {
  struct Case {
    int pages;
    bool accepted;
  };
  // Both sides of each limit: 2000 is the last count accepted and 2001 the first refused, 1 the
  // smallest accepted and 0 refused.
  for (const Case c : {Case{1, true}, Case{2000, true}, Case{2001, false}, Case{0, false}}) {
    const auto source = from_bytes(test_pdf::make(c.pages));
    const auto sizes = on_worker([&] { return open_checked(source); });
    SCOPED_TRACE(c.pages);
    if (c.accepted) {
      ASSERT_TRUE(sizes) << sizes.error();
      EXPECT_EQ(sizes->size(), static_cast<std::size_t>(c.pages));
      EXPECT_FLOAT_EQ(sizes->front().width, 595);
      EXPECT_FLOAT_EQ(sizes->front().height, 842);
    } else {
      ASSERT_FALSE(sizes);
      // A document without pages may be refused at open or by the count; both are errors.
      EXPECT_TRUE(sizes.error() == "支持 1–2000 页 PDF" ||
                  (c.pages == 0 && sizes.error() == kOpenFailed))
          << sizes.error();
    }
  }
}

TEST(PdfCheck, UnopenableDocumentsGiveTheOpenText) {
  auto good = test_pdf::make(2);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  const Case cases[] = {
      {"empty", {}},
      {"garbage", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'd', 'f'}},
      {"truncated header", std::vector<std::uint8_t>(good.begin(), good.begin() + 20)},
      {"password", test_pdf::make(1, 595, 842, true)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto source = from_bytes(c.bytes);
    const auto checked = on_worker([&] { return open_checked(source); });
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error(), kOpenFailed);
    // Rendering is called although the check failed, so it has to refuse the document itself, and
    // with the same text.
    const auto raster = on_worker([&] { return render_page_bgra(source, 0, 10, 10); });
    ASSERT_FALSE(raster);
    EXPECT_EQ(raster.error(), kOpenFailed);
  }
}

TEST(PdfRender, PortraitPageAtDisplaySizeIsBgraOfThatSize) {
  const auto source = from_bytes(test_pdf::make(1));
  const auto sizes = on_worker([&] { return open_checked(source); });
  ASSERT_TRUE(sizes);
  const auto px = display_size(sizes->front());
  // The height of 842 becomes 2048, and 595 * 2048 / 842 = 1447.2 rounds to 1447.
  EXPECT_EQ(px.width, 1447u);
  EXPECT_EQ(px.height, 2048u);
  const auto raster = on_worker([&] { return render_page_bgra(source, 0, px.width, px.height); });
  ASSERT_TRUE(raster) << raster.error();
  // 1447 * 2048 pixels of 4 bytes each, with no padding between rows.
  EXPECT_EQ(raster->pixels.size(), 11'853'824u);
  // White page with an opaque grey square 10 points from the bottom-left corner.
  auto pixel = [&](std::uint32_t x, std::uint32_t y) {
    return &raster->pixels[(std::size_t{y} * raster->width + x) * 4];
  };
  const auto* corner = pixel(5, 5);
  EXPECT_EQ(corner[0], 255);
  EXPECT_EQ(corner[3], 255);
  // A point 30 units in from the left and bottom edges. Integer division gives 1447 * 30 / 595 =
  // 72 and 2048 * 30 / 842 = 72, so the pixel is (72, 1976); y is subtracted because raster rows
  // run downwards.
  const auto* square = pixel(px.width * 30 / 595, px.height - px.height * 30 / 842);
  EXPECT_GT(square[0], 100);
  EXPECT_LT(square[0], 160);
  EXPECT_EQ(square[0], square[1]);
  EXPECT_EQ(square[3], 255);
}

TEST(PdfRender, SizesAndIndices) {
  // The longer side at 2048, the other rounded half away from zero and never below 1.
  struct Case {
    PageSize page;
    std::uint32_t width, height;
  };
  // For 612 x 792 the width is 612 * 2048 / 792 = 1582.5, rounded up to 1583. For 1 x 5000 it is
  // 0.4, which would round to 0 and is raised to 1.
  for (const Case c :
       {Case{{842, 595}, 2048, 1447}, Case{{1, 5000}, 1, 2048}, Case{{600, 760}, 1617, 2048},
        Case{{612, 792}, 1583, 2048}, Case{{500, 500}, 2048, 2048}}) {
    EXPECT_EQ(display_size(c.page).width, c.width) << c.page.width << "x" << c.page.height;
    EXPECT_EQ(display_size(c.page).height, c.height) << c.page.width << "x" << c.page.height;
  }

  const auto source = from_bytes(test_pdf::make(5));
  // Index 4 is the last of five pages. The square size ignores the page's proportions, since the
  // renderer takes the size it is given.
  const auto squeezed = on_worker([&] { return render_page_bgra(source, 4, 100, 100); });
  ASSERT_TRUE(squeezed);
  EXPECT_EQ(squeezed->width, 100u);
  EXPECT_EQ(squeezed->height, 100u);
  // One index past the last page, a zero width and a width too large all end in the same error
  // text.
  for (auto [index, w, h] :
       {std::tuple{5u, 10u, 10u}, std::tuple{0u, 0u, 10u}, std::tuple{0u, 20000u, 10u}}) {
    const auto failed = on_worker([&] { return render_page_bgra(source, index, w, h); });
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "PDF 渲染失败");
  }
}

TEST(PdfRender, NativeRenderChecksTheCapacityIn64Bits) {
  const auto bytes = test_pdf::make(1);
  on_worker([&] {
    PdfHandle* handle = wexa_pdf_open(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    // A failed ASSERT returns from this lambda only, which is enough to keep a null handle out of
    // the calls below.
    ASSERT_NE(handle, nullptr);
    std::vector<unsigned char> buffer(40 * 30 * 4, 7);
    // The buffer holds 40 * 30 * 4 = 4800 bytes and 4799 are declared. The first byte still being
    // 7 shows that the refusal came before drawing.
    EXPECT_EQ(wexa_pdf_render_page(handle, 0, 40, 30, buffer.data(), buffer.size() - 1), 0);
    EXPECT_EQ(buffer.front(), 7);
    // 65536 x 65536 x 4 wraps to 0 in 32 bits.
    EXPECT_EQ(wexa_pdf_render_page(handle, 0, 65536, 65536, buffer.data(), buffer.size()), 0);
    // The exact capacity is enough, and the two refusals before it leave the handle usable.
    EXPECT_EQ(wexa_pdf_render_page(handle, 0, 40, 30, buffer.data(), buffer.size()), 1);
    // Page 1 does not exist in a one-page document; the -1 shows whether a failed call wrote to
    // its output.
    float w = -1, h = -1;
    EXPECT_EQ(wexa_pdf_page_size(handle, 1, &w, &h), 0);
    EXPECT_EQ(w, -1);
    wexa_pdf_close(handle);
  });
  wexa_pdf_close(nullptr);
}

TEST(PdfSource, CachedFileIsReadOnEveryOpen) {
  TempFolder folder;
  const auto path = folder.path() / "cached.pdf";
  const auto bytes = test_pdf::make(3);
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is opened for reading.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  const auto source = from_cached_file(path);
  const auto sizes = on_worker([&] { return open_checked(source); });
  ASSERT_TRUE(sizes);
  EXPECT_EQ(sizes->size(), 3u);
  // With the file gone the same source must fail, which shows that the first open left no copy of
  // the bytes to fall back on.
  std::filesystem::remove(path);
  const auto raster = on_worker([&] { return render_page_bgra(source, 0, 10, 10); });
  ASSERT_FALSE(raster);
  EXPECT_EQ(raster.error(), "无法读取 PDF 缓存");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 0);
}

TEST(PdfImage, WrapsLongBuffersAndRefusesShortOnes) {
  // 4 * 3 * 4 = 48 bytes are needed and 53 are given; the five extra are accepted.
  const auto image = image_from_bgra(std::vector<std::uint8_t>(4 * 3 * 4 + 5, 255), 4, 3);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width(), 4);
  EXPECT_EQ(image->height(), 3);
  EXPECT_THROW(image_from_bgra(std::vector<std::uint8_t>(4 * 3 * 4 - 1), 4, 3), std::logic_error);
  // The byte count, 4 * (2^32 - 1)^2, does not fit in 64 bits, and must still end in the
  // exception.
  EXPECT_THROW(image_from_bgra({}, 0xFFFFFFFFu, 0xFFFFFFFFu), std::logic_error);
}

}  // namespace
}  // namespace pdf
