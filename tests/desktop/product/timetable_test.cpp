// A student's timetable offscreen under pinned zones: the month's cells, which lessons mark a day
// and appear in the list, the month buttons across a year, and the marks' colours.
#include <cstdlib>

#include "core/base/clock.hpp"
#include "core/base/rfc3339.hpp"
#include "desktop/product/timetable.hpp"
#include "fixed_zone.hpp"
#include "product_fixture.hpp"

namespace product::testing {
namespace {

using namespace std::chrono;
using Cx = ProductRoot::Cx;
using Page = ProductRoute::Page;

// Three quarters of an hour long; a start that does not read gives an end that does not either.
control::Lesson lesson(const char* id, const char* starts, const char* status = "scheduled") {
  control::Lesson l;
  l.id = id;
  l.course_id = "c1";
  l.title = std::string("课") + id;
  l.starts_at = starts;
  if (const auto ms = base::rfc3339::parse_ms(starts))
    l.ends_at = base::rfc3339::format_utc(*ms + 45 * 60'000);
  l.status = status;
  return l;
}

TEST(TimetableRules, CellsOfTheMonth) {
  struct Case {
    year_month_day first;
    std::size_t cells;
    year_month_day first_cell;
  };
  const Case cases[] = {
      {2021y / 2 / 1, 28, 2021y / 2 / 1},    // a Monday, common February
      {2023y / 10 / 1, 42, 2023y / 9 / 25},  // a Sunday, 31 days
      {2024y / 6 / 1, 35, 2024y / 5 / 27},
  };
  for (const Case& c : cases) {
    const auto cells = family::month_cells(c.first);
    ASSERT_EQ(cells.size(), c.cells);
    EXPECT_EQ(cells.front().date, c.first_cell);
    EXPECT_EQ(std::ranges::count_if(cells, [](const auto& cell) { return cell.in_month; }),
              static_cast<long>(static_cast<unsigned>(
                  year_month_day_last(c.first.year() / c.first.month() / last).day())));
  }
  // Twelve steps on cross into the next year; a step past the calendar's end keeps the month.
  year_month_day month = 2021y / 1 / 1;
  for (int i = 0; i < 12; ++i) month = family::shifted_month(month, 1);
  EXPECT_EQ(month, 2022y / 1 / 1);
  EXPECT_EQ(family::shifted_month(2021y / 1 / 1, -1), 2020y / 12 / 1);
  const year_month_day end = year::max() / 12 / 1;
  EXPECT_EQ(family::shifted_month(end, 1), end);
}

TEST(TimetableRules, MonthLessonsByLocalStartInEveryZone) {
  const std::vector<control::Lesson> lessons = {
      lesson("late", "2030-01-31T23:30:00Z"),  // February 1 in Shanghai, January in Havana
      lesson("gone", "2030-01-10T10:00:00Z", "cancelled"),
      lesson("bad", "一月十日"),
      lesson("early", "2030-01-05T10:00:00Z"),
      lesson("feb", "2030-02-10T10:00:00Z"),
  };
  struct Case {
    const char* zone;
    std::vector<std::string> january, february;
  };
  const Case cases[] = {
      {"Asia/Shanghai", {"early"}, {"late", "feb"}},
      {"America/Havana", {"early", "late"}, {"feb"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    FixedZone zone(c.zone);
    for (const auto& [first, expected] :
         {std::pair(2030y / 1 / 1, c.january), std::pair(2030y / 2 / 1, c.february)}) {
      std::vector<std::string> ids;
      for (const auto& [l, start] : family::month_lessons(lessons, first)) {
        ids.push_back(l->id);
        // The day a lesson is listed under is the day its local start falls on.
        EXPECT_EQ(start.date().month(), first.month());
      }
      EXPECT_EQ(ids, expected);
    }
  }
}

class TimetableTest : public ProductFixture {
 protected:
  void student(std::vector<control::Lesson> lessons) {
    with_root([&](ProductRoot& r, Cx&) {
      control::AccountData data;
      data.account.user.id = "me";
      data.account.user.display_name = "小明";
      data.account.memberships = {{}};
      data.account.memberships[0].tenant_id = "s1";
      data.account.memberships[0].role = "student";
      data.studio = "s1";
      control::Course course;
      course.id = "c1";
      course.title = "初级中文";
      course.status = "active";
      data.courses = {course};
      data.lessons = std::move(lessons);
      r.data = std::move(data);
      r.clock = &clock;
    });
    settle();
  }
  std::string dump() {
    with_root([](ProductRoot&, Cx& cx) { cx.notify(); });
    driver->draw();
    return driver->dump();
  }
  gui::Color mark_colour(const char* day) {
    const auto cell = driver->bounds(std::string("family-day-") + day);
    EXPECT_TRUE(cell) << day;
    if (!cell) return {};
    // Inside the 34 px mark, left of the number.
    return driver->pixel(
        {cell->origin.x + cell->size.width / 2 - 12, cell->origin.y + cell->size.height / 2});
  }
  base::ManualClock clock;
};

TEST_F(TimetableTest, OpenedOnTheThirtyFirstMarksTheNextLessonAndToday) {
  FixedZone zone("Asia/Shanghai");
  open();
  clock.set_unix_ms(*base::rfc3339::parse_ms("2030-01-31T09:00:00+08:00"));
  student({lesson("next", "2030-01-31T19:00:00+08:00"),
           lesson("other", "2030-01-20T19:00:00+08:00"),
           lesson("gone", "2030-01-25T19:00:00+08:00", "cancelled")});
  with_root([](ProductRoot& r, Cx& cx) { r.open_schedule_this_month(cx); });
  EXPECT_EQ(state().calendar_month, 2030y / 1 / 1);
  std::string d = dump();
  ASSERT_NE(d.find("#family-timetable"), std::string::npos) << d;
  EXPECT_NE(d.find("2030年1月"), std::string::npos);
  EXPECT_NE(d.find("#month-lesson-next"), std::string::npos);
  EXPECT_NE(d.find("#month-lesson-other"), std::string::npos);
  EXPECT_EQ(d.find("#month-lesson-gone"), std::string::npos);
  EXPECT_NE(d.find("下一节"), std::string::npos);
  EXPECT_EQ(mark_colour("2030-01-31"), gui::rgb(0x4D7396));  // the next lesson's day
  EXPECT_EQ(mark_colour("2030-01-20"), gui::rgb(0xEAF2F9));  // another lesson day
  EXPECT_EQ(mark_colour("2030-01-25"), gui::rgb(0xFFFFFF));  // cancelled: no mark
  // Today without a lesson: a ring, no fill.
  with_root([](ProductRoot& r, Cx&) { r.data->lessons.clear(); });
  d = dump();
  EXPECT_NE(d.find("这个月没有课。"), std::string::npos);
  const auto today = *driver->bounds("family-day-2030-01-31");
  // The 1 px ring at the mark's top, blended with the white around it.
  const gui::Color ring =
      driver->pixel({today.origin.x + today.size.width / 2, today.origin.y + 3});
  EXPECT_LE(std::abs(ring.r - 0xC9) + std::abs(ring.g - 0xD6) + std::abs(ring.b - 0xE4), 12);
  EXPECT_EQ(mark_colour("2030-01-31"), gui::rgb(0xFFFFFF));

  // One step on from the 31st is February, not March; while busy the buttons do nothing.
  ASSERT_TRUE(driver->click("family-month-on"));
  EXPECT_EQ(state().calendar_month, 2030y / 2 / 1);
  with_root([](ProductRoot& r, Cx&) { r.busy = true; });
  dump();
  ASSERT_TRUE(driver->click("family-month-back"));
  EXPECT_EQ(state().calendar_month, 2030y / 2 / 1);
  with_root([](ProductRoot& r, Cx&) { r.busy = false; });
  // The month outlives leaving the page.
  with_root([](ProductRoot& r, Cx&) { r.route = ProductRoute{Page::Home, ""}; });
  dump();
  with_root([](ProductRoot& r, Cx&) { r.route = ProductRoute{Page::Schedule, ""}; });
  EXPECT_NE(dump().find("2030年2月"), std::string::npos);
}

// The family pages' back link: "‹ 课程" without a sidebar entry for the lessons section, inert
// while busy, otherwise back to the lessons with the selected lesson cleared.
TEST_F(TimetableTest, TheBackLinkLeadsToTheLessonsUnlessBusy) {
  FixedZone zone("Asia/Shanghai");
  open();
  clock.set_unix_ms(*base::rfc3339::parse_ms("2030-01-31T09:00:00+08:00"));
  student({lesson("next", "2030-01-31T19:00:00+08:00")});
  with_root([](ProductRoot& r, Cx& cx) {
    r.open_schedule_this_month(cx);
    r.selected_lesson = "next";
  });
  const std::string d = dump();
  EXPECT_NE(d.find("\"‹ 课程\""), std::string::npos) << d;
  with_root([](ProductRoot& r, Cx&) { r.busy = true; });
  dump();
  ASSERT_TRUE(driver->click("family-back"));
  EXPECT_EQ(state().route.page, Page::Schedule);
  EXPECT_EQ(state().selected_lesson, std::optional<std::string>("next"));
  with_root([](ProductRoot& r, Cx&) { r.busy = false; });
  dump();
  ASSERT_TRUE(driver->click("family-back"));
  EXPECT_EQ(state().route.page, Page::Lessons);
  EXPECT_FALSE(state().selected_lesson);
}

}  // namespace
}  // namespace product::testing
