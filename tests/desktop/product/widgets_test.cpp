// The shared product widgets: the lesson row's buttons by status, role and start, the recording
// buttons' ids and labels, the nav buttons' visibility by role, the dimmed look while busy, the
// record tabs, the timetable button, the course filter, the count cards, the library's actions
// and the schedule's time texts.
#include <stdlib.h>
#include <time.h>

#include <functional>

#include "desktop/product/family_study/count_card.hpp"
#include "desktop/product/lesson_row.hpp"
#include "desktop/product/library/actions_row.hpp"
#include "desktop/product/nav_buttons.hpp"
#include "desktop/product/students/count_cards.hpp"
#include "desktop/product/students/course_filter_menu.hpp"
#include "desktop/product/widgets.hpp"
#include "desktop/workspace/ui/time_label.hpp"
#include "fixed_zone.hpp"
#include "product_fixture.hpp"

namespace product::testing {
namespace {

using Cx = ProductRoot::Cx;

// Draws one lesson row through the root's own context, as the course page does.
struct RowHost {
  // Held as an entity, not a copy, so each draw reads the root as it stands then, with its data,
  // clock and busy flag.
  gui::Entity<ProductRoot> root;
  control::Lesson lesson;
  gui::AnyElement render(gui::Window&, gui::Context<RowHost>& cx) {
    // `lesson_row` needs the root and the root's own context, while this view is drawn with its
    // host's. The update lends both for the call, and the finished row is handed out to be placed
    // here.
    gui::Div row = cx.update(
        root, [&](ProductRoot& r, Cx& rcx) { return schedule::lesson_row(r, lesson, rcx); });
    return gui::into_element(gui::div().size_full().child(std::move(row)));
  }
};

// Draws what `build` makes of the root, through the root's own context, in a window of its own
// that a driver clicks.
struct RootHost {
  gui::Entity<ProductRoot> root;
  // Called again on every render, so what it captures must live as long as the window. A test
  // changes the root or its captured state and draws again to see the effect.
  std::function<gui::AnyElement(ProductRoot&, Cx&)> build;
  gui::AnyElement render(gui::Window&, gui::Context<RootHost>& cx) {
    return cx.update(root, [&](ProductRoot& r, Cx& rcx) { return build(r, rcx); });
  }
};

// Tests work in one of two ways. `row_dump` draws a lesson row once and gives its text to search;
// `host` keeps a window open, so that a test can click, change the root, redraw and measure.
class WidgetsTest : public ProductFixture {
 protected:
  // A host window showing `build`'s elements, with its driver drawn once.
  gui::TestDriver& host(std::function<gui::AnyElement(ProductRoot&, Cx&)> build,
                        gui::Size size = {800, 400}) {
    gui::WindowOptions options;
    options.size = size;
    auto handle = app.open_window<RootHost>(options, [&](gui::Window&, gui::App& a) {
      return a.new_entity<RootHost>([&](gui::Context<RootHost>&) {
        // `build` is moved out here, so this factory can serve for one window only.
        return RootHost{root, std::move(build)};
      });
    });
    // One driver at a time: a second `host` call replaces the driver of the first. The reference
    // returned stays good until TearDown.
    host_driver.emplace(app, handle);
    host_driver->draw();
    return *host_driver;
  }
  void TearDown() override {
    // The driver was made from the app and one of its windows, so it goes before the fixture takes
    // its own things down.
    host_driver.reset();
    ProductFixture::TearDown();
  }
  std::optional<gui::TestDriver> host_driver;

