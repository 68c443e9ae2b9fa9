// The live-class checks' small steps on a joined free board of the local classroom service:
// leaving by role, the board-write grant as the participant record gives it, and pictures of
// the window with a path that cannot reach the file system.
#include <QImage>

#include <filesystem>
#include <limits>
#include <thread>

#include "desktop/product/check/elsewhere_steps.hpp"
#include "desktop/product/check/live_probes.hpp"
#include "product_fixture.hpp"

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
      {Json{{"canWriteBoard", true}}, true},     {Json{{"canWriteBoard", false}}, false},
      {Json{{"canWriteBoard", "true"}}, false},  {Json{{"canWriteBoard", 1}}, false},
      {Json::object(), false},                   {Json::array({true}), false},
  };
  for (const auto& [participant, expected] : cases)
    EXPECT_EQ(check::can_write_board(participant), expected) << participant.dump();
}

TEST(LiveProbeRules, ScreenBoundsBecomeWhole32BitNumbers) {
  constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
  const std::pair<double, int> cases[] = {{12.9, 12},   {-12.9, -12}, {1e12, kMax},
                                          {-1e12, kMin}, {std::numeric_limits<double>::quiet_NaN(), 0},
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
      {"下周三", std::unexpected(std::string(
                     "called `Result::unwrap()` on an `Err` value: \"下周三\" is no RFC 3339 time"))},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(check::shifted_keeping_offset(text, check::kElsewhereShiftSeconds), expected) << text;
  EXPECT_EQ(check::shifted_keeping_offset("2030-01-02T23:30:00Z", std::numeric_limits<std::int64_t>::max()),
            std::unexpected(std::string("date out of range")));
}

TEST_F(LiveProbes, TheTeacherStopsTheConnectionAndAnyOtherRoleLeavesTheCall) {
  const auto room = joined();
  // Without a role the step cannot know how to leave.
  EXPECT_EQ(check::leave_by_media_role(app, window, room),
            std::unexpected(std::string("media role: WEXA_MEDIA_ROLE is not present")));
  ::setenv("WEXA_MEDIA_ROLE", "student", 1);
  ASSERT_TRUE(check::leave_by_media_role(app, window, room));
  EXPECT_FALSE(app.read(room).media_join_wanted);
  EXPECT_TRUE(app.read(room).room.state().joined);
  with_root([&](ProductRoot&, ProductRoot::Cx& cx) {
    cx.update(room, [](ClassView& v, ClassView::Cx&) { v.media_join_wanted = true; });
  });
  ::setenv("WEXA_MEDIA_ROLE", "teacher", 1);
  ASSERT_TRUE(check::leave_by_media_role(app, window, room));
  EXPECT_TRUE(app.read(room).media_join_wanted);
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
    cx.update(room, [](ClassView& v, ClassView::Cx&) { v.state.participant["canWriteBoard"] = "true"; });
  });
  EXPECT_EQ(check::local_can_write_board(app, window, room), false);

  const fs::path shot = home.folder / "window.png";
  EXPECT_EQ(check::capture_window_file(app, window, shot.string()), true);
  EXPECT_FALSE(QImage(QString::fromStdString(shot.string())).isNull());
  const std::string with_nul = shot.string() + std::string("\0.png", 5);
  EXPECT_EQ(check::capture_window_file(app, window, with_nul), false);
  EXPECT_EQ(check::screencapture_window_file(app, window, with_nul), false);
  // Offscreen there is no display server to grab from.
  EXPECT_EQ(check::screencapture_window_file(app, window, (home.folder / "screen.png").string()), false);
  EXPECT_FALSE(fs::exists(home.folder / "screen.png"));
  app.close_window(window);
  EXPECT_EQ(check::capture_window_file(app, window, shot.string()),
            std::unexpected(std::string("window not found")));
}

}  // namespace
}  // namespace product::testing
