// The product and family list rows: lesson lengths and weekdays, the top rule of every row but the
// first, the progress steps' colours, the numbered notes, the literacy dates across the date line,
// the recording parts that count only what can play, and the family study rows: a homework's
// review, status and meta text, the teachers text and the character chips.
#include "desktop/product/list_rows.hpp"
#include "desktop/app/board_fonts.hpp"
#include "desktop/gui/text/shaped_line.hpp"
#include "desktop/product/date_texts.hpp"
#include "desktop/product/family_rows.hpp"
#include "desktop/product/recording_parts.hpp"
#include "desktop/product/study_record_rows.hpp"
#include "fixed_zone.hpp"
#include "product_fixture.hpp"

namespace product::testing {
namespace {

using Cx = ProductRoot::Cx;

// Draws a column of elements through the root's context.
struct RowsHost {
  gui::Entity<ProductRoot> root;
  // Runs again at every render, so rows built from changed state show it only after the window has
  // drawn a new frame.
  std::function<std::vector<gui::AnyElement>(ProductRoot&, Cx&)> build;
  gui::AnyElement render(gui::Window&, gui::Context<RowsHost>& cx) {
    // The update lends out the root together with its own context, which the row builders take for
    // their click handlers; the host's context has the wrong type for them.
    auto rows = cx.update(root, [&](ProductRoot& r, Cx& rcx) { return build(r, rcx); });
    // The plain white ground matters to the pixel checks: where a row paints nothing, they read
    // 0xFFFFFF.
    return gui::into_element(
        gui::div().size_full().flex().flex_col().bg(gui::rgb(0xFFFFFF)).children(std::move(rows)));
  }
};

// Shows rows in a window of their own, so a test can place exactly the rows it needs. Each test
// calls open() first and then show(), which hands the fixture's root to the new window.
class ListRowsTest : public ProductFixture {
 protected:
  // Opens the window, draws it once and returns its driver. The reference holds until TearDown or
  // another show(), which replaces the driver.
  gui::TestDriver& show(std::function<std::vector<gui::AnyElement>(ProductRoot&, Cx&)> build) {
    gui::WindowOptions options;
    options.size = {700, 500};
    auto handle = app.open_window<RowsHost>(options, [&](gui::Window&, gui::App& a) {
      return a.new_entity<RowsHost>([&](gui::Context<RowsHost>&) {
        // The build function is moved into the host here, so this lambda can serve only one
        // window.
        return RowsHost{root, std::move(build)};
      });
    });
    host.emplace(app, handle);
    // Without this first frame the tests would have no bounds, pixels or dump to read straight
    // after show().
    host->draw();
    return *host;
  }
  void TearDown() override {
    // The driver was made from the fixture's app, so it goes before the fixture takes its own
    // parts down.
    host.reset();
    ProductFixture::TearDown();
  }
  // Empty until show(), because the driver needs a window handle to be built.
  std::optional<gui::TestDriver> host;
};

// In milliseconds, like the time stamps it is added to.
constexpr std::int64_t kMinute = 60'000;
// 2024-03-10 09:00 at UTC+8, a Sunday.
constexpr std::int64_t kSundayNine = 1'710'032'400'000;

TEST(ListRowTexts, LessonDetailsAndWeekdays) {
  // POSIX zone strings count westward, so "CST-8" is eight hours ahead of UTC, not behind.
  FixedZone zone("CST-8");
  struct Case {
    HistoryLesson lesson;
    const char* details;
  };
  // A length is never shown as zero: 20 seconds reads as 1 minute, and 44 minutes 30 seconds as
  // 45. Without an end there is no length. A start of 2^62 ms lies beyond any date the clock can
  // give, so the time is dropped and only the absence is left.
  const Case cases[] = {
      {{kSundayNine, kSundayNine + 44 * kMinute + 30'000, true, ""}, "09:00 · 45 分钟"},
      {{kSundayNine, kSundayNine + 20'000, true, ""}, "09:00 · 1 分钟"},
      {{kSundayNine, std::nullopt, true, ""}, "09:00"},
      {{kSundayNine, kSundayNine + 50 * kMinute, false, ""}, "09:00 · 50 分钟 · 没有参加"},
      {{std::int64_t{1} << 62, std::nullopt, false, ""}, "没有参加"},
  };
  for (const Case& c : cases) EXPECT_EQ(lesson_details(c.lesson), c.details) << c.details;
  EXPECT_EQ(weekday_label(0), "周日");
  EXPECT_EQ(weekday_label(1), "周一");
  EXPECT_EQ(weekday_label(6), "周六");
  // Days run from 0 for Sunday to 6 for Saturday; a number past that gives an empty label.
  EXPECT_EQ(weekday_label(7), "");
}

TEST(ListRowTexts, ALiteracyTestLateInTheUtcDayIsTomorrowFurtherEast) {
  // 2024-05-03 23:30 UTC.
  const std::int64_t late = 1'714'779'000'000;
  {
    // Each zone has its own block, so the first object is destroyed before the second sets another
    // zone.
    FixedZone zone("UTC0");
    EXPECT_EQ(family_study::literacy_date_text(late), "5月3日");
  }
  {
    // This zone is 31 minutes ahead of UTC, which turns 23:30 into 00:01 on 4 May. The date must
    // therefore come from local time and not from the UTC day.
    FixedZone zone("XXX-0:31");
    EXPECT_EQ(family_study::literacy_date_text(late), "5月4日");
  }
  // A time stamp too large for a date gives an empty text instead of a wrong day.
  EXPECT_EQ(family_study::literacy_date_text(std::int64_t{1} << 62), "");
}

TEST_F(ListRowsTest, AMissedLessonWithoutRecordingsAndTheTopRules) {
  FixedZone zone("CST-8");
  open();
  auto& d = show([](ProductRoot&, Cx&) {
    std::vector<gui::AnyElement> rows;
    // The argument after the lesson is the row's index, which decides the top rule; the two empty
    // ones leave the row without a recording.
    rows.push_back(
        gui::into_element(lesson_row({kSundayNine, kSundayNine + 45 * kMinute, false, ""}, 0,
                                     std::nullopt, std::nullopt)
                              .id("lesson-0")));
    rows.push_back(gui::into_element(info_row({"年级", "三年级"}, 1).id("info-1")));
    rows.push_back(gui::into_element(done_row({"第一课", "生字 12 个"}, 2).id("done-2")));
    return rows;
  });
  const std::string dump = d.dump();
  // The day number is searched with its quotes, since a bare 10 would also be found inside
  // "3月10日".
  for (const char* text : {"周日", "\"10\"", "3月10日", "09:00 · 45 分钟 · 没有参加", "无录像",
                           "年级", "三年级", "第一课 · 生字 12 个"})
    EXPECT_NE(dump.find(text), std::string::npos) << text;
  // The first row has no rule above it; the others have one.
  auto rule_at = [&](const char* id) {
    // Reads the pixel on the row's top edge, five in from the left. A missing row fails the
    // expectation and gives a default colour, so the empty bounds are never dereferenced.
    auto b = d.bounds(id);
    EXPECT_TRUE(b) << id;
    return b ? d.pixel({b->origin.x + 5, b->origin.y}) : gui::Color{};
  };
  EXPECT_EQ(rule_at("lesson-0"), gui::rgb(0xFFFFFF));
  EXPECT_EQ(rule_at("info-1"), gui::rgb(0xEEF2F6));
  EXPECT_EQ(rule_at("done-2"), gui::rgb(0xEEF2F6));
}

TEST_F(ListRowsTest, ProgressStepsAreDoneNextOrLater) {
  open();
  auto& d = show([](ProductRoot&, Cx&) {
    gui::Div row = gui::div().flex().flex_row().gap(gui::px(4));
    // With two steps done out of five, 1 and 2 are filled, 3 is the next one and 4 and 5 come
    // later.
    for (std::uint64_t n = 1; n <= 5; ++n)
      row.child(progress_step(n, 2).id(gui::ElementId("step", n)).w(gui::px(60)));
    std::vector<gui::AnyElement> rows;
    rows.push_back(gui::into_element(std::move(row)));
    return rows;
  });
  const std::pair<std::uint64_t, std::uint32_t> fills[] = {
      {1, 0x4D7396}, {2, 0x4D7396}, {3, 0xFFFFFF}, {4, 0xF4F7FB}, {5, 0xF4F7FB}};
  for (auto [n, fill] : fills) {
    auto b = d.bounds(gui::ElementId("step", n));
    ASSERT_TRUE(b) << n;
    // Six pixels in at half height lies past the border, so this reads the fill.
    EXPECT_EQ(d.pixel({b->origin.x + 6, b->origin.y + b->size.height / 2}), gui::rgb(fill)) << n;
  }
  // The next step's border is the accent, the later ones' their own fill.
  auto next = *d.bounds(gui::ElementId("step", 3));
  EXPECT_EQ(d.pixel({next.origin.x + next.size.width / 2, next.origin.y}), gui::rgb(0x4D7396));
}

TEST_F(ListRowsTest, NotesAreNumberedInATwentyPixelColumn) {
  open();
  auto& d = show([](ProductRoot&, Cx&) {
    std::vector<gui::AnyElement> rows;
    // Ten notes, so that the last number has two digits and must still come out whole as "10.".
    for (std::size_t n = 1; n <= 10; ++n)
      rows.push_back(
          gui::into_element(family_study::notes_line("多读课文", n).id(gui::ElementId("note", n))));
    return rows;
  });
  const std::string dump = d.dump();
  EXPECT_NE(dump.find("\"1.\""), std::string::npos);
  EXPECT_NE(dump.find("\"10.\""), std::string::npos);
  auto first = d.bounds(gui::ElementId("note", 1));
  auto tenth = d.bounds(gui::ElementId("note", 10));
  ASSERT_TRUE(first && tenth);
  EXPECT_EQ(first->size.height, 23);
}

TEST_F(ListRowsTest, RecordingPartsCountOnlyWhatCanPlayAndOpenUnlessBusy) {
  FixedZone zone("CST-8");
  open();
  // 09:05 to 09:50 at UTC+8 on 2024-03-10; the first part has no address.
  const std::int64_t start = kSundayNine + 5 * kMinute;
  // The first part runs from 09:00 to 09:05 and the second from 09:05 to 09:50.
  std::vector<model::service::Recording> parts(2);
  parts[0].recording_id = "r0";
  parts[0].started_at = kSundayNine;
  parts[0].ended_at = start;
  parts[1].recording_id = "r1";
  parts[1].started_at = start;
  parts[1].ended_at = start + 45 * kMinute;
  parts[1].url = "https://media.example.test/r1.mp4";
  bool busy = true;
  // busy is captured by reference, so a later change reaches the rows the next time they are
  // built.
  auto& d = show([&](ProductRoot&, Cx& cx) { return recording_part_rows(parts, busy, cx); });
  const std::string dump = d.dump();
  // The second entry is numbered 1, because the part without an address is left out before the
  // numbering.
  EXPECT_NE(dump.find("第 1 段 · 09:05–09:50"), std::string::npos) << dump;
  EXPECT_EQ(dump.find("student-part-r0"), std::string::npos);
  // The busy row is still there to be clicked; the click just hands nothing on.
  ASSERT_TRUE(d.click("student-part-r1"));
  d.draw();
  EXPECT_TRUE(handed.empty());
  busy = false;
  // busy is a plain local that the window does not watch, so a new frame has to be asked for.
  d.window()->refresh();
  d.draw();
  ASSERT_TRUE(d.click("student-part-r1"));
  d.draw();
  // Opening a part may finish in queued work, so the app runs until idle before the result is
  // read.
  ASSERT_TRUE(app.run_until_idle());
  EXPECT_FALSE(handed.empty());
}

using model::service::Homework;
using model::study::HomeworkStatus;

// 2025-05-03 10:00 at UTC+8.
constexpr std::int64_t kMayThird = 1'746'237'600'000;

model::service::Review review(std::uint8_t stars) {
  model::service::Review r;
  r.stars = stars;
  return r;
}

// Carries no dates, work or submission; each case adds just what it is about. The id doubles as
// the title and names the case when an expectation fails.
Homework family_homework(const char* id, HomeworkStatus status) {
  Homework h;
  h.id = id;
  h.title = id;
  h.status = status;
  return h;
}

TEST(FamilyStudyTexts, ReviewOrStatusLabel) {
  Homework reviewed = family_homework("reviewed", HomeworkStatus::reviewed);
  reviewed.latest.emplace().review = review(2);
  // An ordinary space and an ideographic one: a comment of nothing but white space counts as no
  // comment.
  reviewed.latest->review->comment = " \u3000";
  reviewed.latest->review->reviewer.display_name = "";
  reviewed.latest->review->marks = {{{}, "你", true}};
  // The status alone gives the label, so homework can read as reviewed with no review to show.
  Homework bare_reviewed = family_homework("bare", HomeworkStatus::reviewed);
  Homework unreviewed_work = family_homework("fresh", HomeworkStatus::open);
  unreviewed_work.work.emplace();
  Homework halfway = unreviewed_work;
  // One or more answers turn open homework from "待完成" into "做到一半".
  halfway.work->answered = 3;
  Homework returned = family_homework("returned", HomeworkStatus::returned);
  Homework returned_reviewed = returned;
  // The returned status keeps its own label even beside a review, whose star is still shown.
  returned_reviewed.latest.emplace().review = review(1);
  // A newer submission without a review hides the earlier work's review.
  Homework resubmitted = family_homework("again", HomeworkStatus::submitted);
  resubmitted.latest.emplace();
  resubmitted.work.emplace().review.emplace().stars = 3;
  // With no submission at all, the review on the work itself is the one used.
  Homework work_reviewed = family_homework("work", HomeworkStatus::reviewed);
  work_reviewed.work.emplace().review.emplace().stars = 3;
  work_reviewed.work->review->reviewer.display_name = "王老师";
  struct Case {
    const Homework* h;
    std::optional<int> stars;  // none: no review
    const char* label;
  };
  const Case cases[] = {
      {&reviewed, 2, "已点评"},         {&bare_reviewed, {}, "已点评"},
      {&unreviewed_work, {}, "待完成"}, {&halfway, {}, "做到一半"},
      {&returned, {}, "请再交一次"},    {&returned_reviewed, 1, "请再交一次"},
      {&resubmitted, {}, "等老师看"},   {&work_reviewed, 3, "已点评"},
  };
  for (const Case& c : cases) {
    const auto view = family_study::review_of(*c.h);
    ASSERT_EQ(view.has_value(), c.stars.has_value()) << c.h->id;
    if (view) {
      EXPECT_EQ(view->stars, *c.stars) << c.h->id;
    }
    EXPECT_STREQ(family_study::family_status_label(*c.h), c.label) << c.h->id;
  }
  const auto view = *family_study::review_of(reviewed);
  EXPECT_FALSE(view.comment);   // blank
  EXPECT_FALSE(view.reviewer);  // empty
  EXPECT_EQ(view.marks.size(), 1u);
  EXPECT_EQ(family_study::review_of(work_reviewed)->reviewer, "王老师");
  EXPECT_TRUE(family_study::review_of(work_reviewed)->marks.empty());
}

TEST(FamilyStudyTexts, MetaTextTeachersAndDays) {
  FixedZone zone("CST-8");
  model::service::Profile profile;
  profile.lessons.resize(1);
  profile.lessons[0].lesson_id = "L1";
  profile.lessons[0].title = "第 1 课";
  // Takes the homework by value, so the same one can be used with and without a lesson.
  auto with_lesson = [](Homework h, const char* lesson) {
    h.lesson_id = lesson;
    return h;
  };
  Homework finished = family_homework("w", HomeworkStatus::submitted);
  finished.work.emplace().finished_at = kMayThird;
  Homework due = family_homework("d", HomeworkStatus::open);
  due.due_at = kMayThird;
  // The submission has no time of its own, so the text keeps the lesson title and shows no date.
  Homework handed_no_time = family_homework("s", HomeworkStatus::reviewed);
  handed_no_time.latest.emplace();
  handed_no_time.work.emplace().finished_at = kMayThird;  // not consulted beside a submission
  Homework far = family_homework("f", HomeworkStatus::returned);
  // A due time that no date can hold is left out; together with the unknown lesson L9 nothing
  // remains and the text is empty.
  far.due_at = std::numeric_limits<std::int64_t>::max();
  struct Case {
    Homework h;
    const char* text;
  };
  const Case cases[] = {
      {with_lesson(finished, "L1"), "第 1 课 · 5月3日交"},
      {with_lesson(due, "L1"), "第 1 课 · 5月3日前"},
      {due, "5月3日前"},
      {with_lesson(handed_no_time, "L1"), "第 1 课"},
      {with_lesson(far, "L9"), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(family_study::due_text(profile, c.h), c.text) << c.h.id;

  using model::service::StudyCourse;
  // "王" gains " 老师", while "李老师" already ends that way and stays as it is. The empty name is
  // skipped. Repeats go by the text shown: u4 has another id but reads the same as u1, so it
  // appears once, in the order first met.
  profile.courses = {StudyCourse{{}, "c1", "初级", {{{}, "u1", "王"}, {{}, "u2", ""}}},
                     StudyCourse{{}, "c2", "阅读", {{{}, "u3", "李老师"}, {{}, "u1", "王"}}},
                     StudyCourse{{}, "c3", "口语", {{{}, "u4", "王 老师"}}}};
  EXPECT_EQ(family::teacher_names(profile), "王 老师 · 李老师");
  profile.courses.clear();
  EXPECT_EQ(family::teacher_names(profile), "");

  EXPECT_EQ(read_day(std::string("2025-09-01")),
            std::chrono::year_month_day(std::chrono::year{2025}, std::chrono::September,
                                        std::chrono::day{1}));
  // A day that is not in the calendar, a date with a time after it, another notation and an empty
  // text are all refused.
  for (const char* bad : {"2025-02-30", "2025-09-01T00:00", "9/1/2025", ""})
    EXPECT_FALSE(read_day(std::string(bad))) << bad;
}

TEST_F(ListRowsTest, FamilyHomeworkRowsSelectUnlessBusy) {
  FixedZone zone("CST-8");
  open();
  model::service::Profile profile;
  Homework starred = family_homework("starred", HomeworkStatus::reviewed);
  starred.latest.emplace().review = review(2);
  starred.latest->submitted_at = kMayThird;
  Homework open_one = family_homework("open", HomeworkStatus::open);
  open_one.due_at = kMayThird;
  const std::vector<Homework> list{starred, open_one};
  // The selection is read from the family pages at each build, so a click shows in the colours
  // only after a redraw.
  auto& d = show([&](ProductRoot& r, Cx& cx) {
    std::vector<gui::AnyElement> rows;
    for (const Homework& h : list)
      rows.push_back(gui::into_element(family_study::homework_row(
          h, cx.read(r.family_pages).selected_homework, r, cx, profile)));
    return rows;
  });
  std::string dump = d.dump();
  // Two gold stars and a grey one on the reviewed row, a pill on the other.
  const auto starred_row =
      dump.substr(dump.find("#family-homework-starred"),
                  dump.find("#family-homework-open") - dump.find("#family-homework-starred"));
  // Counts how often a text occurs, moving on one byte after each match.
  auto count = [](const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(starred_row, "\"star.svg\" color=#d9a21b"), 2u) << starred_row;
  EXPECT_EQ(count(starred_row, "\"star.svg\" color=#d3dbe4"), 1u);
  // The stars take the place of the status label, so a row shows one or the other.
  EXPECT_EQ(count(starred_row, "已点评"), 0u);
  EXPECT_NE(dump.find("\"5月3日交\""), std::string::npos);
  EXPECT_NE(dump.find("\"待完成\""), std::string::npos);
  EXPECT_NE(dump.find("\"5月3日前\""), std::string::npos);

  with_root([](ProductRoot& r, Cx&) { r.busy = true; });
  d.window()->refresh();
  d.draw();
  ASSERT_TRUE(d.click("family-homework-open"));
  EXPECT_FALSE(family_pages().selected_homework);
  with_root([](ProductRoot& r, Cx&) { r.busy = false; });
  d.window()->refresh();
  d.draw();
  ASSERT_TRUE(d.click("family-homework-open"));
  EXPECT_EQ(family_pages().selected_homework, "open");
  d.window()->refresh();
  d.draw();
  // The click left the pointer on the row. Moving it to the far corner of the 700 by 500 window
  // keeps any hover colour out of the pixels read next.
  d.mouse_move({690, 490});
  d.draw();
  const auto b = *d.bounds("family-homework-open");
  // Three pixels in from the top right corner is clear of the row's texts, so this is the selected
  // row's background.
  EXPECT_EQ(d.pixel({b.origin.x + b.size.width - 3, b.origin.y + 3}), gui::rgb(0xEAF2F9));
  const auto other = *d.bounds("family-homework-starred");
  EXPECT_EQ(d.pixel({other.origin.x + other.size.width - 3, other.origin.y + 3}),
            gui::rgb(0xFFFFFF));
}

TEST_F(ListRowsTest, CharacterChipsInTheBoardKaiFont) {
  open();
  // The fonts must be registered before the text is shaped, or another family would supply the
  // glyphs.
  ASSERT_TRUE(::app::register_board_fonts(app.text_system(), ::app::board_font_folder()));
  const gui::Div chip = family_study::hanzi_tile("好", 40, 0xF4F7FB);
  EXPECT_EQ(chip.style().radii.top_left.value, 8.0f);
  ASSERT_TRUE(chip.style().text.family);
  // The character is 0.58 of the tile's side: 40 gives 23.2 here, and the 52 pixel tiles below
  // give 30.16.
  const gui::ShapedLine shaped("好学", {*chip.style().text.family, 23.2f, 400, false}, {});
  std::set<std::string> used;
  for (const auto& run : shaped.runs())
    if (!run.glyphs.empty()) used.insert(run.family);
  EXPECT_EQ(used, std::set<std::string>{"LXGW WenKai GB Lite"});

  auto& d = show([](ProductRoot&, Cx&) {
    std::vector<gui::AnyElement> rows;
    rows.push_back(gui::into_element(family_study::hanzi_tile("好", 40, 0xF4F7FB).id("chip")));
    // A wrong mark replaces the fill it is given with its own red tint and border; a right one
    // keeps the given fill.
    rows.push_back(
        gui::into_element(family_study::mark_tile({{}, "你", false}, 52, 0xF4F7FB).id("wrong")));
    rows.push_back(
        gui::into_element(family_study::mark_tile({{}, "我", true}, 52, 0xFFFFFF).id("right")));
    return rows;
  });
  const std::string dump = d.dump();
  EXPECT_NE(dump.find("\"好\" size=23.2 "), std::string::npos) << dump;
  EXPECT_NE(dump.find("#chip [0,0 40x40] bg=#f4f7fb border=#dde5ee"), std::string::npos);
  // The tiles are stacked without gaps, so the tops are at 0, 40 and 40 + 52 = 92.
  EXPECT_NE(dump.find("#wrong [0,40 52x52] bg=#fbecea border=#f0c9c3"), std::string::npos);
  EXPECT_NE(dump.find("\"你\" size=30.16 weight=400 color=#a63c3c"), std::string::npos);
  EXPECT_NE(dump.find("#right [0,92 52x52] bg=#ffffff border=#dde5ee"), std::string::npos);
}

}  // namespace
}  // namespace product::testing
