// The live-class checks' small steps on a joined free board of the local classroom service:
// leaving by role, the board-write grant as the participant record gives it, and pictures of
// the window with a path that cannot reach the file system.
#include <QImage>

#include <filesystem>
#include <limits>
#include <thread>

#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/cloud_scene_checks/probes.hpp"
#include "desktop/product/check/elsewhere_steps.hpp"
#include "desktop/product/check/live_probes.hpp"
#include "desktop/product/check/product_steps.hpp"
#include "product_check_fixture.hpp"
#include "support/board_probe.hpp"

namespace product::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using base::json::Json;

class LiveProbes : public ProductFixture {
 protected:
  void TearDown() override {
    ::unsetenv("WEXA_MEDIA_ROLE");
    ProductFixture::TearDown();
  }
  gui::Entity<ClassView> joined() {
    open();
    sign_in("teacher");
    enter_free_board();
    return *state().classroom;
  }
};

TEST(LiveProbeRules, TheBoardGrantIsOnlyAJsonTrue) {
  const std::pair<Json, bool> cases[] = {
      {Json{{"canWriteBoard", true}}, true},
      {Json{{"canWriteBoard", false}}, false},
      {Json{{"canWriteBoard", "true"}}, false},
      {Json{{"canWriteBoard", 1}}, false},
      {Json::object(), false},
      {Json::array({true}), false},
  };
  for (const auto& [participant, expected] : cases)
    EXPECT_EQ(check::can_write_board(participant), expected) << participant.dump();
}

TEST(LiveProbeRules, ScreenBoundsBecomeWhole32BitNumbers) {
  constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
  const std::pair<double, int> cases[] = {{12.9, 12},
                                          {-12.9, -12},
                                          {1e12, kMax},
                                          {-1e12, kMin},
                                          {std::numeric_limits<double>::quiet_NaN(), 0},
                                          {std::numeric_limits<double>::infinity(), kMax}};
  for (const auto& [value, expected] : cases)
    EXPECT_EQ(check::screen_coordinate(value), expected) << value;
}

