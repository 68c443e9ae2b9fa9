/*
 * Turns one roster student into at most one alert item. The checks run in a fixed order: homework
 * to review, overdue homework, a missed last class, characters due, no next lesson. Those that
 * hold append their text through add, and the first to hold also fixes the action, so the order of
 * the checks is their priority.
 */
#include "desktop/product/student_alerts.hpp"

#include <algorithm>

#include "desktop/product/lesson_times.hpp"

namespace product::students {

std::optional<AlertItem> student_alerts(const model::service::RosterStudent& student,
                                        std::span<const control::Course> courses,
                                        std::string_view user_id) {
  using Kind = StudentAlert::Kind;
  AlertItem item{student.user_id, student.display_name, {}, {}};
  std::optional<Kind> first;
  std::string course_id;
  auto add = [&](Kind kind, std::string text) {
    item.texts.push_back(std::move(text));
    if (!first) first = kind;
  };
  const auto& homework = student.homework;
  if (homework.to_review > 0)
    add(Kind::Review, "交了 " + std::to_string(homework.to_review) + " 份作业，等你批改");
  if (homework.overdue > 0)
    add(Kind::Record, std::to_string(homework.overdue) + " 份作业过了截止还没交");
  if (student.last_class && !student.last_class->attended) {
    const auto at = local_time_of_ms(student.last_class->started_at);
    add(Kind::Lessons, (at ? format_local(*at, "%m-%d") : std::string()) + " 那节课缺课");
  }
  if (student.literacy && student.literacy->counts.due >= kDueForReview)
    add(Kind::AssignReview, "有 " + std::to_string(student.literacy->counts.due) + " 个字该复习了");
  if (!student.next_lesson && !student.courses.empty()) {
    // course_id reaches the action only when scheduling is the first alert, so the search is
    // skipped once an earlier check has fired. A course absent from courses cannot match, since
    // its teachers are looked up there.
    if (!first || *first == Kind::Schedule) {
      course_id = student.courses.front().id;
      for (const auto& theirs : student.courses) {
        const auto course = std::ranges::find(courses, theirs.id, &control::Course::id);
        if (course != courses.end() &&
            std::ranges::find(course->teacher_ids, user_id) != course->teacher_ids.end()) {
          course_id = theirs.id;
          break;
        }
      }
    }
    add(Kind::Schedule, "还没有排下一节课");
  }
  if (!first) return std::nullopt;
  item.action = StudentAlert{*first, student.user_id, *first == Kind::Schedule ? course_id : ""};
  return item;
}

}  // namespace product::students
