// The viewer's web and video previews with the real browser engine and video player: the
// notice by origin, operating the live page and the snapshot asked for afterwards, no copy for
// an unchanged page, the video's one mute once ready, its times and frame, a missing file.
#include <gtest/gtest.h>

#include <QTest>
#include <fstream>

#include "../../core/control/temp_folder.hpp"
#include "../media/fixture_video.hpp"
#include "desktop/app/assets.hpp"
#include "desktop/gui/app/context_impl.hpp"
#include "desktop/gui/testing/test_driver.hpp"
#include "desktop/library_video/preview.hpp"
#include "desktop/library_web/preview.hpp"

namespace library::testing {
namespace {

// Root view that gives the preview the whole window; it works for either preview type because it
// only embeds the entity.
template <class P>
struct Host {
  gui::Entity<P> preview;
  gui::AnyElement render(gui::Window&, gui::Context<Host>&) {
    return gui::into_element(gui::div().size_full().bg(gui::rgb(0x141C24)).child(preview));
  }
};

// Opens a window around one preview and drives it. The make callback builds the preview from its
// own context, and the window is drawn once before the constructor returns, so a test can look at
// texts straight away.
template <class P>
class PreviewWindow {
 public:
  template <class Make>
  explicit PreviewWindow(Make make) {
    app.set_assets(::app::assets());
    gui::WindowOptions o;
    o.size = {900, 700};
    handle = app.open_window<Host<P>>(o, [&](gui::Window&, gui::App& a) {
      // Kept in the member as well, so tests can read and update the preview without going through
      // the host.
      preview = a.new_entity<P>(make);
      return a.new_entity<Host<P>>([&](gui::Context<Host<P>>&) { return Host<P>{*preview}; });
    });
    driver.emplace(app, *handle);
    driver->draw();
  }
  // The driver works on the window, so it goes first; the last run lets the work left by closing
  // finish while the app still exists.
  ~PreviewWindow() {
    driver.reset();
    app.close_window(*handle);
    app.run_until_idle();
  }
  const P& read() { return app.read(*preview); }
  // The wait runs Qt's event loop between checks, which lets the browser engine and the player
  // make progress. Each check first runs the app's pending work and redraws, so done() sees
  // current state. Returns false if the time, in milliseconds, runs out.
  bool until(const std::function<bool()>& done, int ms = 30000) {
    return QTest::qWaitFor(
        [&] {
          app.run_until_parked();
          driver->draw();
          return done();
        },
        ms);
  }
  bool shown(const std::string& text) { return driver->dump().find(text) != std::string::npos; }

