// Screens and windows on a private Xvfb: the source list with names, minimised state, owners,
// rectangles and thumbnails; capture of a window and of the screen with the class window cut
// out; a shared window that closes mid-capture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>

#include "desktop/native/call/webrtc/device_media.hpp"
#include "desktop/native/call/webrtc/engine/webrtc_call_sdk.hpp"
#include "desktop/native/call/webrtc/x11_capture.hpp"
#include "desktop/native/call/webrtc/x11_sources.hpp"
#include "support/call/x_server.hpp"

namespace native::call::webrtc {
namespace {

using testing_support::XServer;

// The three channels differ, so a swapped byte order in a thumbnail would show.
constexpr std::uint32_t red = 0xC03020;
constexpr std::uint32_t light = 0xE0E0E0;

// The first picture a capture bin gives, kept as I420.
struct FirstPicture {
  // Guards the fields below, which the capture's callbacks fill while the test waits.
  std::mutex m;
  std::condition_variable cv;
  std::vector<std::uint8_t> i420;
  std::uint32_t w = 0;
  std::uint32_t h = 0;
  bool failed = false;

  DevicePipeline::Picture sink() {
    return [this](const std::uint8_t* data, std::size_t size, std::uint32_t width,
                  std::uint32_t height) {
      const std::lock_guard guard(m);
      // Later pictures are ignored, so the size and pixels stay those of one picture and luma can
      // read them without the lock once wait has returned true.
      if (!i420.empty()) return;
      i420.assign(data, data + size);
      w = width;
      h = height;
      cv.notify_all();
    };
  }
  DevicePipeline::Failed failure() {
    return [this] {
      const std::lock_guard guard(m);
      failed = true;
      cv.notify_all();
    };
  }
  // A failure ends the wait early instead of using up the ten seconds, but only a picture makes
  // the result true.
  bool wait() {
    std::unique_lock lock(m);
    return cv.wait_for(lock, std::chrono::seconds(10), [&] { return !i420.empty() || failed; }) &&
           !i420.empty();
  }
  // I420 starts with the brightness plane, one byte a pixel in rows of w bytes, so no chroma
  // offset is needed. Call it only after wait has returned true.
  int luma(std::uint32_t x, std::uint32_t y) const { return i420[std::size_t{y} * w + x]; }
};

// Each test gets its own X server with a light desktop and three windows: a visible one, a
// minimised one and one carrying this process's id. A failed ASSERT in SetUp keeps the test body
// from running.
class EngineScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    gst_init(nullptr, nullptr);
    ASSERT_TRUE(x_.ready()) << "Xvfb did not start (scripts/install-deps installs it)";
    x_.paint_root(light);
    // 4242 plays another program's process id; own_ carries the real one, so the listing can be
    // checked for telling them apart.
    notes_ = x_.window("课堂笔记 — Lesson notes", 100, 100, 400, 300, red, 4242);
    hidden_ = x_.window("Hidden", 600, 100, 200, 200, 0x00FF00, 4242);
    x_.minimise(hidden_);
    own_ = x_.window("PeluClass", 900, 500, 300, 200, 0x0000FF, ::getpid());
  }

  // The type is compared too, because a screen entry has a handle of its own that could equal a
  // window's number. The result points into the list and is valid only as long as the list is.
  const ScreenSource* find(const std::vector<ScreenSource>& list, std::uint64_t handle) {
    for (const auto& s : list) {
      if (s.type == ScreenSource::window_type && s.handle == handle) return &s;
    }
    return nullptr;
  }

  // No size is set: a window capture takes it from the window, unlike a screen target, which must
  // bring its width and height.
  ShareTarget window_target(Window w) const {
    ShareTarget t;
    t.kind = ShareTarget::Kind::window;
    t.handle = w;
    return t;
  }

  XServer x_;
  Window notes_ = 0;
  Window hidden_ = 0;
  Window own_ = 0;
};

