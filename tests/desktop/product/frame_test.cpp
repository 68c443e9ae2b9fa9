// The signed-in product view offscreen: what fills the window, page titles by route and role,
// the status pill, the home page's summary and layout under a fixed zone and clock, and the
// invitation cards.
#include "core/base/clock.hpp"
#include "core/base/rfc3339.hpp"
#include "desktop/product/frame_rules.hpp"
#include "desktop/product/home_page.hpp"
#include "desktop/product/invitation_card.hpp"
#include "fixed_zone.hpp"
#include "product_fixture.hpp"

namespace product::testing {
namespace {

using Cx = ProductRoot::Cx;
using Page = ProductRoute::Page;
using sidebar::SidebarSection;

// The leading "#" and trailing space make this match a whole id, so looking for "home-week" is not
// satisfied by a longer id that begins with it. It relies on the dump writing a space after each
// id.
bool has(const std::string& dump, const std::string& id) {
  return dump.find("#" + id + " ") != std::string::npos;
}

// A view with nothing but one known id, so a test can see that the root draws whatever is in
// r.library without building a real library view.
struct StandIn {
  gui::AnyElement render(gui::Window&, gui::Context<StandIn>&) {
    return gui::into_element(gui::div().id("library-stand-in").size_full());
  }
};

// The title is built from the id, so lesson "9" can be looked up in a dump as "课次9". The times are
// RFC 3339 text with their own offset; time_zone is the same whatever that offset is.
control::Lesson lesson(const char* id, const char* course, const char* starts, const char* ends,
                       const char* status = "scheduled") {
  control::Lesson l;
  l.id = id;
  l.course_id = course;
  l.title = std::string("课次") + id;
  l.starts_at = starts;
  l.ends_at = ends;
  l.time_zone = "Asia/Shanghai";
  l.status = status;
  return l;
}

// `mine` makes "me" the only teacher, the same id that account() gives the user. Without it
// teacher_ids stays empty and nobody teaches the course.
control::Course course(const char* id, const char* title, bool mine,
                       const char* status = "active") {
  control::Course c;
  c.id = id;
  c.title = title;
  c.status = status;
  if (mine) c.teacher_ids = {"me"};
  return c;
}

class FrameTest : public ProductFixture {
 protected:
  // A signed-in account made here: user "me" named 王老师 with `role` in studio "s1".
  void account(const char* role, std::vector<control::Course> courses = {},
               std::vector<control::Lesson> lessons = {}) {
    // Writes the account straight into the root, with no request to the service, so tests that
    // need real requests use sign_in() instead. The membership and the studio both carry "s1",
    // which is what ties `role` to the chosen studio. The root keeps a pointer to the fixture's
    // clock, so a later now() reaches it without a new account.
    with_root([&](ProductRoot& r, Cx&) {
      control::AccountData data;
      data.account.user.id = "me";
      data.account.user.display_name = "王老师";
      data.account.memberships = {{}};
      data.account.memberships[0].tenant_id = "s1";
      data.account.memberships[0].role = role;
      data.studio = "s1";
      data.courses = std::move(courses);
      data.lessons = std::move(lessons);
      r.data = std::move(data);
      r.clock = &clock;
    });
    settle();
  }
  // The parsed value is dereferenced at once, so the text has to be valid RFC 3339.
  void now(const char* rfc3339) { clock.set_unix_ms(*base::rfc3339::parse_ms(rfc3339)); }
  // Tests change the root's fields directly, which tells the view nothing; notify() marks it as
  // changed so that the draw shows the new state.
  std::string dump() {
    with_root([](ProductRoot&, Cx& cx) { cx.notify(); });
    driver->draw();
    return driver->dump();
  }
  base::ManualClock clock;
};

// Builds the layers up and then takes them away: login page, product view, class, library over the
// class, members over the library. After each step the layer on top must show and the one beneath
// must not.
TEST_F(FrameTest, WhatFillsTheWindowInItsOrder) {
  open();
  EXPECT_TRUE(has(dump(), "login-page"));
  sign_in("teacher");
  std::string d = dump();
  EXPECT_TRUE(has(d, "product-view"));
  EXPECT_TRUE(has(d, "sidebar"));
  EXPECT_TRUE(has(d, "logout"));
  enter_free_board();  // inside this window under the check option
  d = dump();
  EXPECT_FALSE(has(d, "product-view"));
  const gui::Entity<StandIn> library = app.new_entity<StandIn>(StandIn{});
  with_root([&](ProductRoot& r, Cx&) { r.library = gui::AnyView(library); });
  EXPECT_TRUE(has(dump(), "library-stand-in"));
  control::Course c = course("c1", "初级中文", true);
  with_root([&](ProductRoot& r, Cx& cx) { r.open_members_view(c, cx); });
  d = dump();
  EXPECT_TRUE(has(d, "members-view"));
  EXPECT_FALSE(has(d, "library-stand-in"));
  settle();  // the members' first load; going back waits for it
  ASSERT_TRUE(driver->click("members-back"));
  settle();
  EXPECT_TRUE(has(dump(), "library-stand-in"));
  // With the library gone the class is still open, so the product view must stay hidden. It comes
  // back only once the room has been left.
  with_root([](ProductRoot& r, Cx&) { r.library.reset(); });
  d = dump();
  EXPECT_FALSE(has(d, "library-stand-in"));
  EXPECT_FALSE(has(d, "product-view"));
  with_root([](ProductRoot& r, Cx& cx) {
    cx.update(*r.classroom, [](ClassView& v, ClassView::Cx& vcx) { v.leave_room(vcx); });
  });
  settle();
  EXPECT_TRUE(has(dump(), "product-view"));
}

TEST_F(FrameTest, PageTitlesByRouteAndRole) {
  open();
  struct Case {
    const char* role;
    ProductRoute route;
    const char* title;
  };
  // Covers the fallbacks too: the unknown course "nope" gives the plain word "课程", while a teacher
  // on Record and a guest on Lessons both get the home title.
  const Case cases[] = {
      {"teacher", {Page::Home, ""}, "首页"},
      {"student", {Page::Schedule, ""}, "我的课  /  课表"},
      {"teacher", {Page::Schedule, ""}, "课程表"},
      {"student", {Page::Course, "c1"}, "我的课  /  初级中文"},
      {"student", {Page::Course, "nope"}, "我的课  /  课程"},
      {"teacher", {Page::Course, "c1"}, "我的课程"},
      {"teacher", {Page::Student, "u9"}, "我的学生  /  学生档案"},
      {"student", {Page::Homework, ""}, "作业"},
      {"student", {Page::Record, ""}, "学习档案"},
      {"teacher", {Page::Record, ""}, "首页"},
      {"student", {Page::Personal, ""}, "个人资料"},
      {"guest", {Page::Lessons, ""}, "首页"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.role) + " " + c.title);
    account(c.role, {course("c1", "初级中文", false)});
    with_root([&](ProductRoot& r, Cx& cx) {
      // The sidebar is replaced by one known entry, so the titles do not depend on what the
      // account put there. page_title() is called directly and nothing is drawn, so a route may
      // name a course or student that does not exist.
      sidebar::SidebarEntry lessons;
      lessons.id = "lessons";
      lessons.title = "我的课";
      lessons.section = SidebarSection::Lessons;
      r.sidebar_entries = {lessons};
      r.route = c.route;
      EXPECT_EQ(page_title(r, cx), c.title);
    });
  }
  // A site page opened from a student's schedule keeps that page's title.
  account("student");
  // On the Site page the title is worked out from site_return_route, not from the route itself.
  with_root([](ProductRoot& r, Cx& cx) {
    r.route = ProductRoute{Page::Site, ""};
    r.site_return_route = ProductRoute{Page::Schedule, ""};
    EXPECT_EQ(page_title(r, cx), "我的课  /  课表");
  });
}

TEST_F(FrameTest, TheStatusPillShowsFailuresAndWorkEverywhereAndNewsOnTheAccountPage) {
  open();
  account("teacher");
  struct Case {
    const char* status;
    bool error, busy;
    Page page;
    bool shown;
  };
  // An empty text hides the pill even with both flags set. Otherwise an error or running work
  // shows it on the home page, while a plain "已保存" needs the account page.
  const Case cases[] = {
      {"", true, true, Page::Account, false},        {"已保存", false, false, Page::Home, false},
      {"已保存", false, false, Page::Account, true}, {"已保存", false, true, Page::Home, true},
      {"保存失败", true, false, Page::Home, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.status) + " " + std::to_string(static_cast<int>(c.page)));
    with_root([&](ProductRoot& r, Cx&) {
      r.status = c.status;
      r.status_is_error = c.error;
      r.busy = c.busy;
      r.route = ProductRoute{c.page, ""};
    });
    EXPECT_EQ(has(dump(), "status-pill"), c.shown);
  }
  with_root([](ProductRoot& r, Cx&) { r.busy = false; });
}

