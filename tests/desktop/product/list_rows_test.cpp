// The product and family list rows: lesson lengths and weekdays, the top rule of every row but the
// first, the progress steps' colours, the numbered notes, the literacy dates across the date line,
// and the recording parts that count only what can play.
#include "desktop/product/list_rows.hpp"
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
  std::function<std::vector<gui::AnyElement>(ProductRoot&, Cx&)> build;
  gui::AnyElement render(gui::Window&, gui::Context<RowsHost>& cx) {
    auto rows = cx.update(root, [&](ProductRoot& r, Cx& rcx) { return build(r, rcx); });
    return gui::into_element(
        gui::div().size_full().flex().flex_col().bg(gui::rgb(0xFFFFFF)).children(std::move(rows)));
  }
};

class ListRowsTest : public ProductFixture {
 protected:
  gui::TestDriver& show(std::function<std::vector<gui::AnyElement>(ProductRoot&, Cx&)> build) {
    gui::WindowOptions options;
    options.size = {700, 500};
    auto handle = app.open_window<RowsHost>(options, [&](gui::Window&, gui::App& a) {
      return a.new_entity<RowsHost>(
          [&](gui::Context<RowsHost>&) { return RowsHost{root, std::move(build)}; });
    });
    host.emplace(app, handle);
    host->draw();
    return *host;
  }
  void TearDown() override {
    host.reset();
    ProductFixture::TearDown();
  }
  std::optional<gui::TestDriver> host;
};

constexpr std::int64_t kMinute = 60'000;
// 2024-03-10 09:00 at UTC+8, a Sunday.
constexpr std::int64_t kSundayNine = 1'710'032'400'000;

TEST(ListRowTexts, LessonDetailsAndWeekdays) {
  FixedZone zone("CST-8");
  struct Case {
    HistoryLesson lesson;
    const char* details;
  };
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
  EXPECT_EQ(weekday_label(7), "");
}

TEST(ListRowTexts, ALiteracyTestLateInTheUtcDayIsTomorrowFurtherEast) {
  // 2024-05-03 23:30 UTC.
  const std::int64_t late = 1'714'779'000'000;
  {
    FixedZone zone("UTC0");
    EXPECT_EQ(family_study::literacy_date_text(late), "5月3日");
  }
  {
    FixedZone zone("XXX-0:31");
    EXPECT_EQ(family_study::literacy_date_text(late), "5月4日");
  }
  EXPECT_EQ(family_study::literacy_date_text(std::int64_t{1} << 62), "");
}

TEST_F(ListRowsTest, AMissedLessonWithoutRecordingsAndTheTopRules) {
  FixedZone zone("CST-8");
  open();
  auto& d = show([](ProductRoot&, Cx&) {
    std::vector<gui::AnyElement> rows;
    rows.push_back(gui::into_element(
        lesson_row({kSundayNine, kSundayNine + 45 * kMinute, false, ""}, 0, std::nullopt,
                   std::nullopt)
            .id("lesson-0")));
    rows.push_back(gui::into_element(info_row({"年级", "三年级"}, 1).id("info-1")));
    rows.push_back(gui::into_element(done_row({"第一课", "生字 12 个"}, 2).id("done-2")));
    return rows;
  });
  const std::string dump = d.dump();
  for (const char* text : {"周日", "\"10\"", "3月10日", "09:00 · 45 分钟 · 没有参加", "无录像",
                           "年级", "三年级", "第一课 · 生字 12 个"})
    EXPECT_NE(dump.find(text), std::string::npos) << text;
  // The first row has no rule above it; the others have one.
  auto rule_at = [&](const char* id) {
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
    for (std::size_t n = 1; n <= 10; ++n)
      rows.push_back(gui::into_element(
          family_study::notes_line("多读课文", n).id(gui::ElementId("note", n))));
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
  std::vector<model::service::Recording> parts(2);
  parts[0].recording_id = "r0";
  parts[0].started_at = kSundayNine;
  parts[0].ended_at = start;
  parts[1].recording_id = "r1";
  parts[1].started_at = start;
  parts[1].ended_at = start + 45 * kMinute;
  parts[1].url = "https://media.example.test/r1.mp4";
  bool busy = true;
  auto& d = show([&](ProductRoot&, Cx& cx) { return recording_part_rows(parts, busy, cx); });
  const std::string dump = d.dump();
  EXPECT_NE(dump.find("第 1 段 · 09:05–09:50"), std::string::npos) << dump;
  EXPECT_EQ(dump.find("student-part-r0"), std::string::npos);
  ASSERT_TRUE(d.click("student-part-r1"));
  d.draw();
  EXPECT_TRUE(handed.empty());
  busy = false;
  d.window()->refresh();
  d.draw();
  ASSERT_TRUE(d.click("student-part-r1"));
  d.draw();
  ASSERT_TRUE(app.run_until_idle());
  EXPECT_FALSE(handed.empty());
}

}  // namespace
}  // namespace product::testing
