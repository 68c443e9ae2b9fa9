// The product window as the program opens it, on a private X server against the local
// classroom service: its sign-in page, a development and an e-mail sign-in, read through the
// element tree, and a picture of the page; a teacher's quick class and a guest joining it by its
// link in a second product window, with a picture of each form step.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QImage>
#include "core/base/version.hpp"
#include "core/control/anonymous.hpp"
#include "core/control/dev_login.hpp"
#include "core/control/site/site.hpp"
#include "desktop/app/assets.hpp"
#include "desktop/app/main_window.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/gui/platform/clipboard.hpp"
#include "desktop/gui/testing/test_driver.hpp"
#include "desktop/product/product_root.hpp"
#include "desktop/product/quick/guest_name.hpp"
#include "local_service.hpp"

#include "desktop/product/check/live_probes.hpp"
#include "product_fixture.hpp"
// Last: Xlib's macros would reach the headers above.
#include "x_product.hpp"

namespace product::testing {
namespace {

TEST(ProductWindowOnX, ShowsTheServiceTheSignInMethodAndNoUserOnceConnected) {
  testing_support::XServer x;
  ASSERT_TRUE(x.ready());
  OwnHome home;
  LocalService& service = LocalService::get();
  service.reset();
  // A slow configuration answer: the first frame shows the connection in progress.
  service.set_fault({{"path", "/v1/auth/config"}, {"delayMs", 400}, {"times", 1}});
  use_x_server(x, service);
  {
    gui::App app({.manual_clock = true});
    app.set_assets(::app::assets());
    const gui::WindowOptions options = app::main_window_options(app::StartFlags{});
    EXPECT_EQ(options.title, "PeluClass · 佩露中文 " + std::string(base::version()));
    gui::Entity<ProductRoot> root;
    auto window = app.open_window<ProductRoot>(options, [&](gui::Window&, gui::App& a) {
      root = a.new_entity<ProductRoot>(
          [](ProductRoot::Cx& cx) { return ProductRoot::make({"peluclass"}, cx); });
      return root;
    });
    gui::TestDriver driver(app, window);
    driver.draw();
    EXPECT_NE(driver.dump().find("正在连接课堂服务…"), std::string::npos);
    ASSERT_TRUE(app.run_until_idle());
    driver.draw();
    ASSERT_TRUE(app.read(root).client) << app.read(root).status;
    // Signed out: the sign-in page, the brand column beside the card with the development
    // identities of this service.
    std::string dump = driver.dump();
    EXPECT_NE(dump.find("#product-root"), std::string::npos);
    EXPECT_NE(dump.find("#brand-column"), std::string::npos);
    EXPECT_NE(dump.find("#auth-dev-teacher"), std::string::npos) << dump;
    EXPECT_NE(dump.find("把好奇心，"), std::string::npos);
    EXPECT_EQ(dump.find("#product-busy"), std::string::npos);
    const std::string png = std::string(PELU_BINARY_DIR) + "/product-window.png";
    EXPECT_TRUE(driver.save_png(png));
    EXPECT_EQ(driver.pixel({20, 20}), gui::rgb(0xF0F5FA));
    EXPECT_EQ(driver.pixel({1290, 450}), gui::rgb(0xFFFFFF));

    // A development teacher clicked through leaves the page for the product view: the sidebar
    // with the teacher's entries and the home entry lit, the header, the home page.
    ASSERT_TRUE(driver.click("auth-dev-teacher"));
    ASSERT_TRUE(app.run_until_idle());
    driver.draw();
    ASSERT_TRUE(app.read(root).signed_in()) << app.read(root).status;
    dump = driver.dump();
    EXPECT_EQ(dump.find("#login-page"), std::string::npos);
    EXPECT_NE(dump.find("工作台  /  首页"), std::string::npos) << dump;
    EXPECT_NE(dump.find(app.read(root).user()->display_name), std::string::npos);
    EXPECT_NE(dump.find("#home-next"), std::string::npos);
    EXPECT_NE(dump.find("本机测试服务"), std::string::npos);
    std::string lit;
    for (const auto& entry : app.read(root).sidebar_entries)
      if (app.read(root).entry_is_current(entry)) lit = "nav-" + entry.id;
    ASSERT_FALSE(lit.empty());
    const auto lit_box = driver.bounds(lit);
    ASSERT_TRUE(lit_box) << lit;
    EXPECT_EQ(driver.pixel({lit_box->right() - 6, lit_box->origin.y + 3}), gui::rgb(0xEAF2F9));
    EXPECT_EQ(driver.pixel({20, 20}), gui::rgb(0xFFFFFF));     // the sidebar
    EXPECT_EQ(driver.pixel({1290, 890}), gui::rgb(0xF4F7FB));  // the page
    EXPECT_TRUE(driver.save_png(std::string(PELU_BINARY_DIR) + "/product-home.png"));
    // The same page as the display server shows it, grabbed in this process over the window's
    // area of the screen.
    {
      const std::string screen = std::string(PELU_BINARY_DIR) + "/product-home-screen.png";
      std::filesystem::remove(screen);
      bool grabbed = false;
      for (int i = 0; i < 50 && !grabbed; ++i) {
        app.run_until_idle();
        driver.draw();
        QCoreApplication::processEvents();
        grabbed = check::screencapture_window_file(app, window, screen).value_or(false);
        const QImage shot(QString::fromStdString(screen));
        grabbed = grabbed && !shot.isNull() && shot.pixel(1290, 890) == qRgb(0xF4, 0xF7, 0xFB);
      }
      EXPECT_TRUE(grabbed) << "the screen area does not show the home page";
      const QImage shot(QString::fromStdString(screen));
      EXPECT_EQ(shot.size(),
                QSize(static_cast<int>(options.size.width), static_cast<int>(options.size.height)));
      EXPECT_EQ(shot.pixel(20, 20), qRgb(0xFF, 0xFF, 0xFF));  // the sidebar
    }
    // Through the sidebar to the account page and home again.
    for (const char* page : {"账号设置", "首页"}) {
      std::string target;
      for (const auto& entry : app.read(root).sidebar_entries)
        if ((std::string(page) == "首页") == (entry.section == sidebar::SidebarSection::Home) &&
            (std::string(page) == "首页" || entry.section == sidebar::SidebarSection::Account))
          target = "nav-" + entry.id;
      if (target.empty()) continue;  // the role's menu has no such entry
      ASSERT_TRUE(driver.click(target));
      ASSERT_TRUE(app.run_until_idle());
      driver.draw();
      EXPECT_NE(driver.dump().find(std::string("工作台  /  ") + page), std::string::npos) << page;
    }

    // Signed out against an e-mail service, a code sign-in typed through.
    app.update(root, [](ProductRoot& p, ProductRoot::Cx& cx) { p.sign_out(cx); });
    ASSERT_TRUE(app.run_until_idle());
    service.set_sign_in({{"mode", "email"}});
    app.update(root, [](ProductRoot& p, ProductRoot::Cx& cx) { p.connect(cx); });
    ASSERT_TRUE(app.run_until_idle());
    driver.draw();
    auto type_into = [&](const char* box, const std::string& text) {
      auto b = driver.bounds(box);
      ASSERT_TRUE(b) << box;
      driver.click({b->origin.x + 20, b->origin.y + b->size.height / 2});
      driver.draw();
      driver.type_text(text);
      driver.draw();
    };
    type_into("auth-email", "learner@peluclass.test");
    ASSERT_TRUE(driver.click("auth-send"));
    ASSERT_TRUE(app.run_until_idle());
    driver.draw();
    ASSERT_TRUE(app.read(root).email_challenge) << app.read(root).status;
    auto code = control::public_get<Json>(*app.read(root).client, "_test/email-code");
    ASSERT_TRUE(code);
    type_into("auth-code", (*code)["code"].get<std::string>());
    driver.press("enter");
    ASSERT_TRUE(app.run_until_idle());
    driver.draw();
    ASSERT_TRUE(app.read(root).signed_in()) << app.read(root).status;
    EXPECT_EQ(driver.dump().find("#login-page"), std::string::npos);
    app.close_window(window);
    root = {};
    ASSERT_TRUE(app.run_until_idle());
  }
}

TEST(ProductWindowOnX, TheFreeBoardOpensInFrontAndLeavingItReloadsTheAccount) {
  testing_support::XServer x;
  ASSERT_TRUE(x.ready());
  OwnHome home;
  LocalService& service = LocalService::get();
  service.reset();
  service.set_classroom();
  use_x_server(x, service);
  {
    gui::App app({.manual_clock = true});
    gui::Entity<ProductRoot> root;
    auto window = app.open_window<ProductRoot>(
        app::main_window_options(app::StartFlags{}), [&](gui::Window&, gui::App& a) {
          root = a.new_entity<ProductRoot>(
              [](ProductRoot::Cx& cx) { return ProductRoot::make({"peluclass"}, cx); });
          return root;
        });
    gui::TestDriver driver(app, window);
    ASSERT_TRUE(app.run_until_idle());
    // Signed in as the development teacher, as the sign-in page's test identity does.
    app.update(root, [](ProductRoot& r, ProductRoot::Cx& cx) {
      r.record_event = [](std::string_view, const Json&) {};
      r.run_task("正在登录…", dev_sign_in_work(*r.client, "teacher"), cx);
    });
    ASSERT_TRUE(app.run_until_idle());
    ASSERT_TRUE(app.read(root).signed_in()) << app.read(root).status;
    app.update(root, [](ProductRoot& r, ProductRoot::Cx& cx) { r.open_free_board(cx); });
    ASSERT_TRUE(app.run_until_idle());
    const auto class_window = app.read(root).class_window;
    ASSERT_TRUE(class_window) << app.read(root).status;
    EXPECT_EQ(app.windows().size(), 2u);
    {
      gui::TestDriver class_driver(app, *class_window);
      class_driver.draw();
      const std::string dump = class_driver.dump();
      EXPECT_NE(dump.find("#room-view"), std::string::npos);
      EXPECT_NE(dump.find("自由白板"), std::string::npos);
      EXPECT_NE(dump.find("返回工作台"), std::string::npos);
      EXPECT_EQ(
          app.update_window(*class_window, [](gui::Window& w, gui::App&) { return w.title(); })
              .value_or(""),
          "自由白板 · PeluClass");
      EXPECT_TRUE(class_driver.save_png(std::string(PELU_BINARY_DIR) + "/class-window.png"));
      // A slow account answer keeps the reload visible after the class is left.
      service.set_fault({{"path", "/v1/account"}, {"delayMs", 1500}, {"times", 1}});
      EXPECT_TRUE(class_driver.click("back"));
      class_driver.draw();
      EXPECT_TRUE(class_driver.click("keep-board"));
    }
    driver.draw();
    EXPECT_NE(driver.dump().find("正在加载课程…"), std::string::npos) << driver.dump();
    ASSERT_TRUE(app.run_until_idle());
    driver.draw();
    EXPECT_EQ(app.windows().size(), 1u);
    EXPECT_FALSE(app.read(root).class_window);
    const std::string dump = driver.dump();
    EXPECT_EQ(dump.find("正在加载课程…"), std::string::npos);
    EXPECT_NE(dump.find("#product-view"), std::string::npos) << dump;
    EXPECT_NE(dump.find(app.read(root).user()->display_name), std::string::npos);
    EXPECT_TRUE(driver.save_png(std::string(PELU_BINARY_DIR) + "/product-after-class.png"));
    app.close_window(window);
    root = {};
    ASSERT_TRUE(app.run_until_idle());
  }
}

// Two product windows in one process: the teacher starts a quick class (its window opens with
// the link copied), the link reaches the guest's window as a later start hands it over, and the
// guest types a name and is in the class.
TEST(ProductWindowOnX, AGuestJoinsTheTeachersQuickClassByItsLink) {
  testing_support::XServer x;
  ASSERT_TRUE(x.ready());
  OwnHome home;
  LocalService& service = LocalService::get();
  service.reset();
  service.set_classroom();
  use_x_server(x, service);
  {
    gui::App app({.manual_clock = true});
    app.set_assets(::app::assets());
    auto open_root = [&](gui::Entity<ProductRoot>& root) {
      return app.open_window<ProductRoot>(
          app::main_window_options(app::StartFlags{}), [&](gui::Window&, gui::App& a) {
            root = a.new_entity<ProductRoot>(
                [](ProductRoot::Cx& cx) { return ProductRoot::make({"peluclass"}, cx); });
            return root;
          });
    };
    gui::Entity<ProductRoot> teacher, guest;
    (void)open_root(teacher);
    auto guest_window = open_root(guest);
    ASSERT_TRUE(app.run_until_idle());
    app.update(teacher, [](ProductRoot& r, ProductRoot::Cx& cx) {
      r.record_event = [](std::string_view, const Json&) {};
      r.run_task("正在登录…", dev_sign_in_work(*r.client, "teacher"), cx);
    });
    ASSERT_TRUE(app.run_until_idle());
    ASSERT_TRUE(app.read(teacher).signed_in()) << app.read(teacher).status;
    app.update(teacher, [](ProductRoot& r, ProductRoot::Cx& cx) { r.start_quick_class(cx); });
    ASSERT_TRUE(app.run_until_idle());
    ASSERT_TRUE(app.read(teacher).class_window) << app.read(teacher).status;
    const auto copied = gui::read_from_clipboard();
    ASSERT_TRUE(copied && copied->text);
    const std::string link = *copied->text;
    const auto code = control::site::parse_join_code(link);
    ASSERT_TRUE(code) << link;
    {
      gui::TestDriver class_driver(app, *app.read(teacher).class_window);
      class_driver.draw();
      EXPECT_TRUE(class_driver.save_png(std::string(PELU_BINARY_DIR) + "/quick-class-teacher.png"));
    }

    // The guest's window, signed out: a link that is not a class's opens the link step with
    // its notice; the teacher's link handed over opens the form on the name step.
    gui::TestDriver driver(app, guest_window);
    app.update(guest, [&](ProductRoot& r, ProductRoot::Cx& cx) {
      r.record_event = [](std::string_view, const Json&) {};
      r.accept_join_links({"peluclass://not-a-class"}, cx);
    });
    driver.draw();
    EXPECT_NE(driver.dump().find("没认出这个课堂链接"), std::string::npos);
    EXPECT_NE(driver.dump().find("#join-next"), std::string::npos);
    EXPECT_TRUE(driver.save_png(std::string(PELU_BINARY_DIR) + "/quick-join-link.png"));
    app.update(guest,
               [&](ProductRoot& r, ProductRoot::Cx& cx) { r.accept_join_links({link}, cx); });
    ASSERT_TRUE(app.run_until_idle());
    driver.draw();
    std::string dump = driver.dump();
    EXPECT_NE(dump.find("#join-form"), std::string::npos) << dump;
    EXPECT_NE(dump.find("快速上课 · " + app.read(teacher).user()->display_name), std::string::npos)
        << dump;
    EXPECT_NE(dump.find("#join-login"), std::string::npos);
    EXPECT_TRUE(driver.save_png(std::string(PELU_BINARY_DIR) + "/quick-join-name.png"));
    const auto name_box = driver.bounds("join-name");
    ASSERT_TRUE(name_box);
    driver.click({name_box->origin.x + 40, name_box->bottom() - 12});
    driver.draw();
    driver.type_text("小明");
    driver.draw();
    ASSERT_TRUE(driver.click("join-guest"));
    ASSERT_TRUE(app.run_until_idle());
    driver.draw();
    ASSERT_TRUE(app.read(guest).classroom)
        << (app.read(guest).join_form ? app.read(guest).join_form->notice : app.read(guest).status);
    EXPECT_FALSE(app.read(guest).join_form);
    EXPECT_EQ(app.read(app.read(guest).classroom.value()).state.role(), "student");
    EXPECT_EQ(quick::saved_guest_name(), "小明");

    for (auto w : app.windows()) app.close_window(w);
    teacher = {};
    guest = {};
    ASSERT_TRUE(app.run_until_idle());
  }
}

}  // namespace
}  // namespace product::testing
