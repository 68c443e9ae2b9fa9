/*
 * Decides whether someone belongs to a lesson's course by going from the lesson's record to its
 * course, then to the course's teachers and enrolments.
 */
#include "lesson_members.hpp"

#include <algorithm>

#include "routes_classes.hpp"

namespace local_service {
namespace {

const Json* record_with_id(const std::vector<Json>& list, const std::string& id) {
  const auto found = std::ranges::find_if(
      list, [&](const Json& record) { return record.value("id", std::string()) == id; });
  return found == list.end() ? nullptr : &*found;
}

// The member pointers pick the pair of lists, so lessons and courses share one lookup; the first
// list wins.
const Json* find_record(const State& state, const std::vector<Json> State::*first,
                        const std::vector<Json> State::*second, const std::string& id) {
  if (const Json* record = record_with_id(state.*first, id)) return record;
  return record_with_id(state.*second, id);
}

}  // namespace

bool lesson_member(State& state, const std::string& lesson, const Identity& who) {
  const Json* record = find_record(state, &State::lessons, &State::student_lessons, lesson);
  // The role counts only here: once a record exists, a teacher too must be named by the course or
  // actively enrolled.
  if (record == nullptr) return who.role == "teacher";
  const std::string course = record->value("courseId", std::string());
  if (const Json* c = find_record(state, &State::courses, &State::student_courses, course)) {
    const Json teachers = c->value("teacherIds", Json::array());
    if (teachers.is_array() && std::ranges::find(teachers, Json(who.user_id)) != teachers.end())
      return true;
  }
  // Reached also when the course has no record, so enrolments alone can still admit.
  return std::ranges::any_of(course_enrollments(state, course), [&](const Json& member) {
    const Json& enrollment = member["enrollment"];
    return enrollment["userId"] == who.user_id && enrollment["status"] == "active";
  });
}

}  // namespace local_service
