// The course page offscreen: what each role may do, the lesson form's proposals, pickers and
// chips, and its writes against the local service (a new lesson, a moved one, a stale version,
// a start the clocks skip).
#include "core/base/clock.hpp"
#include "core/base/rfc3339.hpp"
#include "desktop/product/lesson_form.hpp"
#include "desktop/product/schedule_pickers.hpp"
#include "fixed_zone.hpp"
#include "product_fixture.hpp"

namespace product::testing {
namespace {

using namespace std::chrono;
using Cx = ProductRoot::Cx;
using Page = ProductRoute::Page;

// The # in front and the space behind make this a match on the whole id: "schedule-day" is not
// found in "#schedule-day-2026-03-11 ", and "day" is not found in "#schedule-day ".
bool has(const std::string& dump, const std::string& id) {
  return dump.find("#" + id + " ") != std::string::npos;
}
// A plain substring search over the whole dump: it tells that the text is there, not which element
// shows it.
bool shows(const std::string& dump, const std::string& text) {
  return dump.find(text) != std::string::npos;
}

// The parse result is dereferenced unchecked, so the argument must be valid RFC 3339 with an
// offset. The proposals take seconds while the parser gives milliseconds.
std::int64_t seconds_of(const char* rfc3339) {
  return *base::rfc3339::parse_ms(rfc3339) / 1000;
}

// The proposal adds an hour and cuts the minutes off: 14:20 becomes 15:20 and then 15:00, minute
// 900 of the day. A moved lesson takes its start and length from its own times instead.
TEST(LessonFormProposals, AnHourAheadOnTheHourAndTheMovedLessonsOwnTimes) {
  // The form works in local dates and minutes, so the zone is pinned; on a machine in another zone
  // the same instants would give other values.
  FixedZone zone("Asia/Shanghai");
  ScheduleForm form = default_schedule_form(seconds_of("2026-03-11T14:20:00+08:00"));
  EXPECT_EQ(form.date, 2026y / 3 / 11);
  EXPECT_EQ(form.start_minute, 15 * 60);
  EXPECT_EQ(form.duration_minutes, 45);
  EXPECT_EQ(form.open_picker, FormPicker::None);
  // The hour crosses both midnight and the month's end: 23:20 on 31 March becomes 00:20 on 1
  // April, cut to minute 0. The date and the month the picker shows must move along with it.
  form = default_schedule_form(seconds_of("2026-03-31T23:20:00+08:00"));
  EXPECT_EQ(form.date, 2026y / 4 / 1);
  EXPECT_EQ(form.shown_month, 2026y / 4 / 1);
  EXPECT_EQ(form.start_minute, 0);
  struct Moved {
    const char* ends;
    int minutes;
  };
  // The length is the end minus the start, but at least 15 minutes: 10:00 to 10:50 gives 50, 10:00
  // to 10:10 gives 10 and is raised to 15, and an end at 09:00 gives minus 60, which is raised to
  // 15 too.
  for (const Moved m :
       {Moved{"2026-03-20T10:50:00+08:00", 50}, Moved{"2026-03-20T10:10:00+08:00", 15},
        Moved{"2026-03-20T09:00:00+08:00", 15}}) {
    control::Lesson lesson;
    lesson.starts_at = "2026-03-20T10:00:00+08:00";
    lesson.ends_at = m.ends;
    form = schedule_form_of(lesson, 0);
    EXPECT_EQ(form.duration_minutes, m.minutes) << m.ends;
    EXPECT_EQ(form.start_minute, 600);
  }
}

// Weeks start on Monday, so the rows are the days before the 1st plus the month's length, divided
// by 7 and rounded up. October 2023 has 6 + 31 = 37 cells and needs 6 rows; February 2021 has 0 +
// 28 and needs 4.
TEST(DatePickerGrid, WeekRowsByFirstWeekdayAndLength) {
  struct Case {
    year_month_day first;
    int rows;
  };
  const Case cases[] = {
      {2023y / 10 / 1, 6},  // Sunday, 31 days
      {2023y / 4 / 1, 5},   // Saturday, 30 days
      {2024y / 9 / 1, 6},   // Sunday, 30 days
      {2015y / 2 / 1, 5},   // Sunday, 28 days
      {2021y / 2 / 1, 4},   // Monday, common February
      {2016y / 2 / 1, 5},   // Monday, leap February
  };
  for (const Case& c : cases) EXPECT_EQ(schedule::week_rows(c.first), c.rows);
  // The arguments after the month are row and column, both from 0. For October 2023 the first cell
  // is 25 September, column 6 is the 1st, and row 5, column 1 is 36 days after the first cell, the
  // 31st.
  EXPECT_EQ(schedule::grid_date(2023y / 10 / 1, 0, 0), 2023y / 9 / 25);
  EXPECT_EQ(schedule::grid_date(2023y / 10 / 1, 0, 6), 2023y / 10 / 1);
  EXPECT_EQ(schedule::grid_date(2023y / 10 / 1, 5, 1), 2023y / 10 / 31);
}

// Puts a hand-made account straight into the root, so the role, the courses and the clock are
// under the test's control without a sign-in.
class CoursePageTest : public ProductFixture {
 protected:
  void account(const char* role, std::vector<control::Course> list, const char* id) {
    with_root([&](ProductRoot& r, Cx&) {
      control::AccountData data;
      data.account.user.id = "me";
      data.account.user.display_name = "王老师";
      // One empty membership is added first, so that the two lines below have an element to fill
      // in.
      data.account.memberships = {{}};
      data.account.memberships[0].tenant_id = "s1";
      data.account.memberships[0].role = role;
      data.studio = "s1";
      data.courses = std::move(list);
      r.data = std::move(data);
      // The root keeps a pointer to the fixture's clock, so a later set_unix_ms is seen without
      // installing the account again.
      r.clock = &clock;
      r.route = ProductRoute{Page::Course, id};
    });
    settle();
  }
  // Asks for a redraw before drawing, so that state written through with_root without a notify is
  // in the dumped frame.
  std::string dump() {
    with_root([](ProductRoot&, Cx& cx) { cx.notify(); });
    driver->draw();
    return driver->dump();
  }
  // A reference to the live form: its values change with the next click, so a test that compares
  // before and after has to copy it.
  const ScheduleForm& form() { return courses_page().schedule_form; }
  base::ManualClock clock;
};

// "me" is the user id that account() gives the signed-in user; that match is what makes the user a
// teacher of this course.
control::Course course(const char* id, bool mine, const char* status) {
  control::Course c;
  c.id = id;
  c.title = "初级中文";
  c.status = status;
  if (mine) c.teacher_ids = {"me"};
  return c;
}

// Two things decide together: the role in the studio and whether the user is among the course's
// teachers. An owner who does not teach the course gets the library, renaming and inviting but
// neither members nor lessons. Archiving leaves its teacher the members and the renaming, and a
// teacher of other courses gets the way back and none of the five controls.
TEST_F(CoursePageTest, WhatEachRoleMayDo) {
  open();
  struct Case {
    const char* role;
    bool mine;
    const char* status;
    std::vector<const char*> shown, hidden;
  };
  const Case cases[] = {
      {"owner",
       false,
       "active",
       {"open-library", "rename-row", "invite-row"},
       {"open-members", "lesson-form"}},
      {"teacher",
       true,
       "archived",
       {"open-members", "rename-row"},
       {"open-library", "invite-row", "lesson-form"}},
      {"teacher",
       true,
       "active",
       {"open-library", "open-members", "rename-row", "invite-row", "lesson-form"},
       {}},
      {"teacher",
       false,
       "active",
       {"back"},
       {"open-library", "open-members", "rename-row", "invite-row", "lesson-form"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.role) + " " + c.status);
    account(c.role, {course("c1", c.mine, c.status)}, "c1");
    const std::string d = dump();
    for (const char* id : c.shown) EXPECT_TRUE(has(d, id)) << id;
    for (const char* id : c.hidden) EXPECT_FALSE(has(d, id)) << id;
    EXPECT_TRUE(shows(d, "课次安排"));
    EXPECT_TRUE(shows(d, "还没有排课。"));
    // The archived row has no invitation or lesson form, but the page must still offer the way to
    // restore the course.
    if (std::string(c.status) == "archived") {
      EXPECT_TRUE(shows(d, "恢复课程"));
    }
  }
  // The route names a course that is not in the list. The page says so in place of its content,
  // while the sidebar stays as the way out.
  account("teacher", {course("c1", true, "active")}, "nope");
  const std::string d = dump();
  EXPECT_TRUE(shows(d, "课程不可用"));
  EXPECT_FALSE(has(d, "back"));
  EXPECT_TRUE(has(d, "sidebar"));
}

// Walks one form through its pickers. Each block starts from what the one before left, so the
// order of the blocks matters.
TEST_F(CoursePageTest, PickersChipsAndPressesOutside) {
  FixedZone zone("Asia/Shanghai");
  open();
  clock.set_unix_ms(*base::rfc3339::parse_ms("2026-03-11T14:20:00+08:00"));
  account("teacher", {course("c1", true, "active")}, "c1");
  // The form is proposed again here because account() is what connects the clock to the root; a
  // form made earlier would not follow the time set above.
  with_root([](ProductRoot& r, Cx& cx) {
    courses::change(cx, r.courses_page, [&](courses::CoursesPage& p) {
      p.schedule_form = default_schedule_form(r.clock->unix_ms() / 1000);
    });
  });
  // 14:20 gives a start at 15:00, and the default 45 minutes end it at 15:45. The gaps are
  // ideographic spaces and the dash is an en dash, written as escapes because they are hard to
  // tell apart on screen.
  EXPECT_TRUE(shows(dump(), "3月11日 周三\u300015:00\u201315:45\u3000Asia/Shanghai 时间"));

  // The date picker: yesterday is only a number, today and later are chips; a day closes it.
  ASSERT_TRUE(driver->click("schedule-day"));
  std::string d = dump();
  ASSERT_TRUE(has(d, "schedule-date-panel"));
  EXPECT_FALSE(has(d, "schedule-day-2026-03-10"));
  EXPECT_TRUE(has(d, "schedule-day-2026-03-11"));
  EXPECT_TRUE(has(d, "schedule-week-4"));  // March 2026 starts on a Sunday: six rows
  EXPECT_TRUE(has(d, "schedule-week-5"));
  // Paging moves the shown month and leaves the picker open; the chosen date changes with the
  // click on a day.
  ASSERT_TRUE(driver->click("schedule-month-next"));
  EXPECT_EQ(form().shown_month, 2026y / 4 / 1);
  EXPECT_EQ(form().open_picker, FormPicker::Date);
  ASSERT_TRUE(driver->click("schedule-day-2026-04-02"));
  EXPECT_EQ(form().date, 2026y / 4 / 2);
  EXPECT_EQ(form().open_picker, FormPicker::None);

  // The time picker: an hour keeps it open, a minute closes it.
  ASSERT_TRUE(driver->click("schedule-time"));
  // The panel's elements exist once a frame with the picker open has been drawn, so the draw has
  // to come before the click on an hour.
  driver->draw();
  ASSERT_TRUE(driver->click("schedule-hour-9"));
  // The hour and the minute are combined in one number: hour 9 with minute 0 kept from 15:00 gives
  // 540, and minute 30 then makes it 570.
  EXPECT_EQ(form().start_minute, 9 * 60);
  EXPECT_EQ(form().open_picker, FormPicker::Time);
  driver->draw();
  ASSERT_TRUE(driver->click("schedule-minute-30"));
  EXPECT_EQ(form().start_minute, 9 * 60 + 30);
  EXPECT_EQ(form().open_picker, FormPicker::None);
  // The length chips are on the form itself and can be pressed with both pickers closed.
  ASSERT_TRUE(driver->click("schedule-length-90"));
  EXPECT_EQ(form().duration_minutes, 90);

  // A press outside closes either picker and changes nothing; the other field swaps them.
  for (const char* field : {"schedule-day", "schedule-time"}) {
    SCOPED_TRACE(field);
    ASSERT_TRUE(driver->click(field));
    driver->draw();
    // A copy, because form() refers to the live state and would otherwise be compared with itself
    // after the press.
    const ScheduleForm before = form();
    ASSERT_NE(before.open_picker, FormPicker::None);
    // A point far from the panel. The result of the click is not checked, as the press need not
    // hit an element that handles it.
    driver->click(gui::Point{1250, 880});
    EXPECT_EQ(form().open_picker, FormPicker::None);
    EXPECT_EQ(form().date, before.date);
    EXPECT_EQ(form().start_minute, before.start_minute);
    EXPECT_EQ(form().shown_month, before.shown_month);
    EXPECT_EQ(state().route.page, Page::Course);
  }
  ASSERT_TRUE(driver->click("schedule-day"));
  driver->draw();
  // The open field's own press closes it (the press outside the panel only closes).
  ASSERT_TRUE(driver->click("schedule-day"));
  EXPECT_EQ(form().open_picker, FormPicker::None);
  // A moved lesson's past date stays chosen.
  with_root([](ProductRoot& r, Cx& cx) {
    courses::change(cx, r.courses_page,
                    [&](courses::CoursesPage& p) { p.schedule_form.date = 2026y / 3 / 2; });
    // The grid is built from the month's first day, so shown_month has to be the 1st and not the
    // chosen date.
    courses::change(cx, r.courses_page,
                    [&](courses::CoursesPage& p) { p.schedule_form.shown_month = 2026y / 3 / 1; });
    courses::change(cx, r.courses_page, [&](courses::CoursesPage& p) {
      p.schedule_form.open_picker = FormPicker::Date;
    });
  });
  d = dump();
  // The clock still stands at 11 March, so both days are past. The 2nd is an element because it is
  // the chosen date; the 3rd is just a number.
  EXPECT_TRUE(has(d, "schedule-day-2026-03-02"));
  EXPECT_FALSE(has(d, "schedule-day-2026-03-03"));
}

// Here the requests go to the local service, so the tests can look at what was sent and at how the
// page takes the answer.
class CoursePageServiceTest : public ProductFixture {
 protected:
  // A course the signed-in teacher teaches, on its page; its id.
  std::string own_course() {
    const std::string studio = "v1/tenants/" + service.tenant() + "/";
    // Made through the client and not through the page. The signed-in user has to be among the
    // teacherIds, or the course's page would not show the lesson form.
    auto made = state().client->request<Json>(
        "POST", studio + "courses",
        Json{{"title", "初级中文"}, {"teacherIds", Json::array({state().user()->id})}});
    EXPECT_TRUE(made) << made.error();
    const std::string id = (*made)["id"];
    with_root([&](ProductRoot& r, Cx& cx) {
      // The reload is still running when the route is set; settle() below lets it finish, so the
      // page finds the course in the list.
      r.reload_account(cx);
      r.route = ProductRoute{Page::Course, id};
    });
    settle();
    return id;
  }
  // Requests that touch lessons and are not reads, in the order the service recorded them. An
  // entry without a method is taken as a GET and left out.
  std::vector<Json> lesson_writes() {
    std::vector<Json> out;
    for (const Json& r : service.requests())
      if (r.value("path", "").find("/lessons") != std::string::npos &&
          r.value("method", "GET") != "GET")
        out.push_back(r);
    return out;
  }
};

// One lesson goes through its whole life here, and the later parts use the id and version the
// first save brought back. On 31 March 2030 Berlin's clocks jump from 02:00 to 03:00.
TEST_F(CoursePageServiceTest, SavesANewLessonThenMovesItAndRefusesStaleAndSkippedStarts) {
  FixedZone zone("Europe/Berlin");
  open();
  sign_in("teacher");
  const std::string course_id = own_course();
  ASSERT_TRUE(has(driver->dump(), "lesson-form")) << driver->dump();
  // The form is reset first, so nothing proposed from the current time is left, and then filled in
  // for the day of the change with 02:30, a time that day does not have.
  with_root([](ProductRoot& r, Cx& cx) {
    courses::change(cx, r.courses_page,
                    [&](courses::CoursesPage& p) { p.schedule_form = ScheduleForm{}; });
    courses::change(cx, r.courses_page, [&](courses::CoursesPage& p) {
      p.schedule_form.date = 2030y / 3 / 31;
    });  // clocks go forward at 02:00
    courses::change(cx, r.courses_page,
                    [&](courses::CoursesPage& p) { p.schedule_form.shown_month = 2030y / 3 / 1; });
    courses::change(cx, r.courses_page,
                    [&](courses::CoursesPage& p) { p.schedule_form.start_minute = 2 * 60 + 30; });
    courses::change(cx, r.courses_page,
                    [&](courses::CoursesPage& p) { p.schedule_form.duration_minutes = 60; });
    cx.update(cx.read(r.courses_page).lesson_title_input,
              [](TextInput& t, TextInput::Cx& c) { t.set_text("  ", c); });
  });
  driver->draw();
  // Counted beforehand, so the checks below see just the writes made by pressing save.
  const std::size_t before = lesson_writes().size();
  ASSERT_TRUE(driver->click("save-lesson"));
  EXPECT_EQ(state().status, "这个时间因夏令时调整不存在，请换一个开始时间");
  EXPECT_TRUE(state().status_is_error);
  // The start is refused before a request is made: the page is not left busy, the service sees no
  // write, and the form keeps minute 150 for the user to correct.
  EXPECT_FALSE(state().busy);
  EXPECT_EQ(lesson_writes().size(), before);
  EXPECT_EQ(courses_page().schedule_form.start_minute, 150);

  // 01:30 for 60 minutes: across the change, the end is 03:30 summer time.
  with_root([](ProductRoot& r, Cx& cx) {
    courses::change(cx, r.courses_page,
                    [&](courses::CoursesPage& p) { p.schedule_form.start_minute = 90; });
  });
  driver->draw();
  ASSERT_TRUE(driver->click("save-lesson"));
  settle();
  ASSERT_FALSE(state().status_is_error) << state().status;
  auto writes = lesson_writes();
  ASSERT_EQ(writes.size(), before + 1);
  Json body = Json::parse(writes.back().value("body", "{}"));
  EXPECT_EQ(writes.back()["method"], "POST");
  // Compared as the complete body, so an additional field would fail as well. The two offsets
  // differ because the lesson begins in winter time and ends in summer time, and the title of two
  // spaces is sent untrimmed.
  EXPECT_EQ(body.dump(), (Json{{"startsAt", "2030-03-31T01:30:00+01:00"},
                               {"endsAt", "2030-03-31T03:30:00+02:00"},
                               {"timeZone", "Europe/Berlin"},
                               {"title", "  "},
                               {"courseId", course_id}})
                             .dump());
  std::optional<control::Lesson> made;  // a copy: a reload replaces the root's lessons
  for (const control::Lesson& l : state().lessons())
    if (l.course_id == course_id) made = l;
  ASSERT_TRUE(made);
  // Id and version are kept from before the move, as the PUT has to name the version the user was
  // looking at.
  const std::string lesson_id = made->id;
  const std::string version = made->version;

  // Moved: its own times in the form, a PUT with its version and status.
  ASSERT_TRUE(driver->click("edit-" + lesson_id));
  driver->draw();
  EXPECT_EQ(courses_page().schedule_form.duration_minutes,
            60);  // the real length, not the wall clock's
  EXPECT_TRUE(shows(driver->dump(), "保存改期"));
  with_root([](ProductRoot& r, Cx& cx) {
    // 10:00 is after the change, so the start is now written with +02:00.
    courses::change(cx, r.courses_page,
                    [&](courses::CoursesPage& p) { p.schedule_form.start_minute = 10 * 60; });
  });
  driver->draw();
  ASSERT_TRUE(driver->click("save-lesson"));
  settle();
  ASSERT_FALSE(state().status_is_error) << state().status;
  writes = lesson_writes();
  EXPECT_EQ(writes.back()["method"], "PUT");
  EXPECT_NE(writes.back().value("path", "").find("/lessons/" + lesson_id), std::string::npos);
  body = Json::parse(writes.back().value("body", "{}"));
  EXPECT_EQ(body["expectedVersion"], version);
  EXPECT_EQ(body["status"], "scheduled");
  EXPECT_EQ(body["startsAt"], "2030-03-31T10:00:00+02:00");
  EXPECT_FALSE(courses_page().editing_lesson);  // the save went back to adding

  // A stale version: the service's text, the form kept.
  with_root([&](ProductRoot& r, Cx& cx) {
    // Starts from the lesson as the last reload left it, so that the version set below is the one
    // thing wrong with the request.
    control::Lesson stale = *made;
    for (const control::Lesson& l : r.lessons())
      if (l.id == lesson_id) stale = l;
    stale.version = "0";
    r.edit_lesson(stale, cx);
    courses::change(cx, r.courses_page,
                    [&](courses::CoursesPage& p) { p.schedule_form.start_minute = 11 * 60; });
  });
  driver->draw();
  ASSERT_TRUE(driver->click("save-lesson"));
  settle();
  EXPECT_TRUE(state().status_is_error);
  EXPECT_EQ(state().status, "数据已改变，请刷新后重试");
  // Both the chosen time and the lesson being edited survive the refusal, so the user can try
  // again without filling in the form a second time.
  EXPECT_EQ(courses_page().schedule_form.start_minute, 11 * 60);
  EXPECT_TRUE(courses_page().editing_lesson);
}

}  // namespace
}  // namespace product::testing

