// A student's class state as the window checks hand it to the classroom view: the fixture's
// fields, and the notices the view makes from one such state to the next.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "classroom_fixture.hpp"
#include "desktop/classroom/student_state.hpp"

namespace classroom::testing {
namespace {

using Items = std::vector<std::pair<std::string, bool>>;

std::optional<Items> items(const ClassroomView& v) {
  if (!v.permit_notices) return std::nullopt;
  Items out;
  for (const PermitNotice& n : *v.permit_notices) out.emplace_back(n.icon, n.granted);
  return out;
}

TEST(StudentState, OneTeacherNoRewardCameraOnScreenOff) {
  const struct {
    bool board, audio;
  } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  for (const auto& c : cases) {
    const auto s = student_state("上课中 00:12 · 操作需老师授权", c.board, c.audio);
    EXPECT_EQ(s.status_line, "上课中 00:12 · 操作需老师授权");
    EXPECT_TRUE(s.notice_line.empty());
    EXPECT_FALSE(s.is_teacher);
    ASSERT_EQ(s.participants.size(), 1u);
    EXPECT_EQ(s.participants[0].label, "老师");
    EXPECT_EQ(s.participants[0].id, "t");
    EXPECT_TRUE(s.participants[0].is_teacher);
    EXPECT_EQ(s.participants[0].reward_count, 0u);
    EXPECT_EQ(s.own_reward_count, 0u);
    EXPECT_EQ(s.operation_allowed, c.board);
    EXPECT_EQ(s.can_write_board, c.board);
    EXPECT_EQ(s.can_publish_audio, c.audio);
    EXPECT_TRUE(s.can_publish_video);
    EXPECT_FALSE(s.can_share_screen);
  }
}

TEST(StudentState, NoticesFollowTheGrantsFromTheSecondStateOn) {
  ClassroomFixture f;
  auto apply = [&](workspace::room::ClassroomRoomState s) {
    f.push(std::move(s));
    return items(f.v());
  };
  // The first state, whatever it grants, shows nothing.
  EXPECT_EQ(apply(student_state("上课中 00:12 · 操作需老师授权", false, true)), std::nullopt);
  EXPECT_FALSE(f.board().editable());
  EXPECT_EQ(apply(student_state("上课中 00:13 · 老师已授权操作", true, true)),
            (Items{{"pen", true}}));
  EXPECT_TRUE(f.board().editable());
  EXPECT_EQ(apply(student_state("上课中 00:14 · 操作需老师授权", false, false)),
            (Items{{"lock", false}, {"mic-off", false}}));
  EXPECT_FALSE(f.board().editable());
  EXPECT_EQ(f.board().model.tool, scene::Tool::Select);
  // Every grant changed at once: board, audio, video, screen, in that order.
  auto none = student_state("上课中 00:15", false, false);
  none.can_publish_video = false;
  (void)apply(none);
  auto all = student_state("上课中 00:16", true, true);
  all.can_share_screen = true;
  EXPECT_EQ(apply(all), (Items{{"pen", true}, {"mic", true}, {"camera", true}, {"screen", true}}));
}

}  // namespace
}  // namespace classroom::testing