  std::string row_dump(const control::Lesson& lesson) {
    // Each call draws a new host with a copy of the lesson, so two dumps around a change to the
    // root show before and after.
    return drawn_once<RowHost>({1000, 400}, [&] { return RowHost{root, lesson}; });
  }
};

TEST_F(WidgetsTest, LessonRowButtonsByStatusRoleAndStart) {
  // Both spellings of the start give the same wall time here: 02:00Z is 10:00 in Shanghai, as is
  // 10:00+08:00.
  FixedZone zone("Asia/Shanghai");
  open();
  struct Case {
    const char* name;
    const char* status;
    const char* starts;
    bool teacher;
    // Ids that must be in the dump and ids that must be missing from it altogether. An id in
    // neither list is not checked, such as the edit button of the unparsable start.
    std::vector<const char*> shown, hidden;
    // Either a time or a status word the row must contain. Where it ends in a quote mark, the
    // label must end there too, so no UTC offset may follow the minutes.
    const char* time_text;
  };
  // The rules behind the rows: entering and cancelling need a scheduled lesson, and editing and
  // cancelling need a teacher. Replay shows for an ended lesson whatever its start, and for a
  // scheduled one once the start has passed, hence the years 2999 and 2020.
  const Case cases[] = {
      {"future, pupil",
       "scheduled",
       "2999-03-01T10:00:00+08:00",
       false,
       {"#enter-L"},
       {"#replay-L", "#edit-L", "#cancel-L"},
       "03 月 01 日\u300010:00\""},
      {"future, teacher",
       "scheduled",
       "2999-03-01T10:00:00+08:00",
       true,
       {"#enter-L", "#edit-L", "#cancel-L"},
       {"#replay-L"},
       "已排课"},
      {"begun, teacher",
       "scheduled",
       "2020-03-01T02:00:00Z",
       true,
       {"#enter-L", "#replay-L", "#edit-L", "#cancel-L"},
       {},
       "03 月 01 日\u300010:00\""},
      {"cancelled, teacher",
       "cancelled",
       "2020-03-01T02:00:00Z",
       true,
       {"#edit-L"},
       {"#enter-L", "#replay-L", "#cancel-L"},
       "已取消"},
      {"held, teacher",
       "ended",
       "2020-03-01T02:00:00Z",
       true,
       {"#replay-L", "#edit-L"},
       {"#enter-L", "#cancel-L"},
       "已下课"},
      // Held ahead of its planned start (a class begun early): its recordings, no way in.
      {"held early, pupil",
       "ended",
       "2999-03-01T10:00:00+08:00",
       false,
       {"#replay-L"},
       {"#enter-L", "#edit-L", "#cancel-L"},
       "已下课"},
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
      // The role comes from the course, not the account: the viewer teaches when their id "me" is
      // among the teachers of course "C", which the lesson names.
      if (c.teacher) course.teacher_ids = {"me"};
      data.courses = {course};
      r.data = data;
    });
    const std::string dump = row_dump(lesson);
    // The space after the id makes the match exact: "#replay-L " is not found in "#replay-L-0 ",
    // the id of a single recording.
    for (const char* id : c.shown)
      EXPECT_NE(dump.find(std::string(id) + " "), std::string::npos) << id;
    for (const char* id : c.hidden)
      EXPECT_EQ(dump.find(std::string(id) + " "), std::string::npos) << id;
    EXPECT_NE(dump.find(c.time_text), std::string::npos) << dump;
  }
  // "Begun" follows the root's clock, not the computer's: in 2017 a 2020 lesson has no replay.
  base::ManualClock in_2017(1'500'000'000'000);
  // 1,500,000,000,000 ms after the epoch falls in July 2017, before the lesson's start in March
  // 2020. The root keeps a bare pointer to this local clock.
  with_root([&](ProductRoot& r, Cx&) { r.clock = &in_2017; });
  // The root still holds the last case's data, in which course "C" has no teachers, so this row is
  // a pupil's.
  control::Lesson later;
  later.id = "L";
  later.course_id = "C";
  later.status = "scheduled";
  later.starts_at = "2020-03-01T02:00:00Z";
  const std::string dump = row_dump(later);
  // Put back before the checks, so that the root does not point to a dead clock once the test's
  // locals are gone.
  with_root([&](ProductRoot& r, Cx&) { r.clock = &base::system_clock(); });
  EXPECT_EQ(dump.find("#replay-L "), std::string::npos) << dump;
  EXPECT_NE(dump.find("#enter-L "), std::string::npos) << dump;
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
  with_root([&](ProductRoot& r, Cx& cx) {
    r.data = control::AccountData{};
    courses::change(cx, r.courses_page, [&](courses::CoursesPage& p) {
      // Opened with an empty list, which draws the notice that there is nothing to replay yet.
      p.lesson_recordings = LessonRecordings{"L", {}};
    });
  });
  EXPECT_NE(row_dump(lesson).find("这节课还没有录像。老师下课后，录像会自动上传。"),
            std::string::npos);
  with_root([&](ProductRoot& r, Cx& cx) {
    courses::change(cx, r.courses_page, [&](courses::CoursesPage& p) {
      p.lesson_recordings =
          LessonRecordings{"L",
                           {recording("a", "2026-03-01T02:00:00Z", "2026-03-01T02:40:00Z"),
                            recording("b", "2026-03-01T02:45:00Z", "2026-03-01T03:30:00Z"),
                            recording("c", "not a time", "2026-03-01T04:00:00Z"),
                            Json{{"recordingId", "d"}, {"startedAt", 5}}}};
    });
  });
  // Ids count from 0 and labels from 1, so "#replay-L-2" is the third part. Times are shown in
  // Shanghai: 02:00Z to 02:40Z reads 10:00–10:40.
  std::string dump = row_dump(lesson);
  EXPECT_NE(dump.find("#replay-L-0 "), std::string::npos);
  EXPECT_NE(dump.find("#replay-L-2 "), std::string::npos);
  EXPECT_NE(dump.find("\"第 1 段 · 10:00–10:40\" size=12 weight=400 color=#4d7396"),
            std::string::npos);
  EXPECT_NE(dump.find("第 2 段 · 10:45–11:30"), std::string::npos);
  // A start that is not an RFC 3339 text, or no string at all, reads empty.
  EXPECT_NE(dump.find("第 3 段 · –12:00"), std::string::npos) << dump;
  // This entry's start is a number and its end is missing, so both sides of the dash are empty,
  // yet the part keeps its button and its number.
  EXPECT_NE(dump.find("\"第 4 段 · –\""), std::string::npos) << dump;
  // Another lesson opened: no recordings under this one.
  with_root([&](ProductRoot& r, Cx& cx) {
    // The four recordings stay in the page's state and only the lesson's id changes, so it is the
    // id that decides which row shows them.
    courses::change(cx, r.courses_page,
                    [&](courses::CoursesPage& p) { p.lesson_recordings->lesson_id = "other"; });
  });
  EXPECT_EQ(row_dump(lesson).find("#replay-L-0"), std::string::npos);
  // While busy the buttons lose the pointing hand.
  auto pointer_of = [](const std::string& d, const std::string& id) {
    // An element's line in the dump runs from its id to the line break, so only its own style is
    // searched. If the id is missing, `substr` throws, and a lost button cannot pass for one
    // without the hand.
    const auto at = d.find(id + " ");
    const auto end = d.find('\n', at);
    return d.substr(at, end - at).find("cursor=pointer") != std::string::npos;
  };
  EXPECT_TRUE(pointer_of(row_dump(lesson), "#enter-L"));
  with_root([&](ProductRoot& r, Cx&) { r.busy = true; });
  EXPECT_FALSE(pointer_of(row_dump(lesson), "#enter-L"));
  with_root([&](ProductRoot& r, Cx&) { r.busy = false; });
}

