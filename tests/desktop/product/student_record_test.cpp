// One student's record: the homework status and summary line, durations, a lesson's homework,
// the header's course line and attendance as tables; then the page offscreen against the local
// service's profile: header, pills, every tab (the overview and literacy tabs at both sides of
// the wide limit, checked by pixel), the replay of a service address or of a local MP4, the
// sideways scroll of the lessons table and a failed load's retry.
#include <fstream>
#include <functional>

#include "core/base/rfc3339.hpp"
#include "desktop/app/assets.hpp"
#include "desktop/app/board_fonts.hpp"
#include "desktop/media/fixture_video.hpp"
#include "desktop/product/student/record.hpp"
#include "desktop/product/study_plan_tab.hpp"
#include "fixed_zone.hpp"
#include "product_fixture.hpp"

namespace product::testing {
namespace {

using Cx = ProductRoot::Cx;
using Page = ProductRoute::Page;
using model::service::HeldClass;
using model::service::Homework;
using model::study::HomeworkKind;
using model::study::HomeworkStatus;
using namespace product::student;

// The parse result is dereferenced without a check, so pass only well-formed RFC 3339 literals.
// The offset in the text fixes the instant, so the result does not depend on the local zone.
std::int64_t ms(const char* rfc3339) {
  return *base::rfc3339::parse_ms(rfc3339);
}

// Sets only the id, title, kind and status. The due date, hand-in, lesson id and characters keep
// their defaults, so each test adds just the field whose effect it checks. Every item has the id
// "h", so tell them apart by title or lesson.
Homework homework(HomeworkKind kind, HomeworkStatus status) {
  Homework h;
  h.id = "h";
  h.title = "读一读";
  h.kind = kind;
  h.status = status;
  return h;
}

TEST(StudentRecordTexts, StatusVerbAndMetaLine) {
  // The texts below show local dates and times, so the zone is pinned for the whole test. In UTC
  // the hand-in at 09:30+08:00 would read 01:30 and the expected line would not match.
  FixedZone shanghai("Asia/Shanghai");
  const std::int64_t now = ms("2026-12-23T10:00:00+08:00");
  struct Case {
    HomeworkKind kind;
    HomeworkStatus status;
    std::optional<std::int64_t> due;
    const char* text;
    std::uint8_t tone;
    const char* verb;
  };
  // Tone 3 covers both returned work and work still open in time, and tone 2 is kept for overdue.
  // The last two rows pin the limit: a due time equal to now is still on time, one millisecond
  // earlier is late. The verb follows the kind alone: speak and free give one, write and read the
  // other, whatever the status.
  const Case cases[] = {
      {HomeworkKind::speak, HomeworkStatus::submitted, {}, "待点评", 0, "点评"},
      {HomeworkKind::write, HomeworkStatus::submitted, {}, "待批改", 0, "批改"},
      {HomeworkKind::free, HomeworkStatus::reviewed, {}, "已点评", 1, "点评"},
      {HomeworkKind::read, HomeworkStatus::returned, {}, "要重交", 3, "批改"},
      {HomeworkKind::read, HomeworkStatus::open, now, "没交", 3, "批改"},  // due equal to now
      {HomeworkKind::read, HomeworkStatus::open, now - 1, "逾期", 2, "批改"},
  };
  for (const Case& c : cases) {
    Homework h = homework(c.kind, c.status);
    h.due_at = c.due;
    const StatusText s = homework_status(h, now);
    EXPECT_STREQ(s.text, c.text);
    EXPECT_EQ(s.tone, c.tone);
    EXPECT_STREQ(review_verb(c.kind), c.verb);
  }

  struct Meta {
    Homework h;
    const char* expected;
  };
  Homework due = homework(HomeworkKind::write, HomeworkStatus::open);
  due.due_at = ms("2026-12-25T12:00:00+08:00");
  due.chars = {"你", "好", "吗"};
  // Copied from the open item so that it still carries the due date and three characters. The
  // expected line then proves that the reviewed status drops them, not that they were never set.
  Homework reviewed = due;
  reviewed.status = HomeworkStatus::reviewed;
  reviewed.latest.emplace();
  reviewed.latest->submitted_at = ms("2026-12-24T09:30:00+08:00");
  reviewed.latest->review.emplace();
  reviewed.latest->review->stars = 2;
  reviewed.latest->review->notes = 3;
  // A plain space followed by U+3000, the full-width space of Chinese text. A check that knew only
  // ASCII whitespace would take this for a real comment.
  reviewed.latest->review->comment = " \u3000";
  // One mark of the two is true, which gives the "1 / 2" in the expected line.
  reviewed.latest->review->marks = {{{}, "你", true}, {{}, "好", false}};
  Homework negative = homework(HomeworkKind::free, HomeworkStatus::submitted);
  negative.latest.emplace();
  // A duration below zero is shown as 0:00, not with a minus sign and not left out.
  negative.latest->duration_ms = -5000;
  negative.latest->source = "album";
  Homework work = homework(HomeworkKind::interactive, HomeworkStatus::open);
  // The work is present but holds only defaults, which differs from having no work at all; the
  // line must still end after the kind.
  work.work.emplace();
  const Meta metas[] = {
      {due, "写字 · 截止 12-25 · 3 个字"},
      // Reviewed: no due date, no character count; a blank comment is no comment.
      {reviewed, "写字 · 12-24 09:30 交 · 认对 1 / 2 · ★★ · 留言 3 条"},
      {negative, "视频 · 视频 0:00 · 从相册上传"},
      {work, "互动"},  // 0 steps add nothing
  };
  for (const Meta& m : metas) EXPECT_EQ(homework_meta_line(m.h), m.expected);

  // Milliseconds become whole seconds, then minutes and two-digit seconds: 75,000 ms is 75 s, so
  // 1:15. There is no hours part, so minutes grow without limit. The largest 64-bit value is
  // 9,223,372,036,854,775 s, which is 153,722,867,280,912 min and 55 s, so the minutes need 64
  // bits too.
  EXPECT_EQ(duration_text(75'000), "1:15");
  EXPECT_EQ(duration_text(9'000), "0:09");
  EXPECT_EQ(duration_text(-1), "0:00");
  EXPECT_EQ(duration_text(std::numeric_limits<std::int64_t>::max()), "153722867280912:55");
}

TEST(StudentRecordTexts, PlanCaptionsAndTalks) {
  using family_study::confirmed_caption;
  EXPECT_EQ(confirmed_caption("2025-03-05"), "3月5日确认");
  // This date has the right shape but no such day exists. The caption therefore needs a real
  // calendar date, and it gives no text at all instead of a wrong one.
  EXPECT_FALSE(confirmed_caption("2025-02-30"));
  EXPECT_FALSE(confirmed_caption("5 March"));
  EXPECT_FALSE(confirmed_caption(std::nullopt));
}

TEST(StudentRecordTexts, CourseLineAttendanceAndLessonHomework) {
  FixedZone shanghai("Asia/Shanghai");
  const std::int64_t now = ms("2026-12-23T10:00:00+08:00");
  using model::service::StudyCourse;
  const StudyCourse first{{}, "c1", "初级", {{{}, "u1", "王"}, {{}, "u2", "李"}}};
  const StudyCourse second{{}, "c2", "阅读", {}};
  const std::vector<StudyCourse> none;
  const std::vector<StudyCourse> two{first, second};
  EXPECT_EQ(course_line(none, std::nullopt, now), "还没有加入课程");
  // Teachers of one course are joined by "、" and share a single "老师"; a course without teachers
  // shows its title alone. Courses and the next lesson are separated by "；", and the lesson's day
  // is worded relative to now.
  EXPECT_EQ(course_line(two, ms("2026-12-23T15:00:00+08:00"), now),
            "初级 · 王、李 老师；阅读；下次上课 今天 15:00");
  const std::vector<StudyCourse> titled{{{}, "c3", "口语", {{{}, "u3", "陈老师"}}}};
  // The display name already ends in "老师", so the word is not added a second time.
  EXPECT_EQ(course_line(titled, std::nullopt, now), "口语 · 陈老师");
  EXPECT_EQ(course_line(none, ms("2026-12-24T15:00:00+08:00"), now),
            "还没有加入课程；下次上课 明天 15:00");

  std::vector<HeldClass> held(8);
  // The first two of the eight classes are missed, which gives 6 attended and 2 missed. With none
  // missed, the second half of the text disappears, as the next checks show.
  for (std::size_t i = 0; i < held.size(); ++i) held[i].attended = i >= 2;
  EXPECT_EQ(attendance_text(held), "上了 6 节课 · 缺 2 节");
  for (auto& h : held) h.attended = true;
  EXPECT_EQ(attendance_text(held), "上了 8 节课");
  EXPECT_EQ(attendance_text({}), "上了 0 节课");

  HeldClass lesson;
  lesson.lesson_id = "L1";
  Homework late = homework(HomeworkKind::read, HomeworkStatus::open);
  late.lesson_id = "L1";
  late.due_at = now - 1;
  // Same title, status and due time as the late item; only the lesson differs. If the lesson
  // filter failed, "读一读 · 逾期" would appear twice in the joined text.
  Homework other = late;
  other.lesson_id = "L2";
  Homework done = homework(HomeworkKind::speak, HomeworkStatus::reviewed);
  done.lesson_id = "L1";
  done.title = "说一说";
  const std::vector<Homework> list{late, other, done};
  EXPECT_EQ(lesson_homework_text(lesson, list, now), "读一读 · 逾期；说一说 · 已点评");
  lesson.lesson_id = "L9";
  EXPECT_EQ(lesson_homework_text(lesson, list, now), "没有布置");
  // The list holds two open items and one reviewed item. Neither status counts as awaiting the
  // teacher, not even when the open work is overdue.
  EXPECT_EQ(awaiting_review(list).size(), 0u);
}

// Base for the page tests: a signed-in teacher, the service's full roster, and a pinned zone and
// time. A test opens a student, calls settle() to let the load finish, then reads the page through
// the dump, the bounds or the root's state.
class StudentRecordPageTest : public ProductFixture {
 protected:
  // The base set-up runs first because the service and the app used here belong to it. A failed
  // font registration is fatal, so the test body does not run with other glyphs and sizes.
  void SetUp() override {
    ProductFixture::SetUp();
    service.set_roster("full");
    app.set_assets(::app::assets());
    ASSERT_TRUE(::app::register_board_fonts(app.text_system(), ::app::board_font_folder()));
  }
  // Draws a frame before dumping, so the text reflects every state change made since the last
  // frame. Calling the driver's dump directly could describe the page as it was before.
  std::string dump() {
    driver->draw();
    return driver->dump();
  }
  void open_student(const std::string& id) {
    open();
    sign_in("teacher");
    with_root([this, id](ProductRoot& r, Cx& cx) {
      // The manual clock goes in before the student is opened, in the same update, so nothing on
      // the record is worked out against the machine's time.
      r.clock = &clock;
      r.open_student(id, 0, cx);
    });
  }
  FixedZone zone{"Asia/Shanghai"};
  base::ManualClock clock{ms("2026-12-28T10:00:00+08:00")};
};

constexpr const char* kMing = "3c9e5b10-0b4f-4a52-8a1e-4c839d2e1f7a";

TEST_F(StudentRecordPageTest, HeaderTabsLessonsAndHomework) {
  // Holds back this student's first answer by 300 ms so that the loading text can be seen. It has
  // to be set before the student is opened, and with "times" at 1 a later load is not slowed.
  service.set_fault({{"path", "/v1/tenants/" + service.tenant() + "/study/students/" + kMing},
                     {"delayMs", 300},
                     {"times", 1}});
  open_student(kMing);
  // This dump must come before settle(); afterwards the answer has arrived and the loading text is
  // gone.
  EXPECT_TRUE(dump().find("正在读取学生档案…") != std::string::npos);
  settle();
  std::string d = dump();
  EXPECT_NE(d.find("\"HSK 1 · 王老师\""), std::string::npos) << d;
  EXPECT_NE(d.find("上了 1 节课"), std::string::npos);
  EXPECT_NE(d.find("认稳 80 字"), std::string::npos);
  // The inner quotes make the search match a complete text. Without them "12" would also be found
  // inside a longer number such as 120. The trailing space in the "#id " searches does the same
  // for ids that begin alike.
  EXPECT_NE(d.find("\"12\""), std::string::npos);
  for (const char* tab : {"学习概览", "学习计划", "教材进度", "识字记录", "课程", "作业"})
    EXPECT_NE(d.find(std::string("#student-tab-") + tab + " "), std::string::npos) << tab;

  EXPECT_TRUE(driver->save_png(std::string(::testing::TempDir()) + "student-overview.png"));
  // The lessons tab: one playable recording plays at once.
  ASSERT_TRUE(driver->click("student-tab-课程"));
  driver->draw();
  EXPECT_TRUE(driver->save_png(std::string(::testing::TempDir()) + "student-lessons.png"));
  // Tabs are counted from zero in the order of the list above, so the lessons tab is 4 and
  // homework is 5.
  EXPECT_EQ(app.read(state().record_page).tab, 4);
  d = dump();
  EXPECT_NE(d.find("45 分钟"), std::string::npos) << d;
  EXPECT_NE(d.find("到课"), std::string::npos);
  EXPECT_NE(d.find("读一读：你好 · 已批改"), std::string::npos);
  // Takes the follow-ups gathered so far and drops them, so that the list read after the click
  // holds only what the click caused.
  follow_ups();
  ASSERT_TRUE(driver->click("student-replay-c1d2e3f4-a5b6-4c7d-8e9f-0a1b2c3d4e5f"));
  const auto opened = follow_ups();
  EXPECT_EQ(opened,
            (std::vector<std::string>{"open_recording e5f6a7b8-c9d0-4e1f-8a2b-3c4d5e6f7a80 "
                                      "https://media.peluclass.example/recordings/e5f6a7b8.mp4"}));
  // With a single playable recording the click goes straight to playback; the lesson must not also
  // be selected, which would unfold its parts.
  EXPECT_FALSE(state().selected_lesson);

  // The plan tab: the goal, the numbered needs, the confirmation date and the talks.
  ASSERT_TRUE(driver->click("student-tab-学习计划"));
  d = dump();
  EXPECT_NE(d.find("认识 300 个常用字"), std::string::npos) << d;
  EXPECT_NE(d.find("9月5日确认"), std::string::npos);
  EXPECT_NE(d.find("\"1.\""), std::string::npos);
  EXPECT_NE(d.find("\"2025-09-01 · 开课沟通\""), std::string::npos);
  EXPECT_NE(d.find("\"1 条\""), std::string::npos);

  // The homework tab: rows with their status and the button for each.
  ASSERT_TRUE(driver->click("student-tab-作业"));
  d = dump();
  EXPECT_NE(d.find("已批改"), std::string::npos);
  EXPECT_NE(d.find("#student-homework-a9b8c7d6-e5f4-4a3b-8c2d-1e0f9a8b7c6d "), std::string::npos);
  EXPECT_NE(d.find("做了 4 步"), std::string::npos) << d;

  // While busy the tabs and the back link do nothing.
  with_root([](ProductRoot& r, Cx&) { r.busy = true; });
  // The click still reports success while busy, because the element is there to be pressed. That
  // it had no effect shows only in the unchanged tab and route checked below.
  ASSERT_TRUE(driver->click("student-tab-课程"));
  ASSERT_TRUE(driver->click("student-back"));
  EXPECT_EQ(app.read(state().record_page).tab, 5);
  EXPECT_EQ(state().route.page, Page::Student);
  with_root([](ProductRoot& r, Cx&) { r.busy = false; });
  ASSERT_TRUE(driver->click("student-back"));
  EXPECT_EQ(state().route.page, Page::Students);
}

TEST_F(StudentRecordPageTest, RecordingsButtonPlaysOneOrFoldsTheParts) {
  open_student(kMing);
  settle();
  follow_ups();
  // A recording without an address stands for a part that cannot be played; the number of parts
  // with an address decides between playing and folding.
  auto recording = [](const char* id, bool url) {
    model::service::Recording r;
    r.recording_id = id;
    if (url) r.url = std::string("https://media.peluclass.example/") + id + ".mp4";
    return r;
  };
  HeldClass two;
  two.session_id = "s2";
  // Two of the three parts have an address, so there is no single one to play and the click
  // toggles the list of parts.
  two.recordings = {recording("a", true), recording("b", false), recording("c", true)};
  HeldClass none;
  none.session_id = "s0";
  none.recordings = {recording("x", false)};
  struct Step {
    const HeldClass* held;
    std::optional<std::string> selected;
  };
  // The steps share one page and depend on their order: s2 opens, the same lesson again closes, s0
  // opens although its only part has no address, and s2 then replaces it without a closing click
  // between.
  const Step steps[] = {{&two, "s2"}, {&two, std::nullopt}, {&none, "s0"}, {&two, "s2"}};
  for (const Step& step : steps) {
    with_root([&](ProductRoot& r, Cx& cx) { r.on_lesson_recordings_click(*step.held, cx); });
    EXPECT_EQ(state().selected_lesson, step.selected);
  }
  EXPECT_TRUE(follow_ups().empty());  // nothing was played
  // The lesson s2 is open at this point, so a click that got through would close it. That makes
  // the selection staying at "s2" proof that the busy guard held.
  with_root([&](ProductRoot& r, Cx& cx) {
    r.busy = true;
    r.on_lesson_recordings_click(two, cx);
    r.busy = false;
  });
  EXPECT_EQ(state().selected_lesson, "s2");
}

TEST_F(StudentRecordPageTest, WithoutALiteracyRecordTheTabOffersABank) {
  ::setenv("WEXA_WEBSITE_URL", "https://peluclass.com/", 1);
  const char* minimal = "4d0f6c21-1c5a-4b63-9b2f-5d94ae3f2a8b";
  open_student(minimal);
  settle();
  std::string d = dump();
  // Fatal on purpose: the next check expects a text to be absent, which would also hold on a page
  // that failed to load and drew no tabs.
  ASSERT_NE(d.find("#student-tabs "), std::string::npos) << d;
  EXPECT_EQ(d.find("认稳"), std::string::npos);
  EXPECT_NE(d.find("\"还没有加入课程\""), std::string::npos);
  EXPECT_NE(d.find("\"上了 0 节课\""), std::string::npos);
  ASSERT_TRUE(driver->click("student-tab-学习计划"));
  d = dump();
  EXPECT_NE(d.find("还没有填写。"), std::string::npos);
  EXPECT_EQ(d.find("条\""), std::string::npos);  // no talks, no count
  ASSERT_TRUE(driver->click("student-tab-课程"));
  EXPECT_NE(dump().find("还没有上过课。"), std::string::npos);
  ASSERT_TRUE(driver->click("student-tab-作业"));
  EXPECT_NE(dump().find("还没有作业。"), std::string::npos);
  ASSERT_TRUE(driver->click("student-tab-识字记录"));
  d = dump();
  EXPECT_NE(d.find("还没有字库，也还没有识字测试。"), std::string::npos) << d;
  // While busy the button does nothing; then it opens the student's bank page inside.
  with_root([](ProductRoot& r, Cx&) { r.busy = true; });
  ASSERT_TRUE(driver->click("student-bank"));
  EXPECT_EQ(state().route.page, Page::Student);
  with_root([](ProductRoot& r, Cx&) { r.busy = false; });
  ASSERT_TRUE(driver->click("student-bank"));
  EXPECT_EQ(state().route.page, Page::Site);
  // Has to hold before the page is dereferenced on the next line, so it stops the test instead of
  // only recording a failure.
  ASSERT_TRUE(state().site_page);
  const std::string site = app.read(*state().site_page).address;
  EXPECT_TRUE(site.starts_with("https://peluclass.com/")) << site;
  EXPECT_NE(site.find(minimal), std::string::npos) << site;
  ::unsetenv("WEXA_WEBSITE_URL");
}

TEST_F(StudentRecordPageTest, TextbookTabByBookState) {
  open_student(kMing);
  settle();
  ASSERT_TRUE(driver->click("student-tab-教材进度"));
  std::string d = dump();
  // The service's book: 12 lessons, 5 done, as cells.
  EXPECT_NE(d.find("\"/ 12 课\""), std::string::npos) << d;
  // The start is the lesson after the last one done: 5 done gives lesson 6.
  EXPECT_NE(d.find("第 6 课开始"), std::string::npos);
  // A file of every state, set in the slot as a load stores it.
  with_root([](ProductRoot& r, Cx& cx) {
    // The state is passed as plain text and both counts may be missing, so the helper can build
    // books that a regular book list would hardly contain, such as 40 lessons done out of 30.
    auto book = [](const char* title, const char* state, std::optional<std::uint32_t> lessons,
                   std::optional<std::uint32_t> done) {
      model::service::Book b;
      b.title = title;
      b.state = state;
      b.lessons = lessons;
      b.lessons_done = done;
      return b;
    };
    // Takes a copy of the loaded profile, changes the copy and stores it back whole. The next line
    // dereferences the student's file, so this needs a profile that has one.
    model::service::Profile p = ***r.student_data_for(kMing, cx);
    p.file->books = {book("长课本", "current", 30, 40), book("无课数", "current", {}, {}),
                     book("下一本", "next", {}, {}), book("学完了", "done", {}, {}),
                     book("大写", "Current", 12, 1)};
    store_profile(r, cx, kMing, std::move(p));
  });
  d = dump();
  EXPECT_NE(d.find("\"30\""), std::string::npos) << d;  // done shown as at most the total
  EXPECT_EQ(d.find("\"40\""), std::string::npos);
  EXPECT_NE(d.find("无课数"), std::string::npos);
  EXPECT_NE(d.find("#study-books-next "), std::string::npos);
  EXPECT_NE(d.find("#study-books-done "), std::string::npos);
  EXPECT_EQ(d.find("大写"), std::string::npos);  // states are matched exactly
  EXPECT_TRUE(driver->save_png(std::string(::testing::TempDir()) + "student-books.png"));
}

TEST_F(StudentRecordPageTest, AFailedLoadShowsItsRetry) {
  // A well-formed id that belongs to no student: the request goes out and the failure text comes
  // from the answer. The second id below fails on its form alone, and its different message shows
  // that it replaced this one.
  open_student("3c9e5b10-0b4f-4a52-8a1e-000000000999");
  settle();
  std::string d = dump();
  EXPECT_NE(d.find("读不到：学生不存在"), std::string::npos) << d;
  EXPECT_NE(d.find("#students-retry "), std::string::npos);
  // An id that is no UUID fails before any request.
  with_root([](ProductRoot& r, Cx& cx) { r.open_student("../x", 0, cx); });
  settle();
  EXPECT_NE(dump().find("读不到：学生编号无效"), std::string::npos);
}

// The overview and literacy tabs of the service's profile altered as a load would store it.
TEST_F(StudentRecordPageTest, StudyTabsOfAlteredProfiles) {
  open_student(kMing);
  settle();
  // Returns the profile by value. The cases below overwrite the stored one, so each must start
  // from this untouched copy or the changes of one case would leak into the next.
  const model::service::Profile served = with_root([](ProductRoot& r, Cx& cx) {
    return model::service::Profile(***r.student_data_for(kMing, cx));
  });
  using Alter = std::function<void(model::service::Profile&)>;
  // One altered profile and the tab to show it on. Each text in "shown" must occur in the dump and
  // each in "hidden" must not.
  struct Case {
    const char* name;
    std::uint8_t tab;
    Alter alter;
    std::vector<const char*> shown;
    std::vector<const char*> hidden;
  };
  const Case cases[] = {
      {"ended, blank note, birth after start",
       0,
       [](auto& p) {
         // The birth date lies after the start on 2025-09-01, so there is no age to give for that
         // day and "当时" is left out. The blank note and the removed package must likewise leave no
         // empty text or card behind.
         p.file->status = "ended";
         p.file->status_note = "  ";
         p.file->birth_date = "2026-01-01";
         p.file->package.reset();
       },
       {"\"已结课\"", "\"2025年9月1日\""},
       {"当时", "\"  \"", "剩余", "study-package"}},
      {"unknown status, unreadable start",
       0,
       [](auto& p) {
         // An empty status falls back to "在读", and month 13 removes the start date's row instead
         // of printing a broken date. The change to homework[1] needs at least two items in the
         // served profile.
         p.file->status = "";
         p.file->started_on = "2025-13-01";
         p.stars = -3;
         p.homework[1].status = model::study::HomeworkStatus::submitted;
       },
       {"\"在读\"", "\"-3 颗\"", "\"等你批改\"",
        "#student-review-a9b8c7d6-e5f4-4a3b-8c2d-1e0f9a8b7c6d"},
       {"开课日期", "\"暂停\""}},
      {"no file",
       0,
       [](auto& p) { p.file.reset(); },
       {"\"学习基本情况\"", "\"授课老师\"", "\"王老师\"", "\"还没有填写。\"", "\"12 颗\""},
       {"上课状态", "课包"}},
      {"no review, no tests",
       3,
       [](auto& p) {
         // Only the two lists are emptied; the literacy record itself stays, so the counts are
         // still drawn while the practice button goes away.
         p.literacy->review.clear();
         p.literacy->tests.clear();
       },
       {"\"还没有测试记录。\"", "\"已测\""},
       {"需要复习", "family-practise"}},
      {"review order kept",
       3,
       [](auto& p) {
         p.literacy->review = {"人", "口", "大"};
       },
       {"\"人\"", "\"大\""},
       {}},
  };
  for (const Case& c : cases) {
    // Profile and tab change in one update, so the next frame shows both. The tab is set directly
    // because these cases check what is drawn, not the click.
    with_root([&](ProductRoot& r, Cx& cx) {
      model::service::Profile p = served;
      c.alter(p);
      store_profile(r, cx, kMing, std::move(p));
      cx.update(r.record_page,
                [&](student::RecordPage& page, student::RecordPage::Cx&) { page.tab = c.tab; });
    });
    const std::string d = dump();
    for (const char* text : c.shown)
      EXPECT_NE(d.find(text), std::string::npos) << c.name << ": " << text;
    for (const char* text : c.hidden)
      EXPECT_EQ(d.find(text), std::string::npos) << c.name << ": " << text;
    // The order check is tied to the case by its name, so renaming the case would silently skip
    // it. Comparing positions is needed because finding both characters says nothing about which
    // comes first.
    if (std::string_view(c.name) == "review order kept") {
      EXPECT_LT(d.find("\"人\""), d.find("\"口\"")) << c.name;
    }
  }
}

// A lesson whose recording was also saved here plays the local MP4, not the service's address.
TEST_F(StudentRecordPageTest, ALocalRecordingWinsOverTheAddress) {
  const auto folder = std::filesystem::path(::testing::TempDir()) / "student-recordings";
  // Clears what an aborted earlier run may have left, so that only the files written here can be
  // found.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "c1d2e3f4");
  ASSERT_TRUE(fixture_video::h264_aac(folder / "c1d2e3f4" / "part-1.mp4", 160, 120, 1));
  // The id in this JSON is that of the lesson's recording at the service, which links the MP4 to
  // the lesson. The stream is a temporary, so the file is written out and closed at the end of the
  // statement, before the page opens.
  std::ofstream(folder / "c1d2e3f4" / "part-1.json")
      << R"({"recordingId": "e5f6a7b8-c9d0-4e1f-8a2b-3c4d5e6f7a80", "state": "finished"})";
  ::setenv("WEXA_RECORDING_DIR", folder.c_str(), 1);
  open_student(kMing);
  settle();
  ASSERT_TRUE(driver->click("student-tab-课程"));
  driver->draw();
  ASSERT_TRUE(driver->click("student-replay-c1d2e3f4-a5b6-4c7d-8e9f-0a1b2c3d4e5f"));
  // Waits for the click's work before the variable is unset below; clearing it earlier could take
  // the folder away while the recording is still being looked up.
  settle();
  ::unsetenv("WEXA_RECORDING_DIR");
  // The expected path is made canonical because the temporary folder may be reached through a
  // symbolic link, in which case the plain path would differ from the one handed over.
  EXPECT_EQ(handed, (std::vector<std::string>{
                        "file " +
                        std::filesystem::canonical(folder / "c1d2e3f4" / "part-1.mp4").string()}));
  std::filesystem::remove_all(folder);
}

// The lessons table keeps its 680 px and scrolls sideways in a narrow window.
TEST_F(StudentRecordPageTest, TheLessonsTableScrollsSideways) {
  window_size = {820, 700};
  open_student(kMing);
  settle();
  ASSERT_TRUE(driver->click("student-tab-课程"));
  driver->draw();
  const auto table = *driver->bounds("student-lessons");
  const auto row = *driver->bounds("student-lesson-c1d2e3f4-a5b6-4c7d-8e9f-0a1b2c3d4e5f");
  // These two checks set the stage: the visible table is narrower than 680 px while its row is
  // not, so there is something to scroll. In a wider window the scroll below could prove nothing.
  EXPECT_LT(table.size.width, 680);
  EXPECT_GE(row.size.width, 680);
  driver->scroll({table.origin.x + 40, table.origin.y + 20}, {-200, 0});  // content moves left
  driver->draw();
  const auto moved = *driver->bounds("student-lesson-c1d2e3f4-a5b6-4c7d-8e9f-0a1b2c3d4e5f");
  EXPECT_LT(moved.origin.x, row.origin.x);
  EXPECT_TRUE(driver->save_png(std::string(::testing::TempDir()) + "student-lessons-narrow.png"));
}

// The record at the two sides of the wide layout's limit: side cards beside the main card above
// 1160 px, under it at 1160; each tab drawn with its pixels checked and saved.
class StudentRecordWidthTest : public StudentRecordPageTest,
                               public ::testing::WithParamInterface<float> {
 protected:
  // The width comes from the test parameter and is set before any window opens, since the page is
  // laid out for the size it is opened with.
  void SetUp() override {
    window_size = {GetParam(), 900};
    StudentRecordPageTest::SetUp();
  }
  // The width is part of the file name so that the two parameter runs do not overwrite each
  // other's pictures.
  std::string shot(const char* name) {
    return std::string(::testing::TempDir()) + "student-" + name + "-" +
           std::to_string(static_cast<int>(GetParam())) + ".png";
  }
  // Reads the pixel at a fraction of the element's box, so 0.5 and 0.5 is its centre at either
  // window width. A missing element records a failure and gives a default colour, so the test goes
  // on without dereferencing empty bounds.
  gui::Color at(const char* id, float fx, float fy) {
    const auto b = driver->bounds(id);
    EXPECT_TRUE(b) << id;
    if (!b) return {};
    return driver->pixel({b->origin.x + fx * b->size.width, b->origin.y + fy * b->size.height});
  }
};

TEST_P(StudentRecordWidthTest, OverviewAndLiteracyTabs) {
  // Strictly greater, so 1160 itself is the narrow layout. Later checks compare a position test
  // with this flag, which makes one line demand the side column when wide and forbid it when
  // narrow.
  const bool wide = GetParam() > 1160;
  ::setenv("WEXA_WEBSITE_URL", "https://peluclass.com/", 1);
  open_student(kMing);
  settle();
  // Parks the pointer in the bottom left corner so that no hover colour gets into the pixels read
  // below.
  driver->mouse_move({2, 890});
  std::string d = dump();
  // The package figures belong together: 20 lessons less 8 taken leaves the 12 shown as remaining.
  for (const char* text :
       {"\"学习基本情况\"", "\"暂停\"", "\"寒假回国\"", "\"2025年9月1日\"", "\"当时 8 岁 3 个月\"",
        "\"王老师\"", "\"零基础\"", "\"12 颗\"", "\"剩余 12 节\"", "\"本期 20 节，已上 8 节\""})
    EXPECT_NE(d.find(text), std::string::npos) << text;
  EXPECT_EQ(d.find("等你批改"), std::string::npos);  // nothing is submitted
  const auto main = *driver->bounds("study-overview");
  const auto stars = *driver->bounds("study-stars");
  EXPECT_EQ(stars.origin.x > main.origin.x + main.size.width, wide);
  // The header's star and the stars card's star in gold; the shown tab's 2 px accent rule.
  EXPECT_EQ(at("study-stars", 40.0f / stars.size.width, 0.5f), gui::rgb(0xD9A21B));  // padding 20
  const auto pill = *driver->bounds("student-stars");
  EXPECT_EQ(driver->pixel({pill.origin.x + 14, pill.origin.y + pill.size.height / 2}),
            gui::rgb(0xD9A21B));
  const auto tab = *driver->bounds("student-tab-学习概览");
  EXPECT_EQ(driver->pixel({tab.origin.x + tab.size.width / 2, tab.origin.y + tab.size.height - 1}),
            gui::rgb(0x4D7396));
  // One pixel above the bottom edge is inside the rule, three pixels above is already background.
  // Together the two samples catch a missing rule and one thicker than 2 px.
  EXPECT_EQ(driver->pixel({tab.origin.x + tab.size.width / 2, tab.origin.y + tab.size.height - 3}),
            gui::rgb(0xF4F7FB));
  const auto other = *driver->bounds("student-tab-识字记录");
  EXPECT_NE(driver->pixel(
                {other.origin.x + other.size.width / 2, other.origin.y + other.size.height - 1}),
            gui::rgb(0x4D7396));
  // The package bar: 8 of 20 lessons filled.
  EXPECT_EQ(at("study-package-bar", 0.3f, 0.5f), gui::rgb(0x4D7396));
  // 8 of 20 is 0.4 of the bar, so the sample at 0.3 lies in the filled part and this one at 0.5 in
  // the empty part.
  EXPECT_EQ(at("study-package-bar", 0.5f, 0.5f), gui::rgb(0xEAF2F9));
  EXPECT_TRUE(driver->save_png(shot("overview")));

  for (const char* name : {"学习计划", "教材进度", "课程", "作业"}) {
    ASSERT_TRUE(driver->click(std::string("student-tab-") + name));
    // The click left the pointer on the tab, so it is moved away again before the frame is drawn
    // and saved.
    driver->mouse_move({2, 890});
    driver->draw();
    EXPECT_TRUE(driver->save_png(shot(name)));
  }
  ASSERT_TRUE(driver->click("student-tab-教材进度"));
  driver->mouse_move({2, 890});
  driver->draw();
  // Lessons 1 to 5 of 12 filled, the sixth outlined.
  const auto cells = *driver->bounds("study-book-lessons");
  // Twelve cells share the width left after eleven gaps of 6 px. A row 786 px wide gives (786 -
  // 66) / 12 = 60 px a cell, and the sixth then starts at 5 * 66 = 330 px.
  const float cell = (cells.size.width - 11 * 6) / 12;
  EXPECT_EQ(driver->pixel({cells.origin.x + 4, cells.origin.y + 17}), gui::rgb(0x4D7396));
  // Four pixels into the sixth cell is past its outline, so an unfilled cell shows white here.
  EXPECT_EQ(driver->pixel({cells.origin.x + 5 * (cell + 6) + 4, cells.origin.y + 17}),
            gui::rgb(0xFFFFFF));

  ASSERT_TRUE(driver->click("student-tab-识字记录"));
  driver->mouse_move({2, 890});
  d = dump();
  for (const char* text : {"\"已测\"", "\"120\"", "\"认得稳\"", "\"80\"", "\"需要复习\"", "\"好\"",
                           "\"测试记录\"", "\"12月26日\"", "\"测了 20 字\"", "\"认对 17\""})
    EXPECT_NE(d.find(text), std::string::npos) << text;
  EXPECT_EQ(d.find("还没有测试记录。"), std::string::npos);
  const auto tests = *driver->bounds("family-tests");
  const auto literacy = *driver->bounds("family-literacy");
  EXPECT_EQ(tests.origin.x > literacy.origin.x + literacy.size.width, wide);
  // The tests card has its fixed 340 px only as a side column; placed under the main card it must
  // take another width.
  EXPECT_EQ(tests.size.width == 340, wide);
  EXPECT_EQ(at("family-practise", 0.04f, 0.5f), gui::rgb(0x4D7396));
  EXPECT_TRUE(driver->save_png(shot("literacy")));

  // While busy "练一练" is dimmed and does nothing; then it opens the practice page inside.
  with_root([](ProductRoot& r, Cx&) { r.busy = true; });
  // Pixels come from the last drawn frame, so a draw is needed after the busy flag changes;
  // without it the button would still be read in its old colour.
  driver->draw();
  EXPECT_NE(at("family-practise", 0.04f, 0.5f), gui::rgb(0x4D7396));
  ASSERT_TRUE(driver->click("family-practise"));
  EXPECT_EQ(state().route.page, Page::Student);
  with_root([](ProductRoot& r, Cx&) { r.busy = false; });
  driver->draw();
  ASSERT_TRUE(driver->click("family-practise"));
  EXPECT_EQ(state().route.page, Page::Site);
  ASSERT_TRUE(state().site_page);
  // The practice address starts with the site set in the environment and names both the student
  // and the bank, so the page opens on this student's own words.
  const std::string site = app.read(*state().site_page).address;
  EXPECT_TRUE(site.starts_with("https://peluclass.com/study/learn/?student=" + std::string(kMing)))
      << site;
  EXPECT_NE(site.find("bank=b7a1c2d3-e4f5-4a6b-8c7d-9e0f1a2b3c4d"), std::string::npos) << site;
  ::unsetenv("WEXA_WEBSITE_URL");
}

// The widths are one pixel apart, so a layout that compared with "at least" instead of "more than"
// would fail at 1160.
INSTANTIATE_TEST_SUITE_P(AtTheWideLimit, StudentRecordWidthTest,
                         ::testing::Values(1160.0f, 1161.0f));

}  // namespace
}  // namespace product::testing
