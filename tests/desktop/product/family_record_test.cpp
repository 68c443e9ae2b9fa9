// The signed-in student's own study pages, offscreen against the local service: the record's
// loading, four tabs with their placeholders, busy tabs, a failed load with its retry, a teacher
// who gets the home page on the same route; the homework page's tabs, selection and detail; the
// personal page's rows, the service's host and the account card.
#include "desktop/app/assets.hpp"
#include "desktop/product/date_texts.hpp"
#include "fixed_zone.hpp"
#include "product_fixture.hpp"

namespace product::testing {
namespace {

using Cx = ProductRoot::Cx;
using Page = ProductRoute::Page;

constexpr const char* kOwnId = "9a8b7c6d-5e4f-4a3b-9c2d-1e0f9a8b7c6d";

class FamilyRecordTest : public ProductFixture {
 protected:
  void SetUp() override {
    ProductFixture::SetUp();
    app.set_assets(::app::assets());
  }
  std::string dump() {
    driver->draw();
    return driver->dump();
  }
  void show_record(const char* identity) {
    open();
    sign_in(identity);
    with_root([](ProductRoot& r, Cx& cx) {
      r.route = ProductRoute{Page::Record, ""};
      r.load_own_study_data(cx);
    });
  }
  std::string own_path() const {
    return "/v1/tenants/" + service.tenant() + "/study/students/" + kOwnId;
  }
  static bool shows(const std::string& d, const char* text) {
    return d.find(std::string("\"") + text + "\"") != std::string::npos;
  }
  FixedZone zone{"Asia/Shanghai"};
};

TEST_F(FamilyRecordTest, LoadsTheOwnRecordIntoFourTabs) {
  show_record("student");
  settle();
  // As right after sign-in, before the own record has come.
  service.set_fault({{"path", own_path()}, {"delayMs", 300}, {"times", 1}});
  with_root([](ProductRoot& r, Cx& cx) {
    forget_profiles(r, cx);
    r.load_own_study_data(cx);
  });
  std::string d = dump();
  EXPECT_TRUE(shows(d, "本地学生的学习档案")) << d;
  EXPECT_TRUE(shows(d, "正在加载…"));
  EXPECT_EQ(d.find("students-retry"), std::string::npos);
  settle();
  d = dump();
  EXPECT_TRUE(shows(d, "本地学生的学习档案"));
  for (const char* text : {"学习基本情况", "暂停", "12 颗", "剩余 12 节"})
    EXPECT_TRUE(shows(d, text)) << text;
  EXPECT_FALSE(shows(d, "正在加载…"));
  EXPECT_TRUE(driver->save_png(std::string(::testing::TempDir()) + "family-record.png"));

  struct Step {
    const char* tab;
    std::uint8_t index;
    const char* text;
  };
  const Step steps[] = {{"学习计划", 1, "认识 300 个常用字"},
                        {"教材进度", 2, "/ 12 课"},
                        {"识字记录", 3, "练一练"},
                        {"学习概览", 0, "学习基本情况"}};
  for (const Step& s : steps) {
    ASSERT_TRUE(driver->click(std::string("family-record-") + s.tab));
    d = dump();
    EXPECT_EQ(family_pages().record_tab, s.index) << s.tab;
    EXPECT_TRUE(shows(d, s.text)) << s.tab << d;
  }
  EXPECT_EQ(app.read(state().record_page).tab, 0);  // the teacher's record keeps its own tab

  // While busy a tab does nothing.
  with_root([](ProductRoot& r, Cx&) { r.busy = true; });
  driver->draw();
  ASSERT_TRUE(driver->click("family-record-识字记录"));
  EXPECT_EQ(family_pages().record_tab, 0);
  with_root([](ProductRoot& r, Cx&) { r.busy = false; });
}

TEST_F(FamilyRecordTest, AFailedLoadShowsItsRetryAndTheTeachersPlaceholders) {
  // Every load fails until the service mends.
  service.set_fault(
      {{"path", own_path()}, {"status", 500}, {"body", R"({"message":"服务出错了"})"}});
  show_record("student");
  settle();
  std::string d = dump();
  EXPECT_TRUE(shows(d, "读不到：服务出错了")) << d;
  EXPECT_TRUE(shows(d, "本地学生的学习档案"));
  EXPECT_TRUE(shows(d, "老师还没有填写。"));
  EXPECT_TRUE(shows(d, "0 颗"));
  ASSERT_TRUE(driver->click("family-record-识字记录"));
  EXPECT_TRUE(shows(dump(), "还没有识字记录。老师建好字库、做过识字测试后，会显示在这里。"));
  service.clear_faults();
  ASSERT_TRUE(driver->click("students-retry"));
  settle();
  d = dump();
  EXPECT_EQ(d.find("students-retry"), std::string::npos);
  EXPECT_TRUE(shows(d, "练一练")) << d;
}

TEST_F(FamilyRecordTest, ATeacherOnTheRouteSeesTheHomePage) {
  show_record("teacher");
  settle();
  const std::string d = dump();
  EXPECT_NE(d.find("#home-page"), std::string::npos) << d;
  EXPECT_EQ(d.find("学习档案"), std::string::npos);
}

TEST(FamilyHomeworkTexts, DurationText) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {400, "1 秒"},
      {59'499, "59 秒"},
      {59'500, "1 分 0 秒"},
      {125'000, "2 分 5 秒"},
      {-5'000, "1 秒"},
      {std::numeric_limits<std::int64_t>::max(), "153722867280912 分 56 秒"}};
  for (const auto& [ms, text] : cases) EXPECT_EQ(duration_text(ms), text) << ms;
}

TEST_F(FamilyRecordTest, HomeworkTabsSelectionAndDetail) {
  ::setenv("WEXA_WEBSITE_URL", "https://peluclass.com/", 1);
  open();
  sign_in("student");
  with_root([](ProductRoot& r, Cx& cx) {
    r.route = ProductRoute{Page::Homework, ""};
    r.load_own_study_data(cx);
  });
  settle();
  std::string d = dump();
  // To do: the interactive work in progress, its practice tile; the to-do count on its tab.
  EXPECT_NE(d.find("#family-homework-a9b8c7d6-e5f4-4a3b-8c2d-1e0f9a8b7c6d "), std::string::npos)
      << d;
  EXPECT_EQ(d.find("#family-homework-f1e2d3c4-b5a6-4978-8695-a4b3c2d1e0f9 "), std::string::npos);
  for (const char* text : {"连一连", "继续作业", "已经做了 4 步"})
    EXPECT_TRUE(shows(d, text)) << text;
  const auto todo_tab = d.substr(d.find("#family-homework-todo"), 400);
  EXPECT_NE(todo_tab.find("\"1\""), std::string::npos) << todo_tab;
  EXPECT_TRUE(driver->save_png(std::string(::testing::TempDir()) + "family-homework-todo.png"));

  // A stale selection falls back to the first of the list; a tab switch clears the selection.
  with_root([](ProductRoot& r, Cx& cx) {
    cx.update(r.family_pages, [](family::FamilyPages& p, family::FamilyPages::Cx&) {
      p.selected_homework = "gone";
    });
  });
  EXPECT_TRUE(shows(dump(), "连一连"));
  ASSERT_TRUE(driver->click("family-homework-done"));
  EXPECT_TRUE(family_pages().homework_done_tab);
  EXPECT_FALSE(family_pages().selected_homework);
  d = dump();
  for (const char* text :
       {"读一读：你好", "得到 3 颗星", "已点评", "读得很好！", "老师标出的字 · 认对 1 个",
        "看我交的视频", "HSK 1 · 第 1 课 · 你好 · 王老师布置 · 12月27日交"})
    EXPECT_TRUE(shows(d, text)) << text << d;
  EXPECT_EQ(d.find("#family-homework-a9b8c7d6-e5f4-4a3b-8c2d-1e0f9a8b7c6d "), std::string::npos);
  const auto done_tab = d.substr(d.find("#family-homework-todo"), 400);
  EXPECT_NE(done_tab.find("\"1\""), std::string::npos);  // the same count on either tab
  EXPECT_TRUE(driver->save_png(std::string(::testing::TempDir()) + "family-homework-done.png"));

  // While busy the action does nothing; then it opens the homework's study page inside.
  with_root([](ProductRoot& r, Cx&) { r.busy = true; });
  driver->draw();
  ASSERT_TRUE(driver->click("family-homework-see"));
  EXPECT_EQ(state().route.page, Page::Homework);
  with_root([](ProductRoot& r, Cx&) { r.busy = false; });
  driver->draw();
  ASSERT_TRUE(driver->click("family-homework-see"));
  EXPECT_EQ(state().route.page, Page::Site);
  ASSERT_TRUE(state().site_page);
  const std::string site = app.read(*state().site_page).address;
  EXPECT_TRUE(site.starts_with("https://peluclass.com/study/homework/")) << site;
  EXPECT_NE(site.find("f1e2d3c4-b5a6-4978-8695-a4b3c2d1e0f9"), std::string::npos) << site;
  ::unsetenv("WEXA_WEBSITE_URL");
}

TEST_F(FamilyRecordTest, PersonalPageRowsHostAndAccount) {
  base::ManualClock clock{1'798'416'000'000};  // 2026-12-28 at UTC+8
  open();
  sign_in("student");
  with_root([&](ProductRoot& r, Cx& cx) {
    r.clock = &clock;
    r.route = ProductRoute{Page::Personal, ""};
    r.load_own_study_data(cx);
  });
  settle();
  std::string d = dump();
  for (const char* text :
       {"个人资料", "本地学生", "Ming", "2017年5月4日", "9 岁 7 个月", "德国", "画画、足球",
        "资料由老师填写，需要修改请告诉老师。", "127.0.0.1", "服务地址", "检查更新"})
    EXPECT_TRUE(shows(d, text)) << text << d;
  EXPECT_EQ(d.find(":" + std::to_string(service.port())), std::string::npos);
  EXPECT_NE(d.find("#check-updates"), std::string::npos);
  EXPECT_TRUE(driver->save_png(std::string(::testing::TempDir()) + "family-personal.png"));

  // A blank English name and a birth date that does not read leave their rows out.
  with_root([](ProductRoot& r, Cx& cx) {
    model::service::Profile p = ***r.student_data_for(kOwnId, cx);
    p.file->english_name = " ";
    p.file->birth_date = "2017-02-30";
    store_profile(r, cx, kOwnId, std::move(p));
  });
  d = dump();
  for (const char* text : {"英文名", "出生日期", "年龄"}) EXPECT_FALSE(shows(d, text)) << text;
  EXPECT_TRUE(shows(d, "所在国家"));
}

}  // namespace
}  // namespace product::testing