TEST_F(WidgetsTest, RecordTabsInTheirOrderWithTheCurrentOneUnderlined) {
  open();
  gui::TestDriver& d = host([](ProductRoot& r, Cx& cx) {
    return gui::into_element(workspace::ui::row().children(family_record_tabs(r, cx)));
  });
  const char* labels[] = {"学习概览", "学习计划", "教材进度", "识字记录"};
  // Starts below 0 so that a first tab at x = 0 passes; each later tab must then begin strictly
  // further right.
  float left = -1;
  for (const char* label : labels) {
    auto box = d.bounds(std::string("family-record-") + label);
    ASSERT_TRUE(box) << label;
    EXPECT_GT(box->origin.x, left) << label;
    EXPECT_EQ(box->size.height, 40) << label;
    left = box->origin.x;
  }
  // The current tab's 2 px line is the accent; another's is the page below.
  auto line_of = [&](const char* label) {
    auto box = *d.bounds(std::string("family-record-") + label);
    // Samples the middle of the tab's last pixel row: in a tab 40 px high that is 39 px down,
    // inside the 2 px line.
    return d.pixel({box.origin.x + box.size.width / 2, box.origin.y + box.size.height - 1});
  };
  EXPECT_EQ(line_of("学习概览"), gui::rgb(0x4D7396));
  EXPECT_NE(line_of("识字记录"), gui::rgb(0x4D7396));
  ASSERT_TRUE(d.click(gui::ElementId("family-record-识字记录")));
  // Tabs are numbered from 0 in the order of `labels`, so the fourth is 3.
  EXPECT_EQ(family_pages().record_tab, 3);
  d.draw();
  EXPECT_EQ(line_of("识字记录"), gui::rgb(0x4D7396));
  EXPECT_NE(line_of("学习概览"), gui::rgb(0x4D7396));
  // While busy a click changes nothing.
  with_root([](ProductRoot& r, Cx&) { r.busy = true; });
  d.draw();
  // The click still finds the tab, so the unchanged 3 below means the press was ignored, not that
  // it missed.
  ASSERT_TRUE(d.click(gui::ElementId("family-record-学习计划")));
  EXPECT_EQ(family_pages().record_tab, 3);
  with_root([](ProductRoot& r, Cx&) { r.busy = false; });
}