TEST_F(EngineScreen, ListsTheScreenAndEveryTopLevelWindowWithWhatTheHostFiltersOn) {
  // The engine is pointed at the private display by name, so the desktop of the machine running
  // the test plays no part.
  engine::WebRtcCallSdk sdk(engine::Options{"", 50, 300, x_.name()});
  const auto list = sdk.screen_sources(384, 216);
  ASSERT_FALSE(list.empty());
  const ScreenSource& screen = list[0];
  EXPECT_EQ(screen.type, ScreenSource::screen_type);
  EXPECT_NE(screen.handle, 0U);
  EXPECT_EQ(screen.width, 1920);
  EXPECT_EQ(screen.height, 1080);
  EXPECT_EQ(screen.thumbnail_width, 384U);
  EXPECT_EQ(screen.thumbnail_height, 216U);
  ASSERT_EQ(screen.thumbnail.size(), 384U * 216U * 4U);

  const ScreenSource* notes = find(list, notes_);
  const ScreenSource* hidden = find(list, hidden_);
  // Minimised windows and the program's own are listed as well, marked by minimized and owner_pid;
  // leaving them out is up to the caller.
  const ScreenSource* own = find(list, own_);
  ASSERT_NE(notes, nullptr);
  ASSERT_NE(hidden, nullptr);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(notes->name, "课堂笔记 — Lesson notes");  // the UTF-8 title over WM_NAME
  EXPECT_FALSE(notes->minimized);
  EXPECT_TRUE(hidden->minimized);
  EXPECT_EQ(notes->owner_pid, 4242);
  EXPECT_EQ(own->owner_pid, ::getpid());
  EXPECT_EQ(notes->x, 100);
  EXPECT_EQ(notes->y, 100);
  EXPECT_EQ(notes->width, 400);
  EXPECT_EQ(notes->height, 300);

  // A 4:3 window keeps its shape inside 384 × 216; its pixels are its colour (BGRA).
  EXPECT_EQ(notes->thumbnail_width, 288U);
  // The height is the tighter bound: 216 / 300 = 0.72, and 400 × 0.72 = 288.
  EXPECT_EQ(notes->thumbnail_height, 216U);
  ASSERT_EQ(notes->thumbnail.size(), 288U * 216U * 4U);
  // Row 108 and column 144 are the middle of the 288 × 216 thumbnail; the factor 4 turns the pixel
  // index into a byte offset.
  const std::size_t mid = (108 * 288 + 144) * 4;
  EXPECT_EQ(notes->thumbnail[mid + 0], 0x20);
  EXPECT_EQ(notes->thumbnail[mid + 1], 0x30);
  EXPECT_EQ(notes->thumbnail[mid + 2], 0xC0);
  EXPECT_TRUE(hidden->thumbnail.empty());  // nothing to grab while minimised
}

TEST_F(EngineScreen, NoDisplayGivesNoSources) {
  EXPECT_TRUE(x11_sources(":4097", 384, 216).empty());
}

struct FitCase {
  const char* name;
  std::uint32_t w, h, max_w, max_h, out_w, out_h;
};

class FitBgra : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitBgra, KeepsTheShapeWithinTheBound) {
  const FitCase& c = GetParam();
  std::vector<std::uint8_t> pixels(std::size_t{c.w} * c.h * 4, 0);
  // Left half 0, right half 200: the averaged middle column mixes them.
  for (std::uint32_t y = 0; y < c.h; ++y) {
    // Only the first byte of each pixel is set, and the checks below read only that byte.
    for (std::uint32_t x = c.w / 2; x < c.w; ++x) pixels[(y * c.w + x) * 4] = 200;
  }
  std::uint32_t w = 0;
  std::uint32_t h = 0;
  const auto out = fit_bgra(pixels.data(), c.w, c.h, std::size_t{c.w} * 4, c.max_w, c.max_h, w, h);
  EXPECT_EQ(w, c.out_w);
  EXPECT_EQ(h, c.out_h);
  ASSERT_EQ(out.size(), std::size_t{w} * h * 4);
  // The outermost columns are averaged from one half of the source alone, so they keep exactly 0
  // and 200 however far the picture shrinks.
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[(w - 1) * 4], 200);
}

// The tall window gives 200 × 216 / 1000 = 43.2, so 43. A picture within the bound is not
// enlarged, and the one-pixel-high one would scale to 0.192 rows but keeps one.
INSTANTIATE_TEST_SUITE_P(
    Sizes, FitBgra,
    ::testing::Values(FitCase{"FullHdScreen", 1920, 1080, 384, 216, 384, 216},
                      FitCase{"FourByThreeWindow", 400, 300, 384, 216, 288, 216},
                      FitCase{"TallWindow", 200, 1000, 384, 216, 43, 216},
                      FitCase{"SmallerThanTheBound", 100, 50, 384, 216, 100, 50},
                      FitCase{"OnePixelHigh", 2000, 1, 384, 216, 384, 1}),
    [](const ::testing::TestParamInfo<FitCase>& param) { return std::string(param.param.name); });

