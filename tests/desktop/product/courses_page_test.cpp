// The courses page offscreen: the card's colours, monogram and lines, the filter, the empty
// texts by role, the create form against the local service, the to-do panel's rows and layout,
// and opening a course's page or its materials library.
#include "core/base/clock.hpp"
#include "core/base/rfc3339.hpp"
#include "desktop/library/library_view.hpp"
#include "desktop/product/course_card.hpp"
#include "desktop/product/courses/filter.hpp"
#include "desktop/product/id_hash.hpp"
#include "desktop/product/lesson_start_text.hpp"
#include "desktop/product/preparations.hpp"
#include "fixed_zone.hpp"
#include "product_fixture.hpp"

namespace product::testing {
namespace {

using Cx = ProductRoot::Cx;
using Page = ProductRoute::Page;
using courses::CourseFilter;
using presentation::CourseColours;

// Matches the whole id by the # before and the space after it: without the space, "course-filter"
// would be found in "#course-filter-menu " although the control itself is missing.
bool has(const std::string& dump, const std::string& id) {
  return dump.find("#" + id + " ") != std::string::npos;
}
bool shows(const std::string& dump, const std::string& text) {
  return dump.find(text) != std::string::npos;
}

// With mine set, the teacher is "me", the user id that account() gives the signed-in user. The
// status is taken as it is, so unknown ones can be tried too.
control::Course course(const char* id, const char* title, bool mine,
                       const char* status = "active") {
  control::Course c;
  c.id = id;
  c.title = title;
  c.status = status;
  if (mine) c.teacher_ids = {"me"};
  return c;
}

// The title is made from l.id because id has been moved from by then. Two lessons with different
// ids therefore have different titles.
control::Lesson lesson(std::string id, const char* course, const char* starts, const char* ends) {
  control::Lesson l;
  l.id = std::move(id);
  l.course_id = course;
  l.title = "课次" + l.id;
  l.starts_at = starts;
  l.ends_at = ends;
  l.time_zone = "Asia/Shanghai";
  l.status = "scheduled";
  return l;
}

// The hash starts at 0 and takes one byte at a time as hash * 31 + byte, so "ab" is 97 * 31 + 98 =
// 3105. The colours depend on it, and a change here would give existing courses other colours.
TEST(CourseCardRules, ColoursMonogramAndNextLessonLine) {
  EXPECT_EQ(id_hash("a"), 97u);
  EXPECT_EQ(id_hash(""), 0u);
  EXPECT_EQ(id_hash("ab"), 97u * 31 + 98);
  struct Colours {
    control::Course course;
    CourseColours expected;
  };
  // The palette row is the hash modulo 6: "a" is 97 and takes row 1, the empty id is 0 and takes
  // row 0. A status other than exactly "active" gives the grey set whatever the id is, including
  // an empty one and "Active".
  const Colours colours[] = {
      {course("a", "", false), {0xF9D29D, 0xF08AA0, 0xD9607A}},
      {course("", "", false), {0xF5A3C0, 0x8DB5F0, 0x6B7FD6}},
      {course("a", "", false, "archived"), {0xD9DEE5, 0xB7C0CC, 0x8A96A6}},
      {course("a", "", false, ""), {0xD9DEE5, 0xB7C0CC, 0x8A96A6}},
      {course("a", "", false, "Active"), {0xD9DEE5, 0xB7C0CC, 0x8A96A6}},
  };
  for (const Colours& c : colours)
    EXPECT_EQ(presentation::course_colours(c.course), c.expected) << c.course.status;
  // A long id wraps the 64-bit hash; its row is still the unsigned value modulo 6.
  const std::string long_id(64, 'z');
  // The id is 64 letters long, so the multiplication by 31 overflows many times. Unsigned
  // arithmetic wraps; a signed remainder could be negative and would point outside the palette.
  EXPECT_EQ(presentation::course_colours(course(long_id.c_str(), "", false)),
            presentation::course_palette[id_hash(long_id) % 6]);

  struct Mono {
    const char* title;
    const char* letter;
  };
  // Leading white space is skipped, including the ideographic, no-break and em spaces, and then
  // one whole character is taken, so the emoji is not cut into bytes. With nothing left the result
  // is 课. A byte that is not valid UTF-8 is returned alone.
  const Mono monograms[] = {
      {"初级中文", "初"}, {"  \u3000汉语", "汉"},     {"   ", "课"},
      {"", "课"},         {"\t\n\u00A0\u2003x", "x"}, {"abc", "a"},
      {"😀 表情", "😀"},    {"\u3000\u3000", "课"},     {"\xFF坏", "\xFF"},
  };
  for (const Mono& m : monograms) EXPECT_EQ(presentation::monogram(m.title), m.letter) << m.title;

  FixedZone zone("Asia/Shanghai");
  const control::Lesson next = lesson("1", "a", "2030-01-01T10:00:00Z", "2030-01-01T10:45:00Z");
  // 10:00 UTC is 18:00 in Shanghai, and the offset is written out after the time. A text that
  // cannot be parsed comes back unchanged, as the next check shows.
  EXPECT_EQ(format_lesson_start(next.starts_at), "01 月 01 日\u300018:00 +08:00");
  EXPECT_EQ(format_lesson_start("明天"), "明天");
  EXPECT_EQ(presentation::next_lesson_line(course("a", "", false), &next),
            "下一节 · 01 月 01 日\u300018:00 +08:00");
  // No lesson and an archived course are different cases: the null pointer gives "no lessons
  // planned", while archived wins even when a next lesson is passed in.
  EXPECT_EQ(presentation::next_lesson_line(course("a", "", false), nullptr), "暂无排课");
  EXPECT_EQ(presentation::next_lesson_line(course("a", "", false, "archived"), &next), "已归档");
  {
    FixedZone tehran("Asia/Tehran");  // a half-hour offset
    EXPECT_EQ(format_lesson_start("2030-01-01T10:00:00Z"), "01 月 01 日\u300013:30 +03:30");
    // The zone set here is America/St_Johns, half an hour off like the one above but west of
    // Greenwich: 10:00 minus 3:30 is 06:30. The minus sign has to cover the minutes as well as the
    // hours.
    FixedZone havana("America/St_Johns");
    EXPECT_EQ(format_lesson_start("2030-01-01T10:00:00Z"), "01 月 01 日\u300006:30 -03:30");
  }
}

// Active takes the status "active" and nothing else; Archived takes what remains, so an empty or
// unknown status such as "paused" is listed there and no course drops out of both.
TEST(CourseFilterRules, StatusesAreComparedByteForByte) {
  const std::vector<control::Course> list = {
      course("1", "", false, "active"), course("2", "", false, "archived"),
      course("3", "", false, ""), course("4", "", false, "paused"),
      course("5", "", false, "active")};
  // Joins the one-digit ids into one string, so a single comparison checks both which courses
  // matched and that they kept the list's order.
  auto ids = [&](CourseFilter f) {
    std::string out;
    for (const control::Course* c : courses::match_courses(list, f)) out += c->id;
    return out;
  };
  EXPECT_EQ(ids(CourseFilter::All), "12345");
  EXPECT_EQ(ids(CourseFilter::Active), "15");
  EXPECT_EQ(ids(CourseFilter::Archived), "234");
  EXPECT_TRUE(courses::match_courses({}, CourseFilter::All).empty());
  // References into the list, not copies.
  EXPECT_EQ(courses::match_courses(list, CourseFilter::Active)[1], &list[4]);
}

class CoursesPageTest : public ProductFixture {
 protected:
  // A signed-in account made here: user "me" with `role` in studio "s1" (none when null).
  void account(const char* role, std::vector<control::Course> list = {},
               std::vector<control::Lesson> lessons = {}, bool studio = true) {
    with_root([&](ProductRoot& r, Cx&) {
      control::AccountData data;
      data.account.user.id = "me";
      data.account.user.display_name = "王老师";
      data.account.memberships = {{}};
      data.account.memberships[0].tenant_id = "s1";
      data.account.memberships[0].role = role;
      // Without a studio the membership stays as it is; the page must go by data.studio and not by
      // the memberships.
      if (studio) data.studio = "s1";
      data.courses = std::move(list);
      data.lessons = std::move(lessons);
      r.data = std::move(data);
      r.clock = &clock;
      r.route = ProductRoute{Page::Courses, ""};
    });
    settle();
  }
  // The notify makes the root draw again, so fields written directly, such as busy or the route,
  // are in the dump.
  std::string dump() {
    with_root([](ProductRoot&, Cx& cx) { cx.notify(); });
    driver->draw();
    return driver->dump();
  }
  // The text must be valid RFC 3339, as the parse result is dereferenced unchecked. It can be
  // called before account(), since the clock belongs to the fixture.
  void now(const char* rfc3339) { clock.set_unix_ms(*base::rfc3339::parse_ms(rfc3339)); }
  base::ManualClock clock;
};

// Which empty text appears depends on the studio first, then on the filter, then on the role. The
// create button needs both a studio and a staff role.
TEST_F(CoursesPageTest, EmptyTextsCountAndCreateToggleByRoleAndFilter) {
  open();
  struct Case {
    const char* role;
    std::vector<control::Course> list;
    CourseFilter filter;
    bool studio;
    const char* text;  // none: the grid has cards
    int count;
    bool toggle;
  };
  // The number shown is what the filter lets through, not the list's length: in the last row a
  // draft and an active course under Archived give 1. The first row asks for an invitation even
  // though there is a course, because there is no studio.
  const Case cases[] = {
      {"teacher",
       {course("a", "A", true)},
       CourseFilter::All,
       false,
       "尚未加入课程。请老师用你登录的这个邮箱发送邀请，再在这里点击同意。",
       1,
       false},
      {"teacher",
       {},
       CourseFilter::All,
       true,
       "还没有课程。点右上角“创建课程”，开始你的第一门课。",
       0,
       true},
      {"student", {}, CourseFilter::All, true, "老师为你安排课程后，会显示在这里。", 0, false},
      {"owner",
       {course("a", "A", false, "archived")},
       CourseFilter::Active,
       true,
       "没有进行中的课程。",
       0,
       true},
      {"admin",
       {course("a", "A", false)},
       CourseFilter::Archived,
       true,
       "没有已归档的课程。",
       0,
       true},
      {"teacher",
       {course("a", "A", false, "draft"), course("b", "B", true)},
       CourseFilter::Archived,
       true,
       nullptr,
       1,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.role) + " " + std::to_string(static_cast<int>(c.filter)));
    account(c.role, c.list, {}, c.studio);
    with_root([&](ProductRoot& r, Cx& cx) {
      // The filter lives in the courses page and not in the account data, so it is set for each
      // row; otherwise the one from the row before would still apply.
      courses::change(cx, r.courses_page, [&](courses::CoursesPage& p) { p.filter = c.filter; });
    });
    const std::string d = dump();
    ASSERT_TRUE(has(d, "courses-page")) << d;
    if (c.text)
      EXPECT_TRUE(shows(d, c.text)) << d;
    else
      EXPECT_FALSE(has(d, "courses-empty"));
    EXPECT_TRUE(shows(d, std::to_string(c.count) + " 门课程"));
    EXPECT_EQ(has(d, "course-create"), c.toggle);
  }
  // The form shows only to staff, even while its flag stays set.
  account("teacher", {course("a", "A", true)});
  ASSERT_TRUE(driver->click("course-create"));
  EXPECT_TRUE(has(dump(), "course-create-form"));
  EXPECT_TRUE(shows(dump(), "收起"));
  // account() replaces the data and the route but leaves the page's own state alone, so
  // create_open stays set and the role alone hides the form.
  account("student", {course("a", "A", true)});
  EXPECT_TRUE(courses_page().create_open);
  EXPECT_FALSE(has(dump(), "course-create-form"));
  account("teacher", {course("a", "A", true)});
  EXPECT_TRUE(has(dump(), "course-create-form"));
}

// The user is an admin who teaches a and x but not b, so the cards can be told apart by teaching
// and not by the studio role.
TEST_F(CoursesPageTest, CardsShowRoleBadgeAndNextLessonAndOpenTheCoursePage) {
  FixedZone zone("Asia/Shanghai");
  open();
  // Set before both of course a's lessons, so both are still to come and the choice between them
  // is by time.
  now("2030-01-01T08:00:00+08:00");
  account("admin",
          {course("a", "初级中文", true), course("b", "  \u3000汉语", false),
           course("x", "旧课", true, "archived")},
          {lesson("1", "a", "2030-01-02T09:00:00+08:00", "2030-01-02T09:45:00+08:00"),
           lesson("2", "a", "2030-01-01T19:00:00+08:00", "2030-01-01T19:45:00+08:00"),
           lesson("3", "x", "2030-01-01T20:00:00+08:00", "2030-01-01T20:45:00+08:00")});
  const std::string d = dump();
  for (const char* id : {"course-a", "course-b", "course-x"}) EXPECT_TRUE(has(d, id)) << id;
  EXPECT_TRUE(has(d, "course-badge-a"));
  EXPECT_FALSE(has(d, "course-badge-b"));  // an admin not among the teachers
  // The card's role goes by the course's teachers: for b the admin is not one of them and is shown
  // as a student.
  EXPECT_TRUE(shows(d, "我是学生"));
  // Lesson 2 comes second in the list but starts on the 1st at 19:00, before lesson 1 on the 2nd,
  // so taking the first entry would be wrong.
  EXPECT_TRUE(shows(d, "下一节 · 01 月 01 日\u300019:00 +08:00"));  // the soonest of two
  EXPECT_TRUE(shows(d, "已归档"));                                  // despite its lesson
  EXPECT_TRUE(shows(d, "暂无排课"));
  const auto card = driver->bounds("course-a");
  ASSERT_TRUE(card);
  // The card's size is fixed and does not follow the length of its title.
  EXPECT_EQ(card->size.width, 244);
  EXPECT_EQ(card->size.height, 292);

  // While busy a card does nothing; otherwise it opens its page with the title in the input.
  with_root([](ProductRoot& r, Cx& cx) {
    // An edited lesson and an open filter menu are left over on purpose, so that opening a course
    // can be seen to clear both.
    courses::change(cx, r.courses_page,
                    [&](courses::CoursesPage& p) { p.editing_lesson = control::Lesson{}; });
    courses::change(cx, r.courses_page, [&](courses::CoursesPage& p) { p.filter_open = true; });
    r.busy = true;
    cx.notify();
  });
  driver->draw();
  // The click itself succeeds, since the card is still there to be hit; what must not change is
  // the route.
  ASSERT_TRUE(driver->click("course-b"));
  EXPECT_EQ(state().route.page, Page::Courses);
  with_root([](ProductRoot& r, Cx&) { r.busy = false; });
  driver->draw();
  ASSERT_TRUE(driver->click("course-b"));
  EXPECT_EQ(state().route, (ProductRoute{Page::Course, "b"}));
  // The title goes into the input as stored, with its leading spaces, although the monogram skips
  // them. Saving it unchanged would thus not alter it.
  EXPECT_EQ(app.read(courses_page().course_title_input).text(), "  \u3000汉语");
  EXPECT_FALSE(courses_page().editing_lesson);
  EXPECT_FALSE(courses_page().filter_open);
  // An id that is not loaded still opens its route, with the title emptied.
  with_root([](ProductRoot& r, Cx& cx) { r.open_course("nope", cx); });
  EXPECT_EQ(state().route, (ProductRoute{Page::Course, "nope"}));
  EXPECT_TRUE(app.read(courses_page().course_title_input).text().empty());
}

TEST_F(CoursesPageTest, FilterMenuChoosesClosesOutsideAndIsInertWhileBusy) {
  open();
  account("teacher", {course("a", "A", true), course("x", "X", true, "archived")});
  ASSERT_TRUE(driver->click("course-filter"));
  std::string d = dump();
  ASSERT_TRUE(has(d, "course-filter-menu"));
  const auto control = *driver->bounds("course-filter");
  // The rows are numbered in the filter's order: 0 is All, 1 is Active, 2 is Archived.
  const auto first = *driver->bounds("course-filter-0");
  EXPECT_EQ(first.origin.x, control.origin.x + 1);  // inside the menu's border
  // The first row begins 39 pixels below the control's top edge. Measured from the control, the
  // check also fails if the menu is placed somewhere else on the page.
  EXPECT_EQ(first.origin.y, control.origin.y + 34 + 1 + 4);
  EXPECT_EQ(first.size.height, 34);
  ASSERT_TRUE(driver->click("course-filter-2"));
  EXPECT_EQ(courses_page().filter, CourseFilter::Archived);
  EXPECT_FALSE(courses_page().filter_open);
  d = dump();
  EXPECT_TRUE(has(d, "course-x"));
  EXPECT_FALSE(has(d, "course-a"));
  EXPECT_TRUE(shows(d, "1 门课程"));

  // Busy: rows change nothing, a press outside still closes.
  ASSERT_TRUE(driver->click("course-filter"));
  // The menu was opened before busy is set, as it is when a request starts with the menu already
  // on screen.
  with_root([](ProductRoot& r, Cx&) { r.busy = true; });
  driver->draw();
  ASSERT_TRUE(driver->click("course-filter-1"));
  EXPECT_EQ(courses_page().filter, CourseFilter::Archived);
  EXPECT_TRUE(courses_page().filter_open);
  // Closing the menu changes no data, so it stays possible while busy; otherwise the menu would
  // cover the page until the request is done.
  driver->click(gui::Point{1200, 850});
  EXPECT_FALSE(courses_page().filter_open);
  with_root([](ProductRoot& r, Cx&) { r.busy = false; });
  // The filter outlives leaving the page.
  with_root([](ProductRoot& r, Cx&) { r.route = ProductRoute{Page::Home, ""}; });
  // Draws the home page once, so the courses page has really been off screen before the route goes
  // back to it.
  dump();
  with_root([](ProductRoot& r, Cx&) { r.route = ProductRoute{Page::Courses, ""}; });
  EXPECT_TRUE(shows(dump(), "已归档"));
}

TEST_F(CoursesPageTest, TodoPanelListsSixRowsEntersAndMovesByWidth) {
  FixedZone zone("Asia/Shanghai");
  open();
  now("2030-01-01T08:00:00+08:00");
  std::vector<control::Lesson> lessons;
  // Seven lessons on the mornings of 2 to 8 January, one more than the panel lists. The last is
  // the only one of course b, so b's card can show whether it looks beyond the panel's rows.
  for (int i = 0; i < 7; ++i) {
    const std::string day = "2030-01-0" + std::to_string(i + 2);
    lessons.push_back(lesson("l" + std::to_string(i), i == 6 ? "b" : "a",
                             (day + "T09:00:00+08:00").c_str(), (day + "T09:45:00+08:00").c_str()));
  }
  // Already over by the time set above and of a course that is not in the list. It has the
  // earliest start, so it would take the first row if it were not left out.
  lessons.push_back(lesson("gone", "zz", "2029-12-31T09:00:00+08:00", "2029-12-31T09:45:00+08:00"));
  account("teacher", {course("a", "初级中文", true), course("b", "B", false)}, lessons);
  std::string d = dump();
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(has(d, "todo-enter-l" + std::to_string(i))) << i;
  // Cut off by the limit of six, being the seventh by start.
  EXPECT_FALSE(has(d, "todo-enter-l6"));
  EXPECT_FALSE(has(d, "todo-enter-gone"));
  // The card still takes its next lesson from the whole list.
  EXPECT_TRUE(shows(d, "下一节 · 01 月 08 日\u300009:00 +08:00"));
  EXPECT_TRUE(shows(d, "01 月 02 日\u300009:00 +08:00"));

  // Wide: the panel right of the courses; at 1160 px above them.
  auto panel = *driver->bounds("course-todo");
  auto page = *driver->bounds("courses-page");
  // The pixel taken off leaves room for rounding of the two widths.
  EXPECT_GT(panel.origin.x, page.origin.x + page.size.width - 1);
  EXPECT_EQ(panel.size.width, 272);
  // open() makes the window with window_size, so the width changes by closing the window and
  // opening another. The driver for the old window is dropped first, and the app runs until idle
  // so that the closing is finished.
  window_size = {1160, 900};
  driver.reset();
  app.close_window(window);
  ASSERT_TRUE(app.run_until_idle());
  open();
  // The account was put into the old window's root and has to be installed again in the new one.
  account("teacher", {course("a", "初级中文", true), course("b", "B", false)}, lessons);
  dump();
  panel = *driver->bounds("course-todo");
  page = *driver->bounds("courses-page");
  // The panel now ends where the courses begin, with a pixel for rounding, and shares their left
  // edge.
  EXPECT_LT(panel.origin.y + panel.size.height, page.origin.y + 1);
  EXPECT_EQ(panel.origin.x, page.origin.x);

  // "todo-more" goes to the schedule; the rows enter their class (recorded as entering).
  ASSERT_TRUE(driver->click("todo-more"));
  EXPECT_EQ(state().route.page, Page::Schedule);
  // Back on the courses page and busy at once, for the check that the rows do nothing during a
  // request.
  with_root([](ProductRoot& r, Cx&) {
    r.route = ProductRoute{Page::Courses, ""};
    r.busy = true;
  });
  dump();
  // Emptied first, so that an empty list afterwards proves this click recorded nothing.
  events.clear();
  ASSERT_TRUE(driver->click("todo-enter-l0"));
  EXPECT_TRUE(events.empty());
  with_root([](ProductRoot& r, Cx&) { r.busy = false; });
  // No lessons: the empty panel with its own way to the schedule.
  account("teacher", {course("a", "初级中文", true)});
  // The account now has a course but no lessons, so the panel's emptiness depends on the lessons
  // and not on the courses.
  d = dump();
  EXPECT_TRUE(has(d, "todo-empty"));
  EXPECT_TRUE(shows(d, "暂无待办"));
  ASSERT_TRUE(driver->click("todo-schedule"));
  EXPECT_EQ(state().route.page, Page::Schedule);
}

// The flag in the entering event has to follow the course's teachers. The signed-in role is
// teacher in both cases, so it cannot be what makes the difference.
TEST_F(CoursesPageTest, EnteringFromThePanelMarksTheTeacherOnlyForOwnCourses) {
  FixedZone zone("Asia/Shanghai");
  open();
  sign_in("teacher");
  with_root([](ProductRoot& r, Cx&) { r.route = ProductRoute{Page::Courses, ""}; });
  const std::string me = state().user()->id;
  struct Case {
    bool teaches;
    const char* flag;
  };
  // The flag is looked for as JSON text inside the recorded event, so the event must be written
  // without spaces around the colon.
  for (const Case c : {Case{true, "\"teacher\":true"}, Case{false, "\"teacher\":false"}}) {
    SCOPED_TRACE(c.flag);
    with_root([&](ProductRoot& r, Cx&) {
      // Made with mine off because "me" is not this account's id; the real id of the signed-in
      // user is added in the line below.
      control::Course own = course("c1", "课", false);
      if (c.teaches) own.teacher_ids = {me};
      r.data->courses = {own};
      // The lesson starts a minute from now by the root's own clock and lasts an hour, 3,600,000
      // ms, so it is still to come and has its row in the panel.
      const auto start = r.clock->unix_ms() + 60'000;
      control::Lesson l = lesson("l1", "c1", base::rfc3339::format_utc(start).c_str(),
                                 base::rfc3339::format_utc(start + 3'600'000).c_str());
      r.data->lessons = {l};
    });
    events.clear();
    dump();
    ASSERT_TRUE(driver->click("todo-enter-l1"));
    std::string entering;
    // Other events may be recorded around it, so the entering one is picked by how it begins. If
    // there is none, the string stays empty and the check fails.
    for (const std::string& e : events)
      if (e.starts_with("class-entering")) entering = e;
    EXPECT_NE(entering.find(c.flag), std::string::npos) << entering;
    settle();
    // The class opened in this window: left again for the next case.
    with_root([](ProductRoot& r, Cx& cx) {
      // A pending entry is dropped and an open class is left; otherwise the second case would
      // start with the first one's class still in the window.
      r.pending_lesson_entry.reset();
      if (r.classroom)
        cx.update(*r.classroom, [](ClassView& v, ClassView::Cx& vcx) { v.leave_room(vcx); });
    });
    settle();
  }
}

// Follows the title from the input to the request body and back to a card, to show that its spaces
// are not trimmed on the way.
TEST_F(CoursesPageTest, TheCreateFormPostsTheTitleAsTypedAndCloses) {
  open();
  sign_in("teacher");
  with_root([](ProductRoot& r, Cx& cx) {
    r.route = ProductRoute{Page::Courses, ""};
    cx.notify();
  });
  settle();
  ASSERT_TRUE(driver->click("course-create"));
  driver->draw();
  with_root([](ProductRoot& r, Cx& cx) {
    cx.update(cx.read(r.courses_page).new_course_title_input,
              [](TextInput& t, TextInput::Cx& c) { t.set_text("  小明的中文课 ", c); });
  });
  driver->draw();
  ASSERT_TRUE(driver->click("create-course"));
  // Checked before settle(): the form closes with the press and does not wait for the service's
  // answer.
  EXPECT_FALSE(courses_page().create_open);
  settle();
  EXPECT_FALSE(state().status_is_error) << state().status;
  const auto posts = service.requests_to("/v1/tenants/" + service.tenant() + "/courses");
  Json body;
  // The same path also serves the reads of the course list, so the POST is picked by its method.
  // Without one, body stays null and the is_object check fails with the recorded requests.
  for (const Json& r : posts)
    if (r.value("method", "") == "POST") body = Json::parse(r.value("body", "{}"));
  ASSERT_TRUE(body.is_object()) << Json(posts).dump();
  EXPECT_EQ(body["title"], "  小明的中文课 ");
  EXPECT_EQ(body["teacherIds"], Json::array({state().user()->id}));
  // The reload brought the course in: its card is on the page.
  bool found = false;
  for (const control::Course& c : state().courses())
    if (c.title == "  小明的中文课 ") {
      // The flag makes sure the course was really in the list, as a loop that finds nothing would
      // pass without checking a card.
      found = true;
      EXPECT_TRUE(has(dump(), "course-" + c.id));
    }
  EXPECT_TRUE(found);
}

// The last argument widens the choice from the courses the user teaches to the others as well. The
// status must still be exactly "active", so x and y are out either way.
TEST_F(CoursesPageTest, PreparationPagesListOnlyActiveCoursesTheUserMayPrepare) {
  const std::vector<control::Course> list = {course("a", "甲", true), course("b", "乙", false),
                                             course("x", "旧", true, "archived"),
                                             course("y", "停", false, "")};
  EXPECT_EQ(preparable_course_ids(list, "me", true), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(preparable_course_ids(list, "me", false), (std::vector<std::string>{"a"}));
  EXPECT_TRUE(preparable_course_ids(list, "other", false).empty());
  open();
  struct Case {
    const char* role;
    Page page;
    const char* heading;
    std::vector<const char*> rows;
  };
  // The student row lists a because the account teaches it, though the role is student. Both pages
  // show the same choice of courses and differ in their heading.
  const Case cases[] = {
      {"owner", Page::Preparations, "备课空间", {"a", "b"}},
      {"student", Page::Materials, "素材库", {"a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.role);
    account(c.role, list);
    // account() sets the route to the courses page, so the page under test has to be set after it.
    with_root([&](ProductRoot& r, Cx&) { r.route = ProductRoute{c.page, ""}; });
    const std::string d = dump();
    EXPECT_TRUE(shows(d, c.heading));
    EXPECT_TRUE(shows(d, "选择课程，整理素材与本课教学顺序。"));
    // All four ids are tried for each role, so a row that should be missing fails the test just as
    // a missing one does.
    for (const char* id : {"a", "b", "x", "y"})
      EXPECT_EQ(has(d, std::string("prepare-") + id),
                std::ranges::find(c.rows, std::string_view(id)) != c.rows.end())
          << id;
    EXPECT_FALSE(shows(d, "创建课程后，即可为它准备教学素材。"));
  }
  account("teacher", {});
  with_root([](ProductRoot& r, Cx&) { r.route = ProductRoute{Page::Preparations, ""}; });
  EXPECT_TRUE(shows(dump(), "创建课程后，即可为它准备教学素材。"));
}

TEST_F(CoursesPageTest, OneLibraryAtATimeAndLeavingItRefreshesTheStudio) {
  open();
  sign_in("teacher");
  // Without a studio nothing opens.
  const auto studio = state().data->studio;
  // The studio is taken out of otherwise real data and put back below, so its absence alone keeps
  // the library closed.
  with_root([](ProductRoot& r, Cx& cx) {
    r.data->studio.reset();
    control::Course any;
    any.id = "a";
    r.open_course_library(any, cx);
    EXPECT_FALSE(r.library);
  });
  with_root([&](ProductRoot& r, Cx&) { r.data->studio = studio; });
  // The lesson is made on the service to have a course there; the reload then brings that course
  // into the root's list, where it is looked up by id.
  control::Lesson made;
  make_lesson(made);
  with_root([](ProductRoot& r, Cx& cx) { r.reload_account(cx); });
  settle();
  control::Course first;
  for (const control::Course& c : state().courses())
    if (c.id == made.course_id) first = c;
  ASSERT_FALSE(first.id.empty());
  // A copy with an id and title of its own, so the two libraries can be told apart. It stands in
  // the test alone and was not created on the service.
  control::Course second = first;
  second.id = "7d0c2a8e-3b1d-4c6e-9a7f-2d4b6e8c0a99";
  second.title = "第二门";
  // The id is kept and not the library itself, so the test holds nothing that could keep the older
  // one alive.
  gui::EntityId older = 0;
  with_root([&](ProductRoot& r, Cx& cx) {
    r.open_course_library(first, cx);
    older = r.library->id();
    EXPECT_TRUE(gui::app::detail::entity_alive(&app, older));
    r.open_course_library(second, cx);
  });
  // Opening the second library must release the first, so two of them do not go on working side by
  // side.
  EXPECT_FALSE(gui::app::detail::entity_alive(&app, older));
  ASSERT_TRUE(state().library);
  settle();
  std::string d = driver->dump();
  // The library takes the place of the product view in the window; the view is back after closing,
  // as the last check shows.
  EXPECT_FALSE(has(d, "product-view"));
  EXPECT_TRUE(shows(d, "备课空间  /  第二门")) << d;
  // Takes what was recorded up to here, so the list read after closing holds what the closing
  // caused.
  follow_ups();
  ASSERT_TRUE(driver->click("close-library"));
  settle();
  EXPECT_FALSE(state().library);
  const auto followed = follow_ups();
  // The library may have changed the studio's data, so leaving it must ask for a refresh. Others
  // may be recorded too, hence the search and not a comparison of the whole list.
  EXPECT_NE(std::ranges::find(followed, "refresh_studio_data"), followed.end());
  EXPECT_TRUE(has(driver->dump(), "product-view"));
}

}  // namespace
}  // namespace product::testing