TEST_F(WidgetsTest, TheTimetableButtonOpensTheScheduleUnlessBusy) {
  open();
  gui::TestDriver& d = host([](ProductRoot& r, Cx& cx) {
    // The button receives the busy flag as it is at build time, so a change to the flag needs a
    // redraw before the next click.
    return gui::into_element(workspace::ui::row().child(family_timetable_button(r.busy, cx)));
  });
  with_root([](ProductRoot& r, Cx&) { r.busy = true; });
  d.draw();
  ASSERT_TRUE(d.click(gui::ElementId("family-timetable")));
  EXPECT_EQ(state().route.page, ProductRoute::Page::Home);
  with_root([](ProductRoot& r, Cx&) { r.busy = false; });
  d.draw();
  ASSERT_TRUE(d.click(gui::ElementId("family-timetable")));
  EXPECT_EQ(state().route.page, ProductRoute::Page::Schedule);
  // Opening the schedule leaves its month standing on the first day of a month.
  EXPECT_EQ(static_cast<unsigned>(state().calendar_month.day()), 1u);
}

TEST_F(WidgetsTest, TheCourseFilterCoversThePageUnderItsAnchorsRightEdge) {
  open();
  struct Seen {
    std::vector<std::string> chosen;
    int closed = 0;
    bool narrow = false;
    bool busy = false;
  };
  // Shared by the test, the build function and the menu's callbacks. The test sets `narrow` and
  // `busy` for the next draw, and the callbacks record what was chosen and how often the menu
  // asked to close.
  auto seen = std::make_shared<Seen>();
  const std::vector<students::CourseFilterItem> items = {
      {"all", "全部课程", true},
      {"c1", "一门名字非常非常非常非常非常非常非常非常长的课程", false},
  };
  gui::TestDriver& d = host([seen, items](ProductRoot&, Cx& cx) {
    // The anchor, then a dark block the drop-down must cover.
    gui::Div anchor = gui::div().id("anchor").position_relative().w(gui::px(300)).h(gui::px(30));
    anchor.child(students::course_filter_menu(
        items, seen->narrow, seen->busy, cx,
        [seen](ProductRoot&, const std::string& id, gui::Window&, Cx&) {
          seen->chosen.push_back(id);
        },
        [seen](ProductRoot&, gui::Window&, Cx&) { ++seen->closed; }));
    return gui::into_element(
        gui::div()
            .size_full()
            .flex_col()
            .p(gui::px(20))
            .child(std::move(anchor))
            .child(gui::div().w(gui::px(300)).h(gui::px(200)).bg(gui::rgb(0x202020))));
  });
  for (bool narrow : {false, true}) {
    SCOPED_TRACE(narrow ? "narrow" : "wide");
    seen->narrow = narrow;
    // `seen` lives outside the root, so changing it marks nothing for redrawing; the notify does.
    with_root([](ProductRoot&, Cx& cx) { cx.notify(); });
    d.draw();
    const auto anchor = *d.bounds(gui::ElementId("anchor"));
    const auto first = d.bounds(gui::ElementId("students-menu-all"));
    const auto second = d.bounds(gui::ElementId("students-menu-c1"));
    ASSERT_TRUE(first && second);
    const float width = narrow ? 150 : 220;
    // Inside the 1 px border and the 4 px padding; flush with the anchor's right edge.
    EXPECT_EQ(first->origin.x + first->size.width + 1, anchor.origin.x + anchor.size.width);
    // The items fill the menu between its two 1 px borders: 218 px of 220, or 148 of 150.
    EXPECT_EQ(first->size.width, width - 2);
    // The menu begins 36 px below the anchor's top, which is 6 px below its 30 px height.
    EXPECT_EQ(first->origin.y, anchor.origin.y + 36 + 1 + 4);
    // A long name stays on one line.
    EXPECT_EQ(second->size.height, 34);
    EXPECT_EQ(second->origin.y, first->origin.y + 34);
    // Drawn over the dark block below the anchor.
    EXPECT_EQ(d.pixel({second->origin.x + 4, second->origin.y + 17}), gui::rgb(0xFFFFFF));
  }
  ASSERT_TRUE(d.click(gui::ElementId("students-menu-c1")));
  EXPECT_EQ(seen->chosen, (std::vector<std::string>{"c1"}));
  // Choosing an item does not also report a close; that is left to the chosen callback.
  EXPECT_EQ(seen->closed, 0);
  // A point far from the menu and the anchor: a press outside asks to close, once.
  d.click(gui::Point{700, 350});
  EXPECT_EQ(seen->closed, 1);
  seen->busy = true;
  with_root([](ProductRoot&, Cx& cx) { cx.notify(); });
  d.draw();
  ASSERT_TRUE(d.click(gui::ElementId("students-menu-all")));
  // The item is still there to click while busy, but nothing is added to the one choice made
  // before.
  EXPECT_EQ(seen->chosen.size(), 1u);
}

