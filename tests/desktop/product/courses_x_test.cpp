// The courses page, a course page with its date picker open and the library a course opens, on
// a private X server against the local classroom service: read through the element tree, the
// pixels checked where the colours matter, and a picture of each.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>

#include "core/base/rfc3339.hpp"
#include "core/control/dev_login.hpp"
#include "desktop/app/assets.hpp"
#include "desktop/app/main_window.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/gui/testing/test_driver.hpp"
#include "desktop/product/course_card.hpp"
#include "desktop/product/lesson_times.hpp"
#include "desktop/product/product_root.hpp"
#include "fixed_zone.hpp"
#include "local_service.hpp"
#include "product_fixture.hpp"
// Last: Xlib's macros would reach the headers above.
#include "x_product.hpp"

namespace product::testing {
namespace {

TEST(CoursesOnX, CardsCoursePageWithItsDatePickerAndTheLibrary) {
  testing_support::XServer x;
  ASSERT_TRUE(x.ready());
  OwnHome home;
  FixedZone zone("Asia/Shanghai");
  LocalService& service = LocalService::get();
  service.reset();
  use_x_server(x, service);
  const std::string png = std::string(PELU_BINARY_DIR) + "/";
  gui::App app({.manual_clock = true});
  app.set_assets(::app::assets());
  gui::Entity<ProductRoot> root;
  auto window = app.open_window<ProductRoot>(
      app::main_window_options(app::StartFlags{}), [&](gui::Window&, gui::App& a) {
        root = a.new_entity<ProductRoot>(
            [](ProductRoot::Cx& cx) { return ProductRoot::make({"peluclass"}, cx); });
        return root;
      });
  gui::TestDriver driver(app, window);
  ASSERT_TRUE(app.run_until_idle());
  driver.draw();
  ASSERT_TRUE(driver.click("auth-dev-teacher"));
  ASSERT_TRUE(app.run_until_idle());
  ASSERT_TRUE(app.read(root).signed_in()) << app.read(root).status;
  // A course the teacher teaches with a lesson ahead, made through the service.
  const control::ControlClient client = *app.read(root).client;
  const std::string studio = "v1/tenants/" + service.tenant() + "/";
  auto course = client.request<Json>(
      "POST", studio + "courses",
      Json{{"title", "HSK 一级"}, {"teacherIds", Json::array({app.read(root).user()->id})}});
  ASSERT_TRUE(course) << course.error();
  const std::string id = (*course)["id"];
  auto lesson = client.request<Json>("POST", studio + "lessons",
                                     Json{{"courseId", id},
                                          {"title", "声调"},
                                          {"startsAt", "2030-01-10T10:00:00+08:00"},
                                          {"endsAt", "2030-01-10T10:45:00+08:00"},
                                          {"timeZone", "Asia/Shanghai"}});
  ASSERT_TRUE(lesson) << lesson.error();
  app.update(root, [](ProductRoot& r, ProductRoot::Cx& cx) { r.reload_account(cx); });
  ASSERT_TRUE(app.run_until_idle());

  // Through the sidebar to the courses page.
  driver.draw();
  ASSERT_TRUE(driver.click("nav-courses")) << driver.dump();
  ASSERT_TRUE(app.run_until_idle());
  driver.draw();
  std::string dump = driver.dump();
  ASSERT_NE(dump.find("#courses-page"), std::string::npos) << dump;
  EXPECT_NE(dump.find("下一节 · 01 月 10 日\u300010:00 +08:00"), std::string::npos);
  EXPECT_NE(dump.find("我是老师"), std::string::npos);
  const auto colours = presentation::course_colours(app.read(root).courses().back());
  const auto cover = driver.bounds("course-cover-" + id);
  ASSERT_TRUE(cover);
  // The gradient runs from its start at the top left to its end at the bottom right.
  EXPECT_TRUE(near(driver.pixel({cover->origin.x + 3, cover->origin.y + 12}), colours.from, 24));
  EXPECT_TRUE(near(driver.pixel({cover->right() - 3, cover->bottom() - 12}), colours.to, 24));
  const auto badge = driver.bounds("course-badge-" + id);
  ASSERT_TRUE(badge);
  EXPECT_TRUE(near(driver.pixel({badge->origin.x + 3, badge->origin.y + badge->size.height / 2}),
                   presentation::kTeacherBadge, 6));
  EXPECT_TRUE(driver.save_png(png + "courses-page.png"));

  // The card opens the course page; the date picker shows the chosen day filled, today ringed.
  ASSERT_TRUE(driver.click("course-" + id));
  driver.draw();
  ASSERT_TRUE(driver.click("schedule-day"));
  driver.draw();
  dump = driver.dump();
  ASSERT_NE(dump.find("#schedule-date-panel"), std::string::npos) << dump;
  const auto today = local_time_of_ms(app.read(root).clock->unix_ms())->date();
  auto iso = [](std::chrono::year_month_day d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(d.year()),
                  static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
    return std::string(buf);
  };
  // Chosen: a day in the month ahead, so that today keeps its own look.
  app.update(root, [&](ProductRoot& r, ProductRoot::Cx& cx) {
    courses::change(cx, r.courses_page,
                    [&](courses::CoursesPage& p) { p.schedule_form.date = today; });
    courses::change(cx, r.courses_page, [&](courses::CoursesPage& p) {
      p.schedule_form.shown_month = today.year() / today.month() / std::chrono::day(1);
    });
    cx.notify();
  });
  driver.draw();
  const auto chosen = driver.bounds("schedule-day-" + iso(today));
  ASSERT_TRUE(chosen);
  EXPECT_TRUE(near(driver.pixel({chosen->origin.x + 4, chosen->origin.y + chosen->size.height / 2}),
                   0x4D7396, 4));
  const auto later =
      std::chrono::year_month_day{std::chrono::sys_days(today) + std::chrono::days{1}};
  app.update(root, [&](ProductRoot& r, ProductRoot::Cx& cx) {
    courses::change(cx, r.courses_page,
                    [&](courses::CoursesPage& p) { p.schedule_form.date = later; });
    cx.notify();
  });
  driver.draw();
  const auto ringed = driver.bounds("schedule-day-" + iso(today));
  ASSERT_TRUE(ringed);
  const float middle = ringed->origin.y + ringed->size.height / 2;
  EXPECT_TRUE(near(driver.pixel({ringed->origin.x, middle}), 0x4D7396, 40));
  EXPECT_TRUE(near(driver.pixel({ringed->origin.x + 5, middle}), 0xFFFFFF, 4));
  EXPECT_TRUE(driver.save_png(png + "course-page-date-picker.png"));

  // Its library button fills the window with that course's library.
  driver.click(gui::Point{1200, 880});  // closes the picker
  driver.draw();
  ASSERT_TRUE(driver.click("open-library"));
  ASSERT_TRUE(app.run_until_idle());
  driver.draw();
  dump = driver.dump();
  EXPECT_EQ(dump.find("#product-view"), std::string::npos);
  EXPECT_NE(dump.find("备课空间  /  HSK 一级"), std::string::npos) << dump;
  EXPECT_TRUE(driver.save_png(png + "course-library.png"));
  ASSERT_TRUE(driver.click("close-library"));
  ASSERT_TRUE(app.run_until_idle());
  driver.draw();
  EXPECT_NE(driver.dump().find("#course-page"), std::string::npos);
  app.close_window(window);
  root = {};
  ASSERT_TRUE(app.run_until_idle());
}

}  // namespace
}  // namespace product::testing
