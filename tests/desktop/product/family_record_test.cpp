// The signed-in student's own study record, offscreen against the local service: loading, the
// four tabs with their placeholders, busy tabs, a failed load with its retry, and a teacher who
// gets the home page on the same route.
#include "desktop/app/assets.hpp"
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
    r.profile_slot = {};
    r.load_own_study_data(cx);
  });
  std::string d = dump();
  EXPECT_TRUE(shows(d, "本地学生的学习档案")) << d;
  EXPECT_TRUE(shows(d, "正在加载…"));
  EXPECT_EQ(d.find("students-retry"), std::string::npos);
  settle();
  d = dump();
  EXPECT_TRUE(shows(d, "本地学生的学习档案"));
  for (const char* text : {"学习基本情况", "暂停", "12 颗", "剩余 12 节"}) EXPECT_TRUE(shows(d, text)) << text;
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
    EXPECT_EQ(state().family_record_tab, s.index) << s.tab;
    EXPECT_TRUE(shows(d, s.text)) << s.tab << d;
  }
  EXPECT_EQ(state().student_tab, 0);  // the teacher's record keeps its own tab

  // While busy a tab does nothing.
  with_root([](ProductRoot& r, Cx&) { r.busy = true; });
  driver->draw();
  ASSERT_TRUE(driver->click("family-record-识字记录"));
  EXPECT_EQ(state().family_record_tab, 0);
  with_root([](ProductRoot& r, Cx&) { r.busy = false; });
}

TEST_F(FamilyRecordTest, AFailedLoadShowsItsRetryAndTheTeachersPlaceholders) {
  // Every load fails until the service mends.
  service.set_fault({{"path", own_path()}, {"status", 500},
                     {"body", R"({"message":"服务出错了"})"}});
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

}  // namespace
}  // namespace product::testing
