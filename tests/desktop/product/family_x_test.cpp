// The development student's own pages on a private X server against the local classroom service,
// at one and two columns: the lessons page with its class in progress, then homework, the study
// record and the personal page through the sidebar, each read through the element tree and kept
// as a picture.
#include <gtest/gtest.h>
#include <chrono>
#include <cstdlib>
#include <string>

#include "desktop/app/assets.hpp"
#include "desktop/app/main_window.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/gui/testing/test_driver.hpp"
#include "desktop/product/product_root.hpp"
#include "fixed_zone.hpp"
#include "local_service.hpp"
#include "product_fixture.hpp"
// Last: Xlib's macros would reach the headers above.
#include "x_product.hpp"

namespace product::testing {
namespace {

constexpr std::int64_t kNow = 1'798'423'200'000;  // 2026-12-28 10:00 at UTC+8

TEST(StudentPagesOnX, LessonsHomeworkRecordAndPersonalAtOneAndTwoColumns) {
  testing_support::XServer x;
  ASSERT_TRUE(x.ready());
  OwnHome home;
  FixedZone zone("Asia/Shanghai");
  LocalService& service = LocalService::get();
  service.reset();
  service.seed_student_timetable(kNow);
  use_x_server(x, service);
  const std::string png = std::string(PELU_BINARY_DIR) + "/";
  for (const float width : {1160.0f, 1161.0f}) {
    SCOPED_TRACE(width);
    const std::string suffix = "-" + std::to_string(int(width)) + ".png";
    base::ManualClock clock{kNow};
    gui::App app({.manual_clock = true});
    app.set_assets(::app::assets());
    gui::Entity<ProductRoot> root;
    auto options = app::main_window_options(app::StartFlags{});
    options.size = {width, 900};
    auto window = app.open_window<ProductRoot>(options, [&](gui::Window&, gui::App& a) {
      root = a.new_entity<ProductRoot>(
          [](ProductRoot::Cx& cx) { return ProductRoot::make({"peluclass"}, cx); });
      return root;
    });
    gui::TestDriver driver(app, window);
    ASSERT_TRUE(app.run_until_idle());
    app.update(root, [&](ProductRoot& r, ProductRoot::Cx&) { r.clock = &clock; });
    driver.draw();
    ASSERT_TRUE(driver.click("auth-dev-student")) << driver.dump();
    ASSERT_TRUE(app.run_until_idle());
    ASSERT_TRUE(app.read(root).signed_in()) << app.read(root).status;
    driver.draw();

    // Lessons: the class in progress with its green pill and cover, the latest class beside it
    // only above 1160 px.
    std::string dump = driver.dump();
    ASSERT_NE(dump.find("#family-lessons"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"正在上课\""), std::string::npos);
    EXPECT_NE(dump.find("\"第 3 课 · 家人\""), std::string::npos);
    EXPECT_NE(dump.find("\"第 1 课 · 你好\""), std::string::npos);
    const auto pill = driver.bounds("family-next-pill");
    ASSERT_TRUE(pill);
    EXPECT_TRUE(
        near(driver.pixel({pill->left() + 3, pill->top() + pill->size.height / 2}), 0xE6F4EC, 4));
    const auto picture = driver.bounds("family-next-picture-reading");
    ASSERT_TRUE(picture);
    EXPECT_FALSE(near(driver.pixel({picture->left() + 12, picture->top() + 12}), 0xFFFFFF, 8));
    const auto next = driver.bounds("family-next");
    const auto latest = driver.bounds("family-latest");
    ASSERT_TRUE(next && latest);
    if (width > 1160)
      EXPECT_GT(latest->left(), next->right());
    else
      EXPECT_GE(latest->top(), next->bottom());
    EXPECT_TRUE(driver.save_png(png + "student-lessons" + suffix));

    // The other pages through the sidebar.
    const struct {
      const char* button;
      const char* page;
      const char* text;
      const char* picture;
    } pages[] = {{"nav-homework", "#family-homework", "\"连一连\"", "student-homework"},
                 {"nav-record", "#family-record", "\"本地学生的学习档案\"", "student-record"},
                 {"nav-personal", "#personal-page", "\"资料由老师填写，需要修改请告诉老师。\"",
                  "student-personal"}};
    for (const auto& p : pages) {
      SCOPED_TRACE(p.button);
      ASSERT_TRUE(driver.click(p.button)) << driver.dump();
      ASSERT_TRUE(app.run_until_idle());
      driver.draw();
      dump = driver.dump();
      EXPECT_NE(dump.find(p.page), std::string::npos) << dump;
      EXPECT_NE(dump.find(p.text), std::string::npos) << dump;
      EXPECT_TRUE(driver.save_png(png + p.picture + suffix));
    }
    app.close_window(window);
    root = {};
    ASSERT_TRUE(app.run_until_idle());
  }
  service.seed_student_timetable(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count());
}

}  // namespace
}  // namespace product::testing
