#pragma once
// The development student's own studio data: courses taught by other teachers than the local
// one (two active, one archived) and their lessons, one in progress, one starting 90 s after the
// given instant, later and past ones, so that a student signed in right after the start has
// something to enter. Times are relative to that instant, shapes those of the list fixtures.
#include <cstdint>
#include <vector>

#include "fixtures.hpp"

namespace local_service {

struct StudentTimetable {
  std::vector<Json> courses;
  std::vector<Json> lessons;
};

// `course_sample` and `lesson_sample`: the first items of the course and lesson list fixtures.
StudentTimetable student_timetable(const Json& course_sample, const Json& lesson_sample,
                                   std::int64_t now_unix_ms);

}  // namespace local_service
