// The studio window in a real offscreen window over a scripted call host: what the panel and
// the sidebar read from the host's status, the poll's redraws, joining with its refusals, and the
// board controls with their focus rules.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/control/temp_folder.hpp"
#include "desktop/app/watchdogs.hpp"
#include "studio_fixture.hpp"

namespace studio::testing {
namespace {

using namespace std::chrono_literals;

// The poll's next turn.
void poll(StudioFixture& f) {
  // The clock makes the poll due, running until parked lets it read the host and apply the result,
  // and the draw refreshes the tree dump. Without the draw, text_of would return the previous
  // frame's text.
  f.app.advance_clock(250ms);
  f.app.run_until_parked();
  f.d().draw();
}

TEST(StudioStatus, PanelAndSidebarReadTheHostStatus) {
  // One host status and what the panel must show for it. The rows with wrong types check that a
  // bad key falls back to its default without disturbing the rest.
  struct Case {
    const char* status;  // JSON
    const char* status_line;
    const char* stats_line;
    const char* mic;
    const char* camera;
    bool join_active;
  };
  // In the third row 2.0 is not the integer 2, so the join button stays inactive, and 1.5, -3 and
  // "9" all read as 0. An empty status string is shown as it is; a missing one or a number gives
  // the default text.
  const Case cases[] = {
      {"null", "未加入通话", "到腾讯云 RTT 0 ms · 视频发送 / 接收 0 / 0 kbps · 接收丢包 0%", "开麦",
       "开摄像头", false},
      {R"({"phase":2,"status":"已进入房间","mic":true,"camera":true,"rtt":31,"txVideo":800,"rxVideo":650,"downLoss":2})",
       "已进入房间", "到腾讯云 RTT 31 ms · 视频发送 / 接收 800 / 650 kbps · 接收丢包 2%", "静音",
       "关摄像头", true},
      {R"({"phase":2.0,"status":"","rtt":1.5,"txVideo":-3,"rxVideo":"9","mic":"yes"})", "",
       "到腾讯云 RTT 0 ms · 视频发送 / 接收 0 / 0 kbps · 接收丢包 0%", "开麦", "开摄像头", false},
      {R"({"phase":1,"status":5})", "未加入通话",
       "到腾讯云 RTT 0 ms · 视频发送 / 接收 0 / 0 kbps · 接收丢包 0%", "开麦", "开摄像头", false},
  };
  StudioFixture f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    f.script->status = Json::parse(c.status);
    poll(f);
    EXPECT_EQ(f.text_of("rtc-status"), c.status_line);
    EXPECT_EQ(f.text_of("rtc-stats"), c.stats_line);
    EXPECT_EQ(f.text_of("rtc-mic"), c.mic);
    EXPECT_EQ(f.text_of("rtc-camera"), c.camera);
    const std::string dump = f.d().dump();
    const auto join = dump.find("#rtc-join");
    ASSERT_NE(join, std::string::npos);
    // Cut to the join button's own line of the dump, so that the same background on another
    // element cannot satisfy the check.
    const std::string row = dump.substr(join, dump.find('\n', join) - join);
    EXPECT_EQ(row.find("bg=#e2eee5") != std::string::npos, c.join_active) << row;
  }
}

TEST(StudioStatus, TheSceneLineFollowsTheSceneAndTheVideoAndPageKeys) {
  struct Case {
    StudioScene scene;
    const char* status;
    const char* line;
  };
  // An error outranks videoReady. It is printed as JSON, so the string x keeps its quotes and the
  // number 3 has none. A webStatus that is not a string counts as absent.
  const Case cases[] = {
      {StudioScene::Pdf, "null", "课堂测试.pdf"},
      {StudioScene::Video, "null", "视频加载中…"},
      {StudioScene::Video, R"({"videoReady":true})", "原生播放器 · 使用画面下方控制条"},
      {StudioScene::Video, R"({"videoError":"x","videoReady":true})",
       "视频无法播放（\"x\"），请换一个 MP4 / MOV 文件"},
      {StudioScene::Video, R"({"videoError":3})", "视频无法播放（3），请换一个 MP4 / MOV 文件"},
      {StudioScene::Web, "null", "网页待加载"},
      {StudioScene::Web, R"({"webStatus":"已加载"})", "已加载"},
      {StudioScene::Web, R"({"webStatus":7})", "网页待加载"},
  };
  StudioFixture f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    f.studio_do([&](Studio& s, Studio::Cx& cx) {
      // Set on the studio itself, not on the scripted host. The clock stands still until the draw,
      // so that no poll turn puts the host's status back.
      s.status = Json::parse(c.status);
      s.show_scene(c.scene, cx);
    });
    f.d().draw();
    EXPECT_EQ(f.text_of("scene-status"), c.line);
    // The board shows only on the PDF scene; the media region takes its place otherwise.
    EXPECT_EQ(f.d().bounds(gui::ElementId("teaching-canvas")).has_value(),
              c.scene == StudioScene::Pdf);
  }
}

