#include "student_timetable.hpp"

#include "utc_text.hpp"

namespace local_service {
namespace {

constexpr std::int64_t kMinute = 60'000;
constexpr const char* kUtcSeconds = "%Y-%m-%dT%H:%M:%SZ";

// The ids the own study profile (study-student.own.profile.json) names for these courses and
// their teachers, so that its course list, held classes and homework meet them.
constexpr const char* kHsk = "5e6f7a8b-9c0d-4e1f-8a2b-3c4d5e6f7a8b";
constexpr const char* kReading = "7a8b9c0d-1e2f-4a3b-8c4d-5e6f7a8b9c0d";
constexpr const char* kArchived = "6f7a8b9c-0d1e-4f2a-9b3c-4d5e6f7a8b9c";
constexpr const char* kWang = "0b4f5a52-6a1e-4c83-9d2e-1f7a3c9e5b10";
constexpr const char* kLi = "1c5b6a63-7b2f-4d94-8e3f-2a8b4d0f6c21";

struct LessonPlan {
  const char* id;
  const char* course;
  const char* title;
  std::int64_t starts_after_ms;  // of now
  std::int64_t length_ms;
};

}  // namespace

StudentTimetable student_timetable(const Json& course_sample, const Json& lesson_sample,
                                   std::int64_t now_unix_ms) {
  StudentTimetable made;
  const struct {
    const char* id;
    const char* title;
    const char* teacher;
    const char* status;
  } courses[] = {{kHsk, "HSK 1", kWang, "active"},
                 {kReading, "少儿阅读", kLi, "active"},
                 {kArchived, "少儿识字", kWang, "archived"}};
  for (const auto& c : courses)
    made.courses.push_back(filled(course_sample, {{"/id", c.id},
                                                  {"/title", c.title},
                                                  {"/teacherIds", Json::array({c.teacher})},
                                                  {"/status", c.status},
                                                  {"/version", "1"}}));
  // Past ones first, then the class in progress, the next one and later ones; the list is in no
  // order the client may rely on.
  const LessonPlan lessons[] = {
      {"3d4e5f6a-7b8c-4d9e-8f0a-1b2c3d4e5f6a", kArchived, "复习：认字", -14 * 24 * 60 * kMinute,
       45 * kMinute},
      {"4e5f6a7b-8c9d-4e0f-9a1b-2c3d4e5f6a7b", kHsk, "第 2 课 · 数字", -24 * 60 * kMinute,
       45 * kMinute},
      {"5f6a7b8c-9d0e-4f1a-8b2c-3d4e5f6a7b8c", kHsk, "第 3 课 · 家人", -15 * kMinute, 45 * kMinute},
      {"6a7b8c9d-0e1f-4a2b-9c3d-4e5f6a7b8c9d", kReading, "", 90'000, 45 * kMinute},
      // Later ones, so that a service left running still has a next lesson.
      {"7b8c9d0e-1f2a-4b3c-8d4e-5f6a7b8c9d0e", kHsk, "第 4 课 · 颜色", 24 * 60 * kMinute,
       45 * kMinute},
      {"8c9d0e1f-2a3b-4c4d-9e5f-6a7b8c9d0e1f", kReading, "绘本：小种子", 7 * 24 * 60 * kMinute,
       45 * kMinute},
  };
  for (const LessonPlan& l : lessons) {
    const std::int64_t start = now_unix_ms + l.starts_after_ms;
    Json lesson =
        filled(lesson_sample, {{"/id", l.id},
                               {"/courseId", l.course},
                               {"/title", l.title},
                               {"/startsAt", utc_text(start / 1000, kUtcSeconds)},
                               {"/endsAt", utc_text((start + l.length_ms) / 1000, kUtcSeconds)},
                               {"/timeZone", "Asia/Shanghai"},
                               {"/status", "scheduled"},
                               {"/version", "1"}});
    made.lessons.push_back(std::move(lesson));
  }
  return made;
}

}  // namespace local_service