TEST_F(FrameTest, TheHomeSummaryPicksTheNextLessonCoursesAndWeek) {
  // Has to live for the whole test: the headings, the weekday names and the end of the week are
  // checked as local time, and the destructor puts the old zone back.
  FixedZone zone("Asia/Shanghai");
  open();
  now("2026-03-11T10:00:00+08:00");  // a Wednesday
  // Lesson 1 is already running at 10:00, lesson 3 belongs to the archived course x, lesson 8 is
  // on the Monday after, and "old" is over. Course d has five lessons ahead, 4 to 8.
  account(
      "teacher",
      {course("a", "A 课", false), course("b", "B 课", true), course("x", "旧课", true, "archived"),
       course("c", "C 课", true), course("d", "D 课", true)},
      {lesson("1", "b", "2026-03-11T09:50:00+08:00", "2026-03-11T10:40:00+08:00"),
       lesson("2", "c", "2026-03-12T09:00:00+08:00", "2026-03-12T09:45:00+08:00"),
       lesson("3", "x", "2026-03-12T10:00:00+08:00", "2026-03-12T10:45:00+08:00"),
       lesson("4", "d", "2026-03-13T09:00:00+08:00", "2026-03-13T09:45:00+08:00"),
       lesson("5", "d", "2026-03-14T09:00:00+08:00", "2026-03-14T09:45:00+08:00"),
       lesson("6", "d", "2026-03-15T09:00:00+08:00", "2026-03-15T09:45:00+08:00"),
       lesson("7", "d", "2026-03-15T19:00:00+08:00", "2026-03-15T19:45:00+08:00"),
       lesson("8", "d", "2026-03-16T09:00:00+08:00", "2026-03-16T09:45:00+08:00"),
       lesson("old", "a", "2026-03-01T09:00:00+08:00", "2026-03-01T09:45:00+08:00")});
  const auto summary = with_root([](ProductRoot& r, Cx&) { return home::render_home(r); });
  ASSERT_TRUE(summary);
  ASSERT_TRUE(summary->next_lesson);
  EXPECT_EQ(summary->next_lesson->lesson.id, "1");
  // The start at 09:50 is past and the end at 10:40 is not, so the heading says the class is on.
  // The minutes are the full length, 50, not the 40 that remain.
  EXPECT_EQ(summary->next_lesson->heading, "正在上课 · 09:50 开始");
  EXPECT_EQ(summary->next_lesson->minutes, 50);
  EXPECT_TRUE(summary->next_lesson->teaches);
  // Soonest first, archived left out, three at most; "A 课" has only a past lesson.
  std::vector<std::string> cards;
  for (const auto& c : summary->course_cards) cards.push_back(c.course.id);
  EXPECT_EQ(cards, (std::vector<std::string>{"b", "c", "d"}));
  // The count is not limited to this week: lesson 8 on Monday the 16th is included. The next time
  // is that of lesson 4, on Friday the 13th.
  EXPECT_EQ(summary->course_cards[2].scheduled_count, 5u);
  EXPECT_EQ(summary->course_cards[2].next_time, "周五 09:00");
  // Five of the six lessons up to Sunday.
  std::vector<std::string> week;
  for (const auto& l : summary->week_lessons) week.push_back(l.id);
  // Lesson 3 is listed although its course is archived and has no card. The list stops at five in
  // order of start, which leaves out lessons 6 and 7 on Sunday the 15th.
  EXPECT_EQ(week, (std::vector<std::string>{"1", "2", "3", "4", "5"}));

  const std::string d = dump();
  EXPECT_TRUE(has(d, "home-prepare"));
  EXPECT_TRUE(has(d, "home-enter"));
  EXPECT_TRUE(has(d, "home-week"));  // 1300 px wide
  EXPECT_NE(d.find("上午好，王老师"), std::string::npos);
  EXPECT_NE(d.find("一对一 · 我是老师"), std::string::npos);

  // A course the user does not teach: no preparing, "我是学生".
  account("owner", {course("a", "A 课", false)},
          {lesson("9", "a", "2026-03-12T09:00:00+08:00", "2026-03-12T09:00:00+08:00")});
  const std::string other = dump();
  // The prepare button follows the course's teacher_ids, not the role: even an owner does not get
  // it for a course taught by nobody.
  EXPECT_FALSE(has(other, "home-prepare"));
  EXPECT_NE(other.find("一对一 · 我是学生"), std::string::npos);
  EXPECT_NE(other.find("下一堂课 · 周四 09:00"), std::string::npos);
  // The quotes are part of the search, so the title must be the whole text. Lesson 9 starts and
  // ends at 09:00, and a length of 0 minutes must not be appended.
  EXPECT_NE(other.find("\"课次9\""), std::string::npos);  // no minutes for an empty length
}