// The lesson scheduled elsewhere is three hours later in each text's own offset, also where the
// zone's offset changes within those hours; nothing wraps past the last writable year.
TEST(LiveProbeRules, ALessonThreeHoursLaterKeepsEachTextsOffset) {
  const std::pair<const char*, std::expected<std::string, std::string>> cases[] = {
      {"2030-01-02T23:30:00+08:00", "2030-01-03T02:30:00+08:00"},
      // London moves to +01:00 at 01:00 that night: the text keeps its +00:00.
      {"2026-03-29T00:30:00+00:00", "2026-03-29T03:30:00+00:00"},
      {"2026-11-01T00:30:00-04:00", "2026-11-01T03:30:00-04:00"},
      {"2030-01-02T23:30:00.250+05:30", "2030-01-03T02:30:00.250+05:30"},
      {"9999-12-31T20:59:59-00:00", "9999-12-31T23:59:59+00:00"},
      {"9999-12-31T21:00:00+00:00", std::unexpected(std::string("date out of range"))},
      {"9999-12-31T23:00:00-02:00", std::unexpected(std::string("date out of range"))},
      {"下周三",
       std::unexpected(std::string(
           "called `Result::unwrap()` on an `Err` value: \"下周三\" is no RFC 3339 time"))},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(check::shifted_keeping_offset(text, check::kElsewhereShiftSeconds), expected) << text;
  EXPECT_EQ(check::shifted_keeping_offset("2030-01-02T23:30:00Z",
                                          std::numeric_limits<std::int64_t>::max()),
            std::unexpected(std::string("date out of range")));
}

TEST_F(LiveProbes, TheTeacherStopsTheConnectionAndAnyOtherRoleLeavesTheCall) {
  const auto room = joined();
  // Without a role the step cannot know how to leave.
  EXPECT_EQ(check::leave_by_media_role(app, window, room),
            std::unexpected(std::string("media role: WEXA_MEDIA_ROLE is not present")));
  ::setenv("WEXA_MEDIA_ROLE", "student", 1);
  ASSERT_TRUE(check::leave_by_media_role(app, window, room));
  EXPECT_FALSE(app.read(room).call.join_wanted);
  EXPECT_TRUE(app.read(room).room.state().joined);
  with_root([&](ProductRoot&, ProductRoot::Cx& cx) {
    cx.update(room, [](ClassView& v, ClassView::Cx&) { v.call.join_wanted = true; });
  });
  ::setenv("WEXA_MEDIA_ROLE", "teacher", 1);
  ASSERT_TRUE(check::leave_by_media_role(app, window, room));
  EXPECT_TRUE(app.read(room).call.join_wanted);
  bool stopped = false;
  for (int i = 0; i < 400 && !stopped; ++i) {
    std::this_thread::sleep_for(10ms);
    const auto s = app.read(room).room.state();
    stopped = s.left || !s.joined;
  }
  EXPECT_TRUE(stopped);
}

TEST_F(LiveProbes, TheLocalGrantAndWindowPictures) {
  const auto room = joined();
  // The teacher's own record in the free board.
  const Json participant = app.read(room).state.participant;
  EXPECT_EQ(check::local_can_write_board(app, window, room), check::can_write_board(participant));
  with_root([&](ProductRoot&, ProductRoot::Cx& cx) {
    cx.update(room,
              [](ClassView& v, ClassView::Cx&) { v.state.participant["canWriteBoard"] = "true"; });
  });
  EXPECT_EQ(check::local_can_write_board(app, window, room), false);

  const fs::path shot = home.folder / "window.png";
  EXPECT_EQ(check::capture_window_file(app, window, shot.string()), true);
  EXPECT_FALSE(QImage(QString::fromStdString(shot.string())).isNull());
  const std::string with_nul = shot.string() + std::string("\0.png", 5);
  EXPECT_EQ(check::capture_window_file(app, window, with_nul), false);
  EXPECT_EQ(check::screencapture_window_file(app, window, with_nul), false);
  // Offscreen there is no display server to grab from.
  EXPECT_EQ(check::screencapture_window_file(app, window, (home.folder / "screen.png").string()),
            false);
  EXPECT_FALSE(fs::exists(home.folder / "screen.png"));
  app.close_window(window);
  EXPECT_EQ(check::capture_window_file(app, window, shot.string()),
            std::unexpected(std::string("window not found")));
}

// A joined free board whose PDF takes the test's four strokes on its first page and is then
// turned; the hand-over probe as the media check polls it.
class PageTurn : public LiveProbes {
 protected:
  void SetUp() override {
    LiveProbes::SetUp();
    room = joined();
    board = app.read(app.read(room).classroom).board;
  }
  template <class Step>
  void on_room(Step step) {
    with_root([&](ProductRoot&, ProductRoot::Cx& cx) {
      cx.update(room, [&](ClassView& v, ClassView::Cx& c) { step(v, c); });
    });
  }
  template <class Step>
  void on_board(Step step) {
    with_root([&](ProductRoot&, ProductRoot::Cx& cx) {
      cx.update(board, [&](scene::Board& b, scene::Board::Cx& bcx) { step(b, bcx); });
    });
  }
  std::expected<bool, std::string> handed_over() {
    return check::page_turn_ink_handed_over(app, window, room);
  }
  template <class Done>
  bool settle_board(Done done) {
    for (int i = 0; i < 400 && !done(); ++i) {
      (void)app.run_until_idle();
      std::this_thread::sleep_for(10ms);
      app.advance_clock(50ms);
      driver->draw();
    }
    return done();
  }
  std::size_t strokes() {
    return static_cast<std::size_t>(std::ranges::count_if(
        app.read(board).model.doc.objects,
        [](const scene::SceneObject& o) { return o.as<scene::InkContent>(); }));
  }
  void four_strokes() {
    for (int i = 0; i < 4; ++i)
      on_room([](ClassView& v, ClassView::Cx& c) {
        for (std::uint64_t step : {0u, 10u, 20u, 51u}) v.draw_test_stroke(step, c);
      });
    ASSERT_TRUE(settle_board([&] {
      return strokes() == 4 && check::free_board_settled(app, window, root).value_or(false);
    }));
  }
  gui::Entity<ClassView> room;
  gui::Entity<scene::Board> board;
};

// Handed over only once none of the four strokes is shown, no live preview is left and the board
// has caught up.
TEST_F(PageTurn, TheSharedPdfHandsTheInkOverOnlyWhenNothingOfItIsShown) {
  // A shared PDF of three pages.
  const fs::path pdf = write_pdf(home.folder, 3);
  on_room([&](ClassView& v, ClassView::Cx& c) {
    c.update(v.live_document, [&](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx& scx) {
      s.send_local_file(pdf, scene::Vec2{0, 0}, scx);
    });
  });
  std::optional<scene::Id> shared;
  ASSERT_TRUE(settle_board([&] {
    for (const auto& o : app.read(board).model.doc.objects)
      if (o.as<scene::PdfContent>() && app.read(board).pdf_page_info(o.id)) shared = o.id;
    return shared.has_value() && check::free_board_settled(app, window, root).value_or(false);
  })) << app.read(app.read(room).live_document).status_text;
  four_strokes();
  // The four strokes still shown on page 0.
  EXPECT_EQ(handed_over(), false);
  on_room([](ClassView& v, ClassView::Cx& c) { v.drive_pdf_test(0, c); });
  // A live preview left on the board holds the hand-over back.
  on_board([](scene::Board& b, scene::Board::Cx&) {
    scene::BoardProbe::live(b).strokes.push_back(scene::live::LiveStrokePreview{});
  });
  EXPECT_EQ(handed_over(), false);
  on_board([](scene::Board& b, scene::Board::Cx&) { scene::BoardProbe::live(b).strokes.clear(); });
  EXPECT_TRUE(settle_board([&] { return handed_over().value_or(false); }));
  const auto last = handed_over();
  EXPECT_EQ(last, true) << (last ? "" : last.error());
  // The shared view shows the second page, counting from 0.
  const auto views = app.update(app.read(room).live_document,
                                [](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx& c) {
                                  return cloud_scene_checks::check_list(s, c);
                                });
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views[0], std::pair(*shared, std::uint64_t{1}));
}

// A PDF of the board's own keeps no shared view: once its strokes are hidden by the turn, the
// probe has no shared page to read and fails outright.
TEST_F(PageTurn, APdfOfTheBoardsOwnFailsTheProbeOutright) {
  on_board([](scene::Board& b, scene::Board::Cx& bcx) {
    b.pictures().insert_pdf(b, scene::BuiltinPdf{}, scene::Vec2{0, 0}, bcx);
  });
  ASSERT_TRUE(settle_board([&] {
    return std::ranges::any_of(app.read(board).model.doc.objects, [](const scene::SceneObject& o) {
      return o.as<scene::PdfContent>() != nullptr;
    });
  }));
  four_strokes();
  EXPECT_EQ(handed_over(), false);
  on_room([](ClassView& v, ClassView::Cx& c) { v.drive_pdf_test(0, c); });
  EXPECT_TRUE(settle_board([&] { return !handed_over().has_value(); }));
  EXPECT_EQ(handed_over(), std::unexpected(std::string("the board shows no shared PDF view")));
}

}  // namespace
}  // namespace product::testing