  // Declared first so that it is destroyed last, after the entity, window handle and driver that
  // depend on it.
  gui::App app;
  std::optional<gui::Entity<P>> preview;
  std::optional<gui::WindowHandle<Host<P>>> handle;
  std::optional<gui::TestDriver> driver;
};

TEST(WebPreview, APackageOperatedThenShownThroughItsSnapshots) {
  TempFolder temp;
  std::ofstream(temp.path() / "index.html")
      << "<!doctype html><html><body style='margin:0;background:#3a7'><h1>你好</h1></body></html>";
  PreviewWindow<library_web::Preview> w([&](library_web::Preview::Cx& cx) {
    return library_web::Preview("index.html", library_web::Package{temp.path().string(), false},
                                cx);
  });
  EXPECT_TRUE(w.shown("课件预览 · 这里的操作只在本机，不会同步给学生"));
  EXPECT_TRUE(w.shown("操作网页"));
  ASSERT_TRUE(w.read().page) << w.read().create_error;
  ASSERT_TRUE(w.until([&] { return w.read().status.ready && w.read().snapshot; }));
  // The snapshot's size is not the 900x700 of the window.
  EXPECT_EQ(w.read().snapshot->width(), 1024);
  EXPECT_EQ(w.read().snapshot->height(), 768);
  // A poll that finds the same frame count copies nothing.
  const auto frames = w.read().status.frames;
  const auto taken = w.read().snapshots_taken;
  w.app.update(*w.preview,
               [](library_web::Preview& p, library_web::Preview::Cx& cx) { p.poll(cx); });
  // The page may paint between the reading and the poll; the count is compared only if no new
  // frame came in.
  if (w.read().status.frames == frames) {
    EXPECT_EQ(w.read().snapshots_taken, taken);
  }

  ASSERT_TRUE(w.driver->click(gui::ElementId("web-preview-interact")));
  w.driver->draw();
  EXPECT_TRUE(w.read().interacting);
  EXPECT_TRUE(w.shown("结束操作"));
  // Read while the live page is still in use, so a higher count later can only come from a
  // snapshot taken after this point.
  const auto before = w.read().snapshots_taken;
  ASSERT_TRUE(w.driver->click(gui::ElementId("web-preview-interact")));
  w.driver->draw();
  EXPECT_FALSE(w.read().interacting);
  EXPECT_TRUE(w.shown("操作网页"));
  // Leaving the live page asks for a snapshot of what was done there.
  EXPECT_TRUE(w.until([&] { return w.read().snapshots_taken > before; }));
  EXPECT_TRUE(w.read().status.error.empty()) << w.read().status.error;
}

TEST(WebPreview, AnExternalPageSaysItIsItsOwn) {
  // The .invalid domain is reserved and never resolves, and the notice is checked without waiting
  // for a page to load.
  PreviewWindow<library_web::Preview> w([&](library_web::Preview::Cx& cx) {
    return library_web::Preview("https://example.invalid/", library_web::ExternalPage{}, cx);
  });
  EXPECT_TRUE(w.shown("独立网页预览 · 登录与操作不会发送给其他人"));
  PreviewWindow<library_web::Preview> bad([&](library_web::Preview::Cx& cx) {
    // An entry that climbs out of its package, in a folder that does not exist: no page is made
    // and the message takes its place.
    return library_web::Preview("../index.html", library_web::Package{"/nonexistent", false}, cx);
  });
  EXPECT_FALSE(bad.read().page);
  EXPECT_TRUE(bad.shown("课件入口无效"));
}

TEST(VideoPreview, MutedOnceWhenReadyTimesAndAFrame) {
  // Both times are rounded to one decimal, so 61.06 becomes 61.1.
  EXPECT_EQ(library_video::times_text(12.34, 61.06), "12.3 / 61.1 秒");
  TempFolder temp;
  const auto file = temp.path() / "clip.mp4";
  ASSERT_TRUE(fixture_video::h264_aac(file, 320, 240, 3));
  PreviewWindow<library_video::Preview> w([&](library_video::Preview::Cx& cx) {
    return library_video::Preview(file.string(), nullptr, cx);
  });
  ASSERT_TRUE(w.read().player) << w.read().status.error;
  // Unmuted by hand before the player is ready: muted again once it is.
  w.app.update(*w.preview, [](library_video::Preview& p, library_video::Preview::Cx& cx) {
    // Skipped if the player is already ready, since an unmute after the initial mute would last
    // and the wait below would run out.
    if (!p.status.ready) p.toggle_mute(true, cx);
  });
  ASSERT_TRUE(w.until([&] { return w.read().initial_mute_done && w.read().status.muted; }));
  EXPECT_TRUE(w.shown("开启声音"));
  ASSERT_TRUE(w.driver->click(gui::ElementId("preview-play")));
  // A frame alone could be a still; a position past 0.2 shows that playback moves.
  ASSERT_TRUE(w.until([&] { return w.read().frame && w.read().status.position > 0.2; }));
  EXPECT_TRUE(w.shown("暂停"));
  // Unmuted now it stays so.
  ASSERT_TRUE(w.driver->click(gui::ElementId("preview-mute")));
  ASSERT_TRUE(w.until([&] { return !w.read().status.muted; }));
  // About a third of a second of further updates, giving a repeated mute the chance to show
  // itself.
  for (int i = 0; i < 10; ++i) {
    QTest::qWait(33);
    w.app.run_until_parked();
  }
  EXPECT_FALSE(w.read().status.muted);
  // Paused, then back to the start.
  ASSERT_TRUE(w.driver->click(gui::ElementId("preview-play")));
  ASSERT_TRUE(w.until([&] { return !w.read().status.playing; }));
  ASSERT_TRUE(w.driver->click(gui::ElementId("preview-start")));
  EXPECT_TRUE(w.until([&] { return w.read().status.position < 0.1; }));
  // The frame is in the picture: the test pattern is not the frame area's dark colour.
  w.driver->draw();
  const auto area = *w.driver->bounds(gui::ElementId("video-preview-frame"));
  EXPECT_NE(w.driver->pixel(area.center()), gui::rgb(0x0E1418));
}

TEST(VideoPreview, AMissingFileSaysSoAndItsButtonsDoNothing) {
  PreviewWindow<library_video::Preview> w([&](library_video::Preview::Cx& cx) {
    return library_video::Preview("/nonexistent/clip.mp4", nullptr, cx);
  });
  EXPECT_FALSE(w.read().player);
  EXPECT_TRUE(w.shown("找不到视频文件，请重新插入"));
  // The buttons stay on screen and take the click even without a player; the message and the play
  // label must be unchanged afterwards.
  for (const char* id : {"preview-play", "preview-start", "preview-mute"}) {
    ASSERT_TRUE(w.driver->click(gui::ElementId(id)));
    w.driver->draw();
  }
  EXPECT_TRUE(w.shown("找不到视频文件，请重新插入"));
  EXPECT_TRUE(w.shown("播放"));
}

}  // namespace
}  // namespace library::testing