TEST_F(FrameTest, NothingAheadAndTheGreetingByTheHour) {
  FixedZone zone("Asia/Shanghai");
  open();
  now("2026-03-11T10:00:00+08:00");
  account("student", {course("a", "A 课", false)},
          {lesson("old", "a", "2026-03-01T09:00:00+08:00", "2026-03-01T09:45:00+08:00")});
  const std::string d = dump();
  // The only lesson ended ten days before the set time, so each part of the page falls back to its
  // own text for having nothing to show.
  EXPECT_NE(d.find("暂无安排"), std::string::npos);
  EXPECT_TRUE(has(d, "home-schedule"));
  EXPECT_NE(d.find("本周没有其他课了。"), std::string::npos);
  EXPECT_NE(d.find("暂无排课"), std::string::npos);
  EXPECT_NE(d.find("准备好，和老师一起探索新的世界。"), std::string::npos);
  // The hours on both sides of each change: morning starts at 5, afternoon at 12, evening at 18
  // and lasts through 4.
  const std::pair<int, const char*> hours[] = {{4, "晚上好"},  {5, "上午好"},  {11, "上午好"},
                                               {12, "下午好"}, {17, "下午好"}, {18, "晚上好"}};
  for (const auto& [hour, word] : hours) EXPECT_STREQ(home::greeting(hour), word) << hour;
  // No studio: the first hint whatever else holds.
  with_root([](ProductRoot& r, Cx&) { r.data->studio.reset(); });
  EXPECT_NE(dump().find("尚未加入课程。"), std::string::npos);
}

