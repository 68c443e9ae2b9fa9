// The alerts of one roster student: every kind in its order, the literacy threshold, the missed
// class's local date, and the course a student without a next lesson is scheduled in.
#include <gtest/gtest.h>

#include "core/base/rfc3339.hpp"
#include "desktop/product/student_alerts.hpp"
#include "fixed_zone.hpp"

namespace product::testing {
namespace {

using model::service::RosterStudent;
using Kind = StudentAlert::Kind;

RosterStudent calm() {
  RosterStudent s;
  s.user_id = "u1";
  s.display_name = "小明";
  s.courses.resize(2);
  s.courses[0].id = "c-other";
  s.courses[1].id = "c-mine";
  s.next_lesson.emplace();
  return s;
}

TEST(StudentAlerts, AllKindsInOrderAndTheFirstDecides) {
  FixedZone zone("Asia/Shanghai");
  control::Course mine;
  mine.id = "c-mine";
  mine.teacher_ids = {"me"};
  const std::vector<control::Course> courses = {mine};

  EXPECT_FALSE(students::student_alerts(calm(), courses, "me"));
  RosterStudent s = calm();
  s.homework.to_review = 2;
  s.homework.overdue = 3;
  s.last_class.emplace();
  s.last_class->started_at = *base::rfc3339::parse_ms("2030-03-01T23:30:00Z");  // 2 March here
  s.literacy.emplace();
  s.literacy->counts.due = 12;
  s.next_lesson.reset();
  auto item = students::student_alerts(s, courses, "me");
  ASSERT_TRUE(item);
  EXPECT_EQ(item->texts, (std::vector<std::string>{"交了 2 份作业，等你批改",
                                                   "3 份作业过了截止还没交", "03-02 那节课缺课",
                                                   "有 12 个字该复习了", "还没有排下一节课"}));
  EXPECT_EQ(item->action.kind, Kind::Review);
  EXPECT_EQ(item->action.student_id, "u1");

  struct Single {
    void (*set)(RosterStudent&);
    Kind kind;
  };
  const Single singles[] = {
      {[](RosterStudent& r) { r.homework.overdue = 1; }, Kind::Record},
      {[](RosterStudent& r) { r.last_class.emplace(); }, Kind::Lessons},
      {[](RosterStudent& r) {
         r.literacy.emplace();
         r.literacy->counts.due = 12;
       },
       Kind::AssignReview},
  };
  for (const Single& one : singles) {
    RosterStudent r = calm();
    one.set(r);
    item = students::student_alerts(r, courses, "me");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->action.kind, one.kind);
    EXPECT_EQ(item->texts.size(), 1u);
  }
  // Eleven characters due is not yet a reason; an attended class is none either.
  RosterStudent r = calm();
  r.literacy.emplace();
  r.literacy->counts.due = 11;
  r.last_class.emplace();
  r.last_class->attended = true;
  EXPECT_FALSE(students::student_alerts(r, courses, "me"));

  // No next lesson: the course the user teaches, else the first; none without courses.
  r = calm();
  r.next_lesson.reset();
  item = students::student_alerts(r, courses, "me");
  ASSERT_TRUE(item);
  EXPECT_EQ(item->action.kind, Kind::Schedule);
  EXPECT_EQ(item->action.course_id, "c-mine");
  item = students::student_alerts(r, courses, "someone else");
  ASSERT_TRUE(item);
  EXPECT_EQ(item->action.course_id, "c-other");
  r.courses.clear();
  EXPECT_FALSE(students::student_alerts(r, courses, "me"));
}

}  // namespace
}  // namespace product::testing
