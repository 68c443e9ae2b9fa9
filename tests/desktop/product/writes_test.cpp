// The course, lesson and studio writes against the local service: the exact bodies, the paths
// with each id as one segment, the service's refusal of a stale version shown with the form kept,
// and the lesson editor's schedule.
#include <stdlib.h>
#include <time.h>

#include "product_fixture.hpp"

namespace product::testing {
namespace {

using Cx = ProductRoot::Cx;

std::vector<std::string> keys(const Json& body) {
  std::vector<std::string> out;
  for (const auto& [key, value] : body.items()) out.push_back(key);
  return out;
}

class WritesTest : public ProductFixture {
 protected:
  // The one write the service saw (any method but GET), its body parsed.
  Json last_write() {
    Json found;
    for (const Json& r : service.requests())
      if (r["method"] != "GET") found = r;
    if (found.is_object() && found["body"].is_string())
      found["body"] = Json::parse(found["body"].get<std::string>());
    return found;
  }
  std::size_t writes() {
    std::size_t n = 0;
    for (const Json& r : service.requests()) n += r["method"] != "GET";
    return n;
  }
  void wait() { settle(); }
  std::string studio_path(const std::string& rest) {
    return "/v1/tenants/" + service.tenant() + "/" + rest;
  }
};

TEST_F(WritesTest, BodiesPathsAndTheServicesAnswer) {
  open();
  sign_in("teacher");
  ASSERT_FALSE(state().lessons().empty());
  ASSERT_FALSE(state().courses().empty());
  const control::Lesson lesson = state().lessons().front();
  const control::Course course = state().courses().front();

  // Cancelling a lesson: exactly these keys in this order, no course id.
  with_root([&](ProductRoot& r, Cx& cx) { r.request_cancel_lesson(lesson, cx); });
  EXPECT_EQ(state().status, "正在保存…");
  wait();
  Json sent = last_write();
  EXPECT_EQ(sent["method"], "PUT");
  EXPECT_EQ(sent["path"], studio_path("lessons/" + lesson.id));
  EXPECT_EQ(keys(sent["body"]), (std::vector<std::string>{"title", "startsAt", "endsAt", "timeZone",
                                                          "status", "expectedVersion"}));
  EXPECT_EQ(sent["body"]["status"], "cancelled");
  EXPECT_EQ(sent["body"]["expectedVersion"], lesson.version);
  EXPECT_FALSE(state().status_is_error) << state().status;

  // Archive and restore by the status as sent, byte for byte.
  struct Toggle {
    const char* status;
    const char* sends;
  };
  for (const Toggle& t : {Toggle{"active", "archived"}, Toggle{"Active", "active"},
                          Toggle{"archived", "active"}, Toggle{"removed", "active"}}) {
    SCOPED_TRACE(t.status);
    control::Course shown = course;
    shown.status = t.status;
    with_root([&](ProductRoot& r, Cx& cx) { r.request_toggle_course_archive(shown, cx); });
    wait();
    sent = last_write();
    EXPECT_EQ(sent["path"], studio_path("courses/" + course.id));
    EXPECT_EQ(keys(sent["body"]),
              (std::vector<std::string>{"title", "teacherIds", "status", "expectedVersion"}));
    EXPECT_EQ(sent["body"]["status"], t.sends);
  }

  // Renaming with an empty title sends "" and leaves the check to the service; a stale version
  // comes back as the service's text with the input kept.
  control::Course stale = state().courses().front();
  stale.version = "0";
  with_root([&](ProductRoot& r, Cx& cx) {
    cx.update(cx.read(r.courses_page).course_title_input,
              [](TextInput& t, TextInput::Cx& c) { t.set_text("", c); });
    r.request_rename_course(state().courses().front(), cx);
  });
  wait();
  sent = last_write();
  EXPECT_EQ(sent["body"]["title"], "");
  EXPECT_TRUE(sent["body"]["teacherIds"].is_array());
  with_root([&](ProductRoot& r, Cx& cx) {
    cx.update(cx.read(r.courses_page).course_title_input,
              [](TextInput& t, TextInput::Cx& c) { t.set_text("小明的中文课", c); });
    r.request_rename_course(stale, cx);
  });
  wait();
  EXPECT_TRUE(state().status_is_error);
  EXPECT_EQ(state().status, "数据已改变，请刷新后重试");
  EXPECT_EQ(app.read(courses_page().course_title_input).text(), "小明的中文课");

  // A new course names the signed-in teacher, and closes its form.
  with_root([&](ProductRoot& r, Cx& cx) {
    courses::change(cx, r.courses_page, [&](courses::CoursesPage& p) { p.create_open = true; });
    cx.update(cx.read(r.courses_page).new_course_title_input,
              [](TextInput& t, TextInput::Cx& c) { t.set_text("周末班", c); });
    r.request_create_course(cx);
  });
  EXPECT_FALSE(courses_page().create_open);
  wait();
  sent = last_write();
  EXPECT_EQ(sent["method"], "POST");
  EXPECT_EQ(sent["path"], studio_path("courses"));
  EXPECT_EQ(sent["body"], Json({{"title", "周末班"}, {"teacherIds", {state().user()->id}}}));

  // An id that would re-target the write travels as one encoded segment: the service reads it
  // back whole as the lesson's id (no query, no fragment) and finds no such lesson.
  control::Lesson odd = lesson;
  odd.id = "y?z#w";
  with_root([&](ProductRoot& r, Cx& cx) { r.request_cancel_lesson(odd, cx); });
  wait();
  sent = last_write();
  EXPECT_EQ(sent["path"], studio_path("lessons/y?z#w"));
  EXPECT_EQ(state().status, "课次不存在");

  // While a task runs a write is dropped whole.
  const std::size_t before = writes();
  with_root([&](ProductRoot& r, Cx& cx) {
    r.busy = true;
    r.request_cancel_lesson(lesson, cx);
    r.request_account_bootstrap(cx);
    r.busy = false;
  });
  wait();
  EXPECT_EQ(writes(), before);
}

TEST_F(WritesTest, BootstrapWorksWithoutAStudioAndTheStudioWritesDoNothing) {
  service.set_memberships(Json::array());
  open();
  sign_in("teacher");
  ASSERT_FALSE(state().tenant_id());
  const std::size_t before = writes();
  with_root([](ProductRoot& r, Cx& cx) {
    r.request_cancel_lesson(control::Lesson{}, cx);
    r.request_create_course(cx);
    r.request_toggle_course_archive(control::Course{}, cx);
  });
  EXPECT_FALSE(state().busy);
  EXPECT_EQ(writes(), before);
  with_root([](ProductRoot& r, Cx& cx) {
    cx.update(r.studio_name_input, [](TextInput& t, TextInput::Cx& c) { t.set_text("晨光", c); });
    r.request_account_bootstrap(cx);
  });
  wait();
  const Json sent = last_write();
  EXPECT_EQ(sent["path"], "/v1/account/bootstrap");
  EXPECT_EQ(sent["body"], Json({{"name", "晨光"}, {"homeRegion", "nz"}}));
  EXPECT_FALSE(state().status_is_error) << state().status;
}

TEST(LessonEditor, ScheduleFormFromTheLessonTimes) {
  const char* old = std::getenv("TZ");
  const std::string kept = old ? old : "";
  ::setenv("TZ", "Asia/Shanghai", 1);
  ::tzset();
  struct Case {
    const char* starts;
    const char* ends;
    int start_minute, duration;
  };
  const Case cases[] = {
      {"2026-03-01T10:00:00+08:00", "2026-03-01T10:10:00+08:00", 600, 15},
      {"2026-03-01T10:00:00+08:00", "2026-03-01T10:50:00+08:00", 600, 50},
      {"2026-03-01T10:00:00+08:00", "2026-03-01T09:00:00+08:00", 600, 15},
      {"2026-03-01T02:30:00Z", "2026-03-01T03:15:59Z", 630, 45},  // 45:59 truncated
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ends);
    control::Lesson lesson;
    lesson.starts_at = c.starts;
    lesson.ends_at = c.ends;
    const ScheduleForm form = schedule_form_of(lesson, 0);
    EXPECT_EQ(form.date, std::chrono::year(2026) / 3 / 1);
    EXPECT_EQ(form.shown_month, std::chrono::year(2026) / 3 / 1);
    EXPECT_EQ(form.start_minute, c.start_minute);
    EXPECT_EQ(form.duration_minutes, c.duration);
  }
  // Unparsable: one hour from now, on the hour, 45 minutes. 2026-01-31 23:20 in Shanghai.
  control::Lesson broken;
  broken.starts_at = "明天上午";
  broken.ends_at = "2026-03-01T10:00:00+08:00";
  const std::int64_t now = 1769872800;  // 2026-01-31T15:20:00Z
  const ScheduleForm form = schedule_form_of(broken, now);
  EXPECT_EQ(form.date, std::chrono::year(2026) / 2 / 1);
  EXPECT_EQ(form.shown_month, std::chrono::year(2026) / 2 / 1);
  EXPECT_EQ(form.start_minute, 0);
  EXPECT_EQ(form.duration_minutes, 45);
  if (old)
    ::setenv("TZ", kept.c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
}

TEST_F(WritesTest, TheEditorFillsTheFormAndOpensTheCourse) {
  open();
  sign_in("teacher");
  control::Lesson lesson = state().lessons().front();
  const std::string course_title = [&] {
    for (const auto& c : state().courses())
      if (c.id == lesson.course_id) return c.title;
    return std::string();
  }();
  with_root([&](ProductRoot& r, Cx& cx) { r.edit_lesson(lesson, cx); });
  EXPECT_EQ(courses_page().editing_lesson, lesson);
  EXPECT_EQ(app.read(courses_page().lesson_title_input).text(), lesson.title);
  EXPECT_EQ(app.read(courses_page().course_title_input).text(), course_title);
  EXPECT_EQ(state().route, (ProductRoute{ProductRoute::Page::Course, lesson.course_id}));
  // A course not in the list leaves the title input as it was, and still opens its page.
  lesson.course_id = "elsewhere";
  with_root([&](ProductRoot& r, Cx& cx) {
    cx.update(cx.read(r.courses_page).course_title_input,
              [](TextInput& t, TextInput::Cx& c) { t.set_text("原名", c); });
    r.edit_lesson(lesson, cx);
  });
  EXPECT_EQ(app.read(courses_page().course_title_input).text(), "原名");
  EXPECT_EQ(state().route, (ProductRoute{ProductRoute::Page::Course, "elsewhere"}));
}

}  // namespace
}  // namespace product::testing