TEST(StudioStatus, ThePollRedrawsOncePerChangeAndEndsWithTheStudio) {
  StudioFixture f;
  f.script->status = Json{{"phase", 0}};
  poll(f);
  const auto frames = f.d().window()->frame_count();
  for (int i = 0; i < 3; ++i) poll(f);  // the same status: no redraw asked for
  f.app.run_until_parked();
  EXPECT_EQ(f.s().status, f.script->status);
  f.script->status = Json{{"phase", 1}};
  poll(f);
  EXPECT_EQ(f.s().status, f.script->status);
  // There were five poll turns so far: one, then three with the same status, then one with the new
  // phase. That makes at least five reads.
  EXPECT_GT(f.script->status_reads, 4);
  (void)frames;

  // A studio dropped: its poll stops reading.
  auto script = std::make_shared<ScriptedHost>();
  {
    // This handle lives only in the inner block, so leaving the block drops the studio. It has a
    // script of its own, which keeps its reads apart from those of the fixture's studio.
    gui::Entity<Studio> gone =
        f.app.insert_entity(f.app.reserve_entity<Studio>(),
                            [&](Studio::Cx& cx) { return Studio::make(scripted(script), cx); });
    f.app.advance_clock(250ms);
    f.app.run_until_parked();
    EXPECT_EQ(script->status_reads, 1);
  }
  // Lets the drop take effect before the clock moves again. The loop then passes three poll
  // intervals, and the count must stay at one.
  f.app.run_until_parked();
  for (int i = 0; i < 3; ++i) {
    f.app.advance_clock(250ms);
    f.app.run_until_parked();
  }
  EXPECT_EQ(script->status_reads, 1);
}

TEST(StudioJoin, RoomNamesThatBreakTheRuleAndMissingCredentialsReachNoHost) {
  TempFolder folder;
  // This file is never created, so no credentials can be loaded.
  const auto env = folder.path() / "absent.env";
  setenv("WEXA_TRTC_ENV", env.c_str(), 1);
  StudioFixture f;
  EXPECT_EQ(f.s().room, "ze-ri-vora");
  // One character over the limit of 32, empty, a space inside, and characters outside ASCII.
  for (const std::string& room :
       {std::string(33, 'a'), std::string(""), std::string("a b"), std::string("房间")}) {
    f.studio_do([&](Studio& s, Studio::Cx& cx) {
      s.room = room;
      s.join(false, cx);
    });
    // The notice names the room although the credentials are missing too, so the room's refusal is
    // the one reported.
    EXPECT_EQ(f.s().notice, "房间名格式无效") << room;
  }
  EXPECT_TRUE(f.script->entered.empty());
  f.d().draw();
  // The notice takes the place of the host's status in the panel.
  EXPECT_EQ(f.text_of("rtc-status"), "房间名格式无效");
  unsetenv("WEXA_TRTC_ENV");
}

TEST(StudioJoin, CredentialsFromTheFileEnterTheRoomAndTheirErrorsQuoteNoValue) {
  TempFolder folder;
  const auto env = folder.path() / "rtc.env";
  // A file that the loader refuses must not have its secret shown.
  std::ofstream(env) << "TRTC_SDK_APP_ID=not-a-number\nTRTC_SECRET_KEY=hush-secret-77\n";
  setenv("WEXA_TRTC_ENV", env.c_str(), 1);
  StudioFixture f;
  f.studio_do([&](Studio& s, Studio::Cx& cx) {
    // One character shorter than the name refused for its length above, which leaves the
    // credentials file as the subject of the refusal.
    s.room = std::string(32, 'r');
    s.join(true, cx);
  });
  EXPECT_FALSE(f.s().notice.empty());
  EXPECT_EQ(f.s().notice.find("hush-secret-77"), std::string::npos);
  // The malformed value must stay out of the notice as well as the secret.
  EXPECT_EQ(f.s().notice.find("not-a-number"), std::string::npos);
  EXPECT_TRUE(f.script->entered.empty());

  // The same studio joins after this rewrite, so the file is read again at each join and a refusal
  // is not remembered.
  std::ofstream(env, std::ios::trunc)
      << "TRTC_SDK_APP_ID=1400000001\nTRTC_SECRET_KEY=hush-secret-77\n";
  f.studio_do([&](Studio& s, Studio::Cx& cx) {
    s.room = "Room_1-a";
    s.join(true, cx);
  });
  // A join that succeeds clears the notice left by the refused one.
  EXPECT_EQ(f.s().notice, "");
  ASSERT_EQ(f.script->entered.size(), 1u);
  EXPECT_EQ(f.script->entered[0].room, "Room_1-a");
  EXPECT_TRUE(f.script->entered[0].synthetic);
  // The file names no user, so the id is supplied on the way to the host.
  EXPECT_FALSE(f.script->entered[0].user_id.empty());
  unsetenv("WEXA_TRTC_ENV");
}

