/*
 * Creates a course, an enrolment and a lesson through two control clients and hands back the ids a
 * test needs to reach them. make_lesson first loads both accounts, because the teacher's studio
 * supplies the route prefix and the two user ids go into the requests. The three requests then run
 * in a fixed order, as the enrolment and the lesson both name the course id from the first answer.
 * The first failure ends the run with its message, and what was created before it stays.
 */
#pragma once
// One lesson of a course the development teacher teaches and the development student is
// enrolled in, ten hours ahead, made through the service's own routes.
#include <chrono>
#include <expected>
#include <string>

#include "core/base/json.hpp"
#include "core/base/rfc3339.hpp"
#include "core/control/account_data.hpp"
#include "core/control/control_client.hpp"
#include "core/control/service_address.hpp"

namespace room::testing {

struct ClassSetup {
  std::string tenant;
  std::string course_id;
  std::string lesson_id;
};

inline std::expected<ClassSetup, std::string> make_lesson(const control::ControlClient& teacher,
                                                          const control::ControlClient& student) {
  using base::json::Json;
  auto teacher_account = control::load_account_data(teacher, std::nullopt);
  auto student_account = control::load_account_data(student, std::nullopt);
  // The teacher's account must have a studio, while the student's needs only to load, since the
  // lesson is made in the teacher's studio.
  if (!teacher_account || !teacher_account->studio) return std::unexpected("the teacher's studio");
  if (!student_account) return std::unexpected("the student's account");
  ClassSetup out;
  out.tenant = *teacher_account->studio;
  const std::string studio = *control::tenant_path(out.tenant, "");
  auto course = teacher.request<Json>(
      "POST", studio + "courses",
      Json{{"title", "直播课堂"}, {"teacherIds", Json::array({teacher_account->account.user.id})}});
  if (!course) return std::unexpected(course.error());
  out.course_id = (*course)["id"];
  auto enrolled = teacher.request<Json>("PUT", studio + "courses/" + out.course_id + "/enrollments",
                                        Json{{"userId", student_account->account.user.id},
                                             {"role", "student"},
                                             {"status", "active"},
                                             {"expectedVersion", "0"}});
  if (!enrolled) return std::unexpected(enrolled.error());
  // The clock is read once, so that the end, computed from the same value, is exactly 45 minutes
  // after the start.
  const auto starts = std::chrono::system_clock::now() + std::chrono::hours(10);
  // format_utc expects milliseconds since the epoch, and the system clock may count in a finer
  // unit.
  const auto ms = [](auto t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
  };
  auto lesson = teacher.request<Json>(
      "POST", studio + "lessons",
      Json{{"courseId", out.course_id},
           {"title", "直播课"},
           {"startsAt", base::rfc3339::format_utc(ms(starts))},
           {"endsAt", base::rfc3339::format_utc(ms(starts + std::chrono::minutes(45)))},
           {"timeZone", "Asia/Shanghai"}});
  if (!lesson) return std::unexpected(lesson.error());
  out.lesson_id = (*lesson)["id"];
  return out;
}

}  // namespace room::testing