TEST_F(FrameTest, TheWeekPanelNeedsMoreThan1160Pixels) {
  for (float width : {1160.f, 1161.f}) {
    SCOPED_TRACE(width);
    // The size has to be set before open(), which makes the window.
    window_size = {width, 800};
    open();
    account("teacher");
    // The content width the home page is given is the window's viewport.
    EXPECT_EQ(has(dump(), "home-week"), width > 1160);
    // Called by hand so that the second width starts from a fresh window. The test framework calls
    // it once more after the test, so TearDown() must bear being run twice.
    TearDown();
  }
}

TEST_F(FrameTest, HomeEnterEntersAsTheTeacherItTeachesAndNothingWhileBusy) {
  open();
  sign_in("teacher");
  with_root([&](ProductRoot& r, Cx&) {
    control::Course c = course("c1", "初级中文", false);
    // sign_in() gives the user an id from the service, so course()'s "me" would not match; the
    // real id is needed for the page to treat the user as the teacher.
    c.teacher_ids = {r.user()->id};
    r.data->courses = {c};
    // This test does not install the manual clock, so the lesson is put far in the future to stay
    // the next one.
    r.data->lessons = {lesson("L", "c1", "2999-01-01T10:00:00Z", "2999-01-01T11:00:00Z")};
  });
  dump();
  with_root([](ProductRoot& r, Cx&) { r.busy = true; });
  dump();
  // The buttons are still there and can be clicked while busy, but neither has an effect: no event
  // is recorded and the route stays on the home page.
  ASSERT_TRUE(driver->click("home-enter"));
  EXPECT_TRUE(events.empty());
  ASSERT_TRUE(driver->click("home-prepare"));
  EXPECT_EQ(state().route.page, Page::Home);
  with_root([](ProductRoot& r, Cx&) { r.busy = false; });
  dump();
  // The prepare button leads to the course page.
  ASSERT_TRUE(driver->click("home-prepare"));
  EXPECT_EQ(state().route, (ProductRoute{Page::Course, "c1"}));
  with_root([](ProductRoot& r, Cx&) { r.route = ProductRoute{}; });
  dump();
  ASSERT_TRUE(driver->click("home-enter"));
  // Exactly one event, which also shows that the click made while busy was not kept for later.
  EXPECT_EQ(events,
            (std::vector<std::string>{R"(class-entering {"lessonId":"L","teacher":true})"}));
  settle();
}