TEST_F(WidgetsTest, CountCardsShareTheirRowWhateverTheirCaptions) {
  open();
  gui::TestDriver& d = host(
      [](ProductRoot&, Cx&) {
        // A fixed row width, so the cards have to divide 600 px less the gaps among themselves.
        gui::Div cards = workspace::ui::row().id("cards").w(gui::px(600)).gap(gui::px(12));
        cards.child(students::stat_card("calendar", "上课")
                        .id("lessons")
                        .child(students::stat_value("12", "节").id("lessons-value")));
        cards.child(students::stat_card("file", "作业一个非常非常非常长的说明文字").id("homework"));
        cards.child(family_study::character_count_card("已认识", 1234).id("count"));
        return gui::into_element(gui::div().p(gui::px(10)).child(std::move(cards)));
      },
      {800, 400});
  const auto lessons = *d.bounds(gui::ElementId("lessons"));
  const auto homework = *d.bounds(gui::ElementId("homework"));
  // Basis 0 and no minimum width: a long caption does not widen its card.
  EXPECT_EQ(lessons.size.width, homework.size.width);
  const std::string dump = d.dump();
  // The quotes enclose a whole text, so the number is drawn without a thousands separator and its
  // unit is a text of its own.
  EXPECT_NE(dump.find("\"1234\""), std::string::npos) << dump;
  EXPECT_NE(dump.find("\"字\""), std::string::npos);
}