TEST_F(EngineScreen, WindowCaptureGivesTheWindowsPicture) {
  // Declared before the capture and so destroyed after it: the callbacks point into this object.
  FirstPicture first;
  auto capture = DevicePipeline::pictures(
      make_x11_capture_bin(x_.name(), window_target(notes_), 15), first.sink(), first.failure());
  ASSERT_NE(capture, nullptr);
  ASSERT_TRUE(first.wait());
  EXPECT_EQ(first.w, 400U);
  EXPECT_EQ(first.h, 300U);
  // 0xC03020 in BT.601 studio range: Y ≈ 93.
  EXPECT_NEAR(first.luma(200, 150), 93, 6);
}

TEST_F(EngineScreen, ScreenCaptureCutsTheClassWindowOut) {
  // The uncut round comes first as the control: it shows that the window is really in the picture
  // at the place that later turns black.
  for (const bool cut : {false, true}) {
    ShareTarget t;
    t.kind = ShareTarget::Kind::screen;
    t.handle = 1;
    t.width = 1920;
    t.height = 1080;
    // Without the cursor, a pointer resting on a sampled spot cannot change its brightness.
    t.capture_cursor = false;
    if (cut) t.excluded_windows = {notes_};
    // A fresh one each round, since it keeps only the first picture it gets. The sampled point
    // (300, 250) is the window's corner at (100, 100) plus half of its 400 × 300.
    FirstPicture first;
    auto capture = DevicePipeline::pictures(make_x11_capture_bin(x_.name(), t, 15), first.sink(),
                                            first.failure());
    ASSERT_NE(capture, nullptr);
    ASSERT_TRUE(first.wait()) << cut;
    ASSERT_EQ(first.w, 1920U);
    // The window's middle: black when cut out, else its colour (BT.709 at this size: Y ≈ 82).
    EXPECT_NEAR(first.luma(300, 250), cut ? 16 : 82, 6) << cut;
    // The point lies outside all three windows. The grey 0xE0 gives Y ≈ 208 in studio range, well
    // above the limit.
    EXPECT_GT(first.luma(1500, 900), 180) << cut;  // the desktop around it
  }
}

// Three targets are refused before any pipeline exists: one left at its defaults, a screen without
// a size and a window with handle 0.
TEST_F(EngineScreen, TargetsThatCannotBeCapturedGiveNoSource) {
  ShareTarget synthetic;
  EXPECT_EQ(make_x11_capture_bin(x_.name(), synthetic, 15), nullptr);
  ShareTarget sizeless;
  sizeless.kind = ShareTarget::Kind::screen;
  sizeless.handle = 1;
  EXPECT_EQ(make_x11_capture_bin(x_.name(), sizeless, 15), nullptr);
  EXPECT_EQ(make_x11_capture_bin(x_.name(), window_target(0), 15), nullptr);
}

// The shared window closes under the grabber: the capture ends with a failure report and the
// process goes on.
TEST_F(EngineScreen, ClosedWindowEndsTheCaptureWithoutEndingTheProgram) {
  FirstPicture first;
  auto capture = DevicePipeline::pictures(
      make_x11_capture_bin(x_.name(), window_target(notes_), 15), first.sink(), first.failure());
  ASSERT_NE(capture, nullptr);
  ASSERT_TRUE(first.wait());
  // The window is destroyed only after a first picture, so the loss hits a running capture and not
  // its start.
  x_.destroy(notes_);
  {
    // FirstPicture::wait would return at once here, as a picture is already there, so the failure
    // flag is waited for directly. The block releases the lock before the capture is torn down,
    // because a callback still running may need it.
    std::unique_lock lock(first.m);
    EXPECT_TRUE(first.cv.wait_for(lock, std::chrono::seconds(10), [&] { return first.failed; }));
  }
  capture.reset();
  // The listing afterwards no longer has it.
  EXPECT_EQ(find(x11_sources(x_.name(), 384, 216), notes_), nullptr);
}

}  // namespace
}  // namespace native::call::webrtc
