// The board summary a live room gives the self-checks: the live document's settled answer and its
// courseware records, and the stored failure that ends the check instead.
#include <gtest/gtest.h>

#include "desktop/check_support/failure.hpp"
#include "desktop/cloud_scene/courseware/debug_line.hpp"
#include "room_fixture.hpp"

namespace room::testing {
namespace {

using cloud_scene::CloudScene;

TEST(RoomBoardSync, TheSettledAnswerThenTheCoursewareLinesOrTheFailureThatEndsTheCheck) {
  RoomFixture f(class_state());
  const auto summary = [&] {
    return f.with([](RoomView& v, RoomView::Cx& cx) { return v.board_sync_summary(cx); });
  };
  const auto scene = [&](auto change) {
    f.app.update(f.v().live_document, [&](CloudScene& s, CloudScene::Cx&) { change(s); });
  };
  f.advance(kRoomPollPeriod);
  // The fixture's class names no lesson the preparation can load: a failure kept by the board.
  const auto ended = check_support::caught([&] { return summary(); });
  ASSERT_FALSE(ended);
  EXPECT_EQ(ended.error().sentence, "课程编号无效");

  scene([](CloudScene& s) { s.lesson.preparation_error.clear(); });
  EXPECT_EQ(summary(), "ready=true ");

  scene([](CloudScene& s) { s.reading.busy = true; });
  EXPECT_EQ(summary(), "ready=false ");

  scene([](CloudScene& s) {
    s.reading.busy = false;
    s.courseware.controls[*base::Uuid::parse("00000000-0000-4000-8000-000000000001")].record =
        Json{{"revision", "2"}, {"hash", "h2"}};
  });
  const std::string line = cloud_scene::courseware::instance_debug_line(
      f.app.read(f.v().live_document).courseware.controls.begin()->second);
  EXPECT_EQ(summary(), "ready=true " + line);

  scene([](CloudScene& s) { s.reading.failure = "刷新失败"; });
  const auto reading = check_support::caught([&] { return summary(); });
  ASSERT_FALSE(reading);
  EXPECT_EQ(reading.error().sentence, "PDF view: 刷新失败");
}

}  // namespace
}  // namespace room::testing