namespace product::testing {
namespace {

// 400 lessons with the same start are far more than the window can hold. Both pages that list
// lessons must build the visible rows and leave out the rest.
TEST_F(CoursePageTest, LongLessonListsBuildOnlyTheRowsInView) {
  open();
  std::vector<control::Lesson> lessons;
  for (int i = 0; i < 400; ++i) {
    control::Lesson l;
    l.id = "l" + std::to_string(i);
    l.course_id = "c1";
    l.title = "第" + std::to_string(i) + "课";
    l.starts_at = "2030-01-01T10:00:00Z";
    l.ends_at = "2030-01-01T10:45:00Z";
    l.status = "scheduled";
    lessons.push_back(l);
  }
  for (const Page page : {Page::Schedule, Page::Course}) {
    SCOPED_TRACE(static_cast<int>(page));
    account("teacher", {course("c1", true, "active")}, "c1");
    // account() installs an empty lesson list and the course route, so the lessons and the page
    // under test are set after it.
    with_root([&](ProductRoot& r, Cx&) {
      r.data->lessons = lessons;
      r.route.page = page;
    });
    const std::string d = dump();
    std::size_t rows = 0;
    // Counts ids that begin with lesson-l. The form's id, lesson-form, does not match, and
    // starting one character further on finds the next row.
    for (auto at = d.find("#lesson-l"); at != std::string::npos; at = d.find("#lesson-l", at + 1))
      ++rows;
    // The lower bound rules out an empty list passing the upper one. The limits are loose, so
    // small changes in row height do not matter.
    EXPECT_GT(rows, 3u);
    EXPECT_LT(rows, 30u);
    EXPECT_TRUE(has(d, "lesson-l0"));  // equal starts keep their order
  }
}

}  // namespace
}  // namespace product::testing
