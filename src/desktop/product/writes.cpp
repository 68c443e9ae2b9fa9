// The course page's, the lesson rows' and the studio form's writes, each one prepared request
// through the save gate, and the lesson editor that fills the lesson form.
#include <chrono>
#include <ctime>

#include "core/base/rfc3339.hpp"
#include "core/control/studio_path.hpp"
#include "desktop/product/product_root.hpp"

namespace product {

namespace {

using Cx = ProductRoot::Cx;

// The write's path under the current studio, every id one encoded segment.
std::optional<std::string> studio_write_path(const ProductRoot& root, std::string_view parts,
                                             std::initializer_list<std::string_view> ids) {
  // Without a current studio, or when the path cannot be built, the answer is nullopt. Callers ask
  // for the path before they build a body or touch the page, so in that case nothing is sent and
  // nothing on screen changes.
  const auto& studio = root.tenant_id();
  if (!studio) return std::nullopt;
  auto path = control::studio_path(*studio, parts, ids);
  if (!path) return std::nullopt;
  return std::move(*path);
}

// Starts from an explicit array so that a course without teachers goes out as [] and not as null.
Json teacher_list(const std::vector<std::string>& ids) {
  Json list = Json::array();
  for (const auto& id : ids) list.push_back(id);
  return list;
}

// Splits Unix seconds into calendar fields in the computer's own time zone. The fields land in a
// local struct, not in the buffer that plain localtime shares between callers.
std::tm local_time(std::int64_t unix_seconds) {
  const std::time_t t = static_cast<std::time_t>(unix_seconds);
  std::tm out{};
  ::localtime_r(&t, &out);
  return out;
}

// std::tm counts years from 1900 and months from 0, so both are shifted: tm_year 125, tm_mon 0 and
// tm_mday 9 become 9 January 2025.
std::chrono::year_month_day day_of(const std::tm& t) {
  return std::chrono::year_month_day{std::chrono::year(t.tm_year + 1900),
                                     std::chrono::month(unsigned(t.tm_mon + 1)),
                                     std::chrono::day(unsigned(t.tm_mday))};
}

}  // namespace

ScheduleForm default_schedule_form(std::int64_t now_unix_seconds) {
  // The hour is added before the split into date and time, so the date rolls over with it: at
  // 23:30 the form proposes 00:00 of the next day.
  const std::tm in_an_hour = local_time(now_unix_seconds + 3600);
  ScheduleForm form;
  form.date = day_of(in_an_hour);
  // The calendar's month is held as its first day, whatever day the lesson is on.
  form.shown_month = form.date.year() / form.date.month() / std::chrono::day(1);
  // The minutes are dropped, which makes the proposal the next full hour: at 14:20 the sum is
  // 15:20 and the form starts at 15 * 60 = 900, that is 15:00.
  form.start_minute = in_an_hour.tm_hour * 60;
  form.duration_minutes = 45;
  return form;
}

ScheduleForm schedule_form_of(const control::Lesson& lesson, std::int64_t now_unix_seconds) {
  const auto starts = base::rfc3339::parse(lesson.starts_at);
  const auto ends = base::rfc3339::parse(lesson.ends_at);
  // Both times are needed, the end for the duration. If either cannot be read, the form shows the
  // proposal for a new lesson.
  if (!starts || !ends) return default_schedule_form(now_unix_seconds);
  const std::tm start = local_time(starts->seconds);
  ScheduleForm form;
  form.date = day_of(start);
  form.shown_month = form.date.year() / form.date.month() / std::chrono::day(1);
  form.start_minute = start.tm_hour * 60 + start.tm_min;
  const std::int64_t minutes = (ends->unix_ms() - starts->unix_ms()) / 60000;
  // Part minutes are cut off and 15 is the least: 45 min 30 s gives 45, 10 min gives 15, and an
  // end before the start also gives 15.
  form.duration_minutes = minutes <= 15 ? 15 : int(minutes);
  return form;
}

// Cancelling is a full PUT: title, times and zone are sent back as the lesson has them and only
// the status differs. expectedVersion is the version of the copy these values came from, so the
// two must be taken from the same lesson object.
void ProductRoot::request_cancel_lesson(const control::Lesson& lesson, Cx& cx) {
  if (busy) return;
  auto path = studio_write_path(*this, "lessons/{}", {lesson.id});
  if (!path) return;
  Json body = Json::object();
  body["title"] = lesson.title;
  body["startsAt"] = lesson.starts_at;
  body["endsAt"] = lesson.ends_at;
  body["timeZone"] = lesson.time_zone;
  body["status"] = "cancelled";
  body["expectedVersion"] = lesson.version;
  run_save_request(std::move(*path), "PUT", std::move(body), cx);
}

void ProductRoot::request_rename_course(const control::Course& course, Cx& cx) {
  if (busy) return;
  auto path = studio_write_path(*this, "courses/{}", {course.id});
  if (!path) return;
  Json body = Json::object();
  // The new title comes from the course page's input, which edit_lesson fills; teachers and status
  // are carried over from the given course so that the PUT leaves them as they were.
  body["title"] = cx.read(cx.read(courses_page).course_title_input).text();
  body["teacherIds"] = teacher_list(course.teacher_ids);
  body["status"] = course.status;
  body["expectedVersion"] = course.version;
  run_save_request(std::move(*path), "PUT", std::move(body), cx);
}

void ProductRoot::request_toggle_course_archive(const control::Course& course, Cx& cx) {
  if (busy) return;
  auto path = studio_write_path(*this, "courses/{}", {course.id});
  if (!path) return;
  Json body = Json::object();
  body["title"] = course.title;
  body["teacherIds"] = teacher_list(course.teacher_ids);
  // Only "active" turns into "archived"; a course with any other status becomes active.
  body["status"] = course.status == "active" ? "archived" : "active";
  body["expectedVersion"] = course.version;
  run_save_request(std::move(*path), "PUT", std::move(body), cx);
}

// The path is fixed and needs no current studio, unlike the other writes here.
void ProductRoot::request_account_bootstrap(Cx& cx) {
  if (busy) return;
  Json body = Json::object();
  body["name"] = cx.read(studio_name_input).text();
  body["homeRegion"] = cx.read(studio_region_input).text();
  run_save_request("v1/account/bootstrap", "POST", std::move(body), cx);
}

void ProductRoot::request_create_course(Cx& cx) {
  // A signed-in user is required because their id becomes the new course's one teacher.
  if (busy || !user()) return;
  auto path = studio_write_path(*this, "courses", {});
  if (!path) return;
  // The form is closed as the request goes out, without waiting for the answer. This comes after
  // the path check, so a request that cannot be made leaves the form open.
  courses::change(cx, courses_page, [](courses::CoursesPage& page) { page.create_open = false; });
  Json body = Json::object();
  body["title"] = cx.read(cx.read(courses_page).new_course_title_input).text();
  body["teacherIds"] = Json::array({user()->id});
  run_save_request(std::move(*path), "POST", std::move(body), cx);
}

void ProductRoot::edit_lesson(const control::Lesson& lesson, Cx& cx) {
  if (busy) return;
  // The clock gives milliseconds and the form takes seconds. The time matters only when the
  // lesson's own times cannot be read.
  const ScheduleForm form = schedule_form_of(lesson, clock->unix_ms() / 1000);
  courses::change(cx, courses_page, [&](courses::CoursesPage& page) {
    page.editing_lesson = lesson;
    page.schedule_form = form;
  });
  // The two input handles are copied out of the page first, so no reference into the page is held
  // while the inputs are updated below.
  const auto [lesson_title_input, course_title_input] = [&] {
    const courses::CoursesPage& page = cx.read(courses_page);
    return std::pair(page.lesson_title_input, page.course_title_input);
  }();
  cx.update(lesson_title_input,
            [&](TextInput& t, TextInput::Cx& c) { t.set_text(lesson.title, c); });
  // The course title input follows the lesson's course. If that course is not in the list, the
  // input keeps its text, and the route still changes to the course page.
  for (const auto& course : courses()) {
    if (course.id != lesson.course_id) continue;
    cx.update(course_title_input,
              [&](TextInput& t, TextInput::Cx& c) { t.set_text(course.title, c); });
    break;
  }
  route = ProductRoute{ProductRoute::Page::Course, lesson.course_id};
  cx.notify();
}

}  // namespace product
