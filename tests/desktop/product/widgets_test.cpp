// The shared product widgets as tables: the lesson row's buttons by status, role and start,
// the recording buttons' ids and labels, the nav buttons' visibility by role, the dimmed look
// while busy, and the schedule's time texts.
#include <stdlib.h>
#include <time.h>

#include "desktop/product/schedule/lesson_row.hpp"
#include "desktop/product/nav_buttons.hpp"
#include "desktop/workspace/ui/time_label.hpp"
#include "product_fixture.hpp"

namespace product::testing {
namespace {

using Cx = ProductRoot::Cx;

// Draws one lesson row through the root's own context, as the course page does.
struct RowHost {
  gui::Entity<ProductRoot> root;
  control::Lesson lesson;
  gui::AnyElement render(gui::Window&, gui::Context<RowHost>& cx) {
    gui::Div row = cx.update(root, [&](ProductRoot& r, Cx& rcx) {
      return schedule::lesson_row(r, lesson, rcx, {});
    });
    return gui::into_element(gui::div().size_full().child(std::move(row)));
  }
};

// Local time fixed for the case.
struct FixedZone {
  explicit FixedZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) kept = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~FixedZone() {
    if (kept)
      ::setenv("TZ", kept->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }
  std::optional<std::string> kept;
};

class WidgetsTest : public ProductFixture {
 protected:
  std::string row_dump(const control::Lesson& lesson) {
    return drawn_once<RowHost>({1000, 400}, [&] { return RowHost{root, lesson}; });
  }
};

TEST_F(WidgetsTest, LessonRowButtonsByStatusRoleAndStart) {
  FixedZone zone("Asia/Shanghai");
  open();
  struct Case {
    const char* name;
    const char* status;
    const char* starts;
    bool teacher;
    std::vector<const char*> shown, hidden;
    const char* time_text;
  };
  const Case cases[] = {
      {"future, pupil", "scheduled", "2999-03-01T10:00:00+08:00", false, {"#enter-L"},
       {"#replay-L", "#edit-L", "#cancel-L"}, "03 月 01 日\u300010:00 +08:00"},
      {"future, teacher", "scheduled", "2999-03-01T10:00:00+08:00", true,
       {"#enter-L", "#edit-L", "#cancel-L"}, {"#replay-L"}, "已排课"},
      {"begun, teacher", "scheduled", "2020-03-01T02:00:00Z", true,
       {"#enter-L", "#replay-L", "#edit-L", "#cancel-L"}, {}, "03 月 01 日\u300010:00 +08:00"},
      {"cancelled, teacher", "cancelled", "2020-03-01T02:00:00Z", true, {"#edit-L"},
       {"#enter-L", "#replay-L", "#cancel-L"}, "已取消"},
      {"unparsable start", "scheduled", "下周一", false, {"#enter-L"}, {"#replay-L"}, "下周一"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    control::Lesson lesson;
    lesson.id = "L";
    lesson.course_id = "C";
    lesson.title = "第一课";
    lesson.starts_at = c.starts;
    lesson.ends_at = c.starts;
    lesson.time_zone = "Asia/Shanghai";
    lesson.status = c.status;
    with_root([&](ProductRoot& r, Cx&) {
      control::AccountData data;
      data.account.user.id = "me";
      control::Course course;
      course.id = "C";
      if (c.teacher) course.teacher_ids = {"me"};
      data.courses = {course};
      r.data = data;
    });
    const std::string dump = row_dump(lesson);
    for (const char* id : c.shown) EXPECT_NE(dump.find(std::string(id) + " "), std::string::npos) << id;
    for (const char* id : c.hidden) EXPECT_EQ(dump.find(std::string(id) + " "), std::string::npos) << id;
    EXPECT_NE(dump.find(c.time_text), std::string::npos) << dump;
  }
}

TEST_F(WidgetsTest, RecordingsOfTheOpenedLessonAndTheDimmedLookWhileBusy) {
  FixedZone zone("Asia/Shanghai");
  open();
  control::Lesson lesson;
  lesson.id = "L";
  lesson.status = "scheduled";
  lesson.starts_at = "2999-01-01T00:00:00Z";
  auto recording = [](const char* id, const char* from, const char* to) {
    return Json{{"recordingId", id}, {"startedAt", from}, {"endedAt", to}};
  };
  with_root([&](ProductRoot& r, Cx&) {
    r.data = control::AccountData{};
    r.lesson_recordings = LessonRecordings{"L", {}};
  });
  EXPECT_NE(row_dump(lesson).find("这节课还没有录像。老师下课后，录像会自动上传。"),
            std::string::npos);
  with_root([&](ProductRoot& r, Cx&) {
    r.lesson_recordings = LessonRecordings{
        "L",
        {recording("a", "2026-03-01T02:00:00Z", "2026-03-01T02:40:00Z"),
         recording("b", "2026-03-01T02:45:00Z", "2026-03-01T03:30:00Z"),
         recording("c", "not a time", "2026-03-01T04:00:00Z")}};
  });
  std::string dump = row_dump(lesson);
  EXPECT_NE(dump.find("#replay-L-0 "), std::string::npos);
  EXPECT_NE(dump.find("#replay-L-2 "), std::string::npos);
  EXPECT_NE(dump.find("第 1 段 · 10:00–10:40"), std::string::npos);
  EXPECT_NE(dump.find("第 2 段 · 10:45–11:30"), std::string::npos);
  EXPECT_NE(dump.find("第 3 段 · not a time–12:00"), std::string::npos);
  // Another lesson opened: no recordings under this one.
  with_root([&](ProductRoot& r, Cx&) { r.lesson_recordings->lesson_id = "other"; });
  EXPECT_EQ(row_dump(lesson).find("#replay-L-0"), std::string::npos);
  // While busy the buttons lose the pointing hand.
  auto pointer_of = [](const std::string& d, const std::string& id) {
    const auto at = d.find(id + " ");
    const auto end = d.find('\n', at);
    return d.substr(at, end - at).find("cursor=pointer") != std::string::npos;
  };
  EXPECT_TRUE(pointer_of(row_dump(lesson), "#enter-L"));
  with_root([&](ProductRoot& r, Cx&) { r.busy = true; });
  EXPECT_FALSE(pointer_of(row_dump(lesson), "#enter-L"));
  with_root([&](ProductRoot& r, Cx&) { r.busy = false; });
}

TEST(NavButtons, VisibilityByRole) {
  struct Case {
    std::optional<int> section;
    const char* role;
    bool shown;
  };
  const Case cases[] = {
      {0, "student", true},  {3, "student", true},   {0, "teacher", false}, {3, "owner", false},
      {11, "teacher", true}, {12, "admin", true},    {11, "owner", true},   {11, "student", false},
      {12, "Teacher", false}, {0, "Student", false}, {5, "student", true},  {5, "guest", true},
      {std::nullopt, "student", true}, {std::nullopt, "teacher", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.section.value_or(-1)) + " " + c.role);
    EXPECT_EQ(sidebar::nav_visible(c.section, c.role), c.shown);
  }
}

TEST(TimeLabels, LocalDateAndClockOrTheTextAsGiven) {
  FixedZone zone("America/New_York");
  EXPECT_EQ(workspace::ui::time_label::date("2026-07-04T14:05:00Z"), "07 月 04 日\u300010:05 -04:00");
  EXPECT_EQ(workspace::ui::time_label::date("2026-01-04T14:05:00Z"), "01 月 04 日\u300009:05 -05:00");
  EXPECT_EQ(workspace::ui::time_label::clock("2026-01-04T14:05:00+01:00"), "08:05");
  EXPECT_EQ(workspace::ui::time_label::date("明天"), "明天");
  EXPECT_EQ(workspace::ui::time_label::clock(""), "");
}

}  // namespace
}  // namespace product::testing