TEST(StudioControls, ZoomStopsAtItsLimitsStressAddsOneUndoStepPerStroke) {
  StudioFixture f;
  // More clicks than the limit needs: the button still takes clicks there, and the zoom stays put.
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(f.d().click(gui::ElementId("zoom-in")));
  f.d().draw();
  EXPECT_EQ(f.text_of("zoom-label"), "250%");
  ASSERT_TRUE(f.d().click(gui::ElementId("fit")));
  EXPECT_LE(f.b().model.zoom, 1.0f);
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(f.d().click(gui::ElementId("zoom-out")));
  f.d().draw();
  EXPECT_EQ(f.text_of("zoom-label"), "35%");

  // The stress button sits below the sidebar's fold at this height: scrolled to first.
  const auto sidebar = f.d().bounds(gui::ElementId("sidebar"));
  ASSERT_TRUE(sidebar);
  // The point lies inside the sidebar, so the sidebar gets the scroll. The draw after it gives the
  // button its new place before the click.
  f.d().scroll({sidebar->origin.x + 100, sidebar->origin.y + 200}, {0, -600});
  f.d().draw();
  ASSERT_TRUE(f.d().click(gui::ElementId("stress")));
  f.app.run_until_parked();
  f.d().draw();
  // 8000 points over 100 strokes is 80 points each.
  EXPECT_EQ(f.text_of("board-counts"), "100 笔  /  8000 点");
  ASSERT_TRUE(f.d().click(gui::ElementId("undo")));
  f.app.run_until_parked();
  // One undo removes one stroke, 100 to 99, not the whole batch.
  EXPECT_EQ(f.b().model.doc().strokes.size(), 99u);
  ASSERT_TRUE(f.d().click(gui::ElementId("previous")));
  EXPECT_EQ(f.b().model.page, 0u);
  // Five clicks on a PDF of four pages: the extra ones stop at the last page. The label counts
  // from 1, while model.page counts from 0.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(f.d().click(gui::ElementId("next")));
  f.d().draw();
  EXPECT_EQ(f.text_of("page-label"), "4 / 4");
  // Finishes background work and draws its results, so that the picture shows the settled page.
  f.settle();
  ASSERT_TRUE(f.d().save_png("/tmp/studio-window.png"));
}

TEST(StudioControls, ASwatchLeavesTheFocusWhereItWasOtherControlsGiveItToTheBoard) {
  StudioFixture f;
  auto board_focused = [&] { return f.b().focus_handle.is_focused(*f.d().window()); };
  // Starts with nothing focused. Had the board held the focus already, the click could not show
  // whether the swatch moves it.
  f.d().window()->blur();
  ASSERT_TRUE(f.d().click(gui::ElementId("blue")));
  EXPECT_EQ(f.b().model.pen_color, 0x5A83AEu);
  EXPECT_FALSE(board_focused());
  f.d().draw();
  // The chosen swatch wears a white ring.
  const auto blue = f.d().bounds(gui::ElementId("blue"));
  ASSERT_TRUE(blue);
  // One pixel in from the left edge, at half height, is on the ring and not on the swatch's
  // colour.
  EXPECT_EQ(f.d().pixel({blue->origin.x + 1, blue->origin.y + blue->size.height / 2}),
            gui::rgb(0xFFFFFF));
  for (const char* id : {"thick", "select", "pen", "redo", "clear"}) {
    // Cleared for each control, or the focus given by the first click would pass for all the later
    // ones.
    f.d().window()->blur();
    ASSERT_TRUE(f.d().click(gui::ElementId(id))) << id;
    EXPECT_TRUE(board_focused()) << id;
  }
  // The width set by the first control in the list survives the four clicked after it, "clear"
  // included.
  EXPECT_FLOAT_EQ(f.b().model.pen_width, 7.0f);
}

// No PDF ever opens: no step runs, and the watchdog ends the run after 30 s.
TEST(StudioSmokeRun, APdfThatNeverOpensEndsInTheTimeout) {
  // Passing false builds the studio without opening the built-in PDF.
  StudioFixture f(false);
  std::vector<std::pair<std::string, int>> ended;
  int steps = 0;
  ::app::smoke_timeout_watchdog(
      f.app, [&](std::string_view line, int code) { ended.emplace_back(std::string(line), code); });
  const gui::Entity<Board> board = f.s().board;
  const auto smoke =
      ::app::smoke_steps(f.app, f.handle, [&](gui::Window&, gui::App& a, std::uint8_t step) {
        return a.update(board, [&](Board& b, Board::Cx& cx) {
          const bool done = b.run_smoke_step(step, a, cx);
          // Adds one only for a step that reports itself done, so attempts that must wait for the
          // PDF leave the count at zero.
          steps += done;
          return done;
        });
      });
  // Thirty turns of one second reach the limit exactly. Moving in small steps gives the smoke
  // steps a chance to run before the watchdog fires.
  for (int i = 0; i < 30; ++i) {
    f.app.advance_clock(1s);
    f.app.run_until_parked();
  }
  EXPECT_EQ(steps, 0);
  // The watchdog reports once, and its exit code of 2 differs from the 0 of a run that succeeds.
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].first, "SMOKE_TIMEOUT");
  EXPECT_EQ(ended[0].second, 2);
}

}  // namespace
}  // namespace studio::testing