TEST_F(FrameTest, InvitationCardsShowTheLocalExpiryAndAnswerUnlessBusy) {
  FixedZone zone("Asia/Shanghai");
  open();
  sign_in("teacher");
  with_root([&](ProductRoot& r, Cx&) {
    model::service::PendingInvitation a, b;
    a.id = "i1";
    a.tenant_id = service.tenant();
    a.title = "周末班";
    a.inviter_name = "李老师";
    a.role = "teacher";
    a.expires_at = "2026-03-20T01:30:00Z";
    // The second card differs from the first in id, role and expiry only. "Teacher" with a capital
    // is not the role "teacher", so it is shown as 学生, and "下周" is not a time that can be read.
    b = a;
    b.id = "i2";
    b.role = "Teacher";
    b.expires_at = "下周";
    r.data->account.invitations = {a, b};
  });
  const std::string d = dump();
  EXPECT_NE(d.find("李老师 邀请你加入「周末班」"), std::string::npos);
  // 01:30 UTC is 09:30 in the fixed zone, eight hours ahead. The unreadable expiry below leaves an
  // empty text, hence the two spaces in a row.
  EXPECT_NE(d.find("身份：老师 · 03月20日 09:30 前有效"), std::string::npos) << d;
  EXPECT_NE(d.find("身份：学生 ·  前有效"), std::string::npos);
  for (const char* id : {"accept-i1", "decline-i1", "accept-i2", "decline-i2"})
    EXPECT_TRUE(has(d, id)) << id;
  const std::string path = "/v1/tenants/" + service.tenant() + "/invitations/";
  with_root([](ProductRoot& r, Cx&) { r.busy = true; });
  dump();
  ASSERT_TRUE(driver->click("accept-i2"));
  with_root([](ProductRoot& r, Cx&) { r.busy = false; });
  dump();
  // The unreadable expiry's card is answered like any other, by its own id.
  ASSERT_TRUE(driver->click("decline-i2"));
  settle();
  // The accept button was clicked only while busy, so no such request may have been sent, not even
  // after busy was cleared.
  EXPECT_TRUE(service.requests_to(path + "accept").empty());
  const auto declines = service.requests_to(path + "decline");
  ASSERT_EQ(declines.size(), 1u);
  EXPECT_NE(declines[0]["body"].get<std::string>().find("i2"), std::string::npos);
}

}  // namespace
}  // namespace product::testing