TEST_F(WidgetsTest, TheLibraryActionsSitAtTheRightEndOfTheirRow) {
  open();
  gui::TestDriver& d = host([](ProductRoot&, Cx&) {
    return gui::into_element(
        gui::div()
            .p(gui::px(10))
            .child(library::actions_row(
                       gui::into_element(gui::div().id("a").w(gui::px(60)).h(gui::px(20))),
                       gui::into_element(gui::div().id("b").w(gui::px(40)).h(gui::px(20))))
                       .id("actions")
                       .w(gui::px(500))));
  });
  const auto row = *d.bounds(gui::ElementId("actions"));
  const auto a = *d.bounds(gui::ElementId("a"));
  const auto b = *d.bounds(gui::ElementId("b"));
  // With 10 px of padding and a row 500 px wide, the right end is at 510: `b` takes 470 to 510 and
  // `a` 402 to 462, after a gap of 8.
  EXPECT_EQ(b.right(), row.right());
  EXPECT_EQ(a.right() + 8, b.left());
  EXPECT_EQ(a.size.width, 60);
}

TEST(NavButtons, VisibilityByRole) {
  struct Case {
    std::optional<int> section;
    const char* role;
    bool shown;
  };
  // Sections 0 and 3 show for "student" alone, and 11 and 12 for the teacher, admin and owner
  // roles tried here. Section 5 and a button with no section show whatever the role. Roles match
  // by exact case, so "Teacher" and "Student" get nothing restricted.
  const Case cases[] = {
      {0, "student", true},
      {3, "student", true},
      {0, "teacher", false},
      {3, "owner", false},
      {11, "teacher", true},
      {12, "admin", true},
      {11, "owner", true},
      {11, "student", false},
      {12, "Teacher", false},
      {0, "Student", false},
      {5, "student", true},
      {5, "guest", true},
      {std::nullopt, "student", true},
      {std::nullopt, "teacher", true},
  };
  for (const Case& c : cases) {
    // -1 in the trace stands for a button with no section.
    SCOPED_TRACE(std::to_string(c.section.value_or(-1)) + " " + c.role);
    EXPECT_EQ(sidebar::nav_visible(c.section, c.role), c.shown);
  }
}

TEST(TimeLabels, LocalDateAndClockOrTheTextAsGiven) {
  // A zone with summer time, so the offset must be that of the date shown, not of today: 14:05Z is
  // 10:05 in July at -04:00 and 09:05 in January at -05:00.
  FixedZone zone("America/New_York");
  EXPECT_EQ(workspace::ui::time_label::date("2026-07-04T14:05:00Z"),
            "07 月 04 日\u300010:05 -04:00");
  EXPECT_EQ(workspace::ui::time_label::date("2026-01-04T14:05:00Z"),
            "01 月 04 日\u300009:05 -05:00");
  // The text's own offset is applied first: 14:05+01:00 is 13:05Z, which is 08:05 in New York.
  EXPECT_EQ(workspace::ui::time_label::clock("2026-01-04T14:05:00+01:00"), "08:05");
  EXPECT_EQ(workspace::ui::time_label::date("明天"), "明天");
  EXPECT_EQ(workspace::ui::time_label::clock(""), "");
}

}  // namespace
}  // namespace product::testing
