// The product window as the program opens it, on a private X server against the local
// classroom service: its column read through the element tree, and a picture of it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "core/base/version.hpp"
#include "desktop/app/main_window.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/gui/testing/test_driver.hpp"
#include "desktop/product/product_root.hpp"
#include "local_service.hpp"
#include "product_fixture.hpp"
// Last: Xlib's macros would reach the headers above.
#include "support/call/x_server.hpp"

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
  ::setenv("DISPLAY", x.name().c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  // The window paints by raster; the GLX integration plugin that xcb would load only adds an
  // allocation it never frees once it is unloaded (not ours, and unnamed for the leak checker).
  ::setenv("QT_XCB_GL_INTEGRATION", "none", 1);
  ::setenv("WEXA_CLASSROOM_URL", service.address().c_str(), 1);
  {
    gui::App app({.manual_clock = true});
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
    const ProductRoot& r = app.read(root);
    ASSERT_TRUE(r.client) << r.status;
    const std::string dump = driver.dump();
    EXPECT_NE(dump.find("#product-root"), std::string::npos);
    EXPECT_NE(dump.find("课堂服务：" + service.address()), std::string::npos) << dump;
    EXPECT_NE(dump.find("登录方式：本机测试身份"), std::string::npos);
    EXPECT_NE(dump.find("当前用户：未登录"), std::string::npos);
    EXPECT_NE(dump.find("页面：首页"), std::string::npos);
    EXPECT_EQ(dump.find("#product-busy"), std::string::npos);
    const std::string png = std::string(PELU_BINARY_DIR) + "/product-window.png";
    EXPECT_TRUE(driver.save_png(png));
    // The card is white on the pale page.
    EXPECT_EQ(driver.pixel({376, 70}), gui::rgb(0xFFFFFF));
    EXPECT_EQ(driver.pixel({20, 20}), gui::rgb(0xF4F7FB));
    app.close_window(window);
    root = {};
    ASSERT_TRUE(app.run_until_idle());
  }
}

}  // namespace
}  // namespace product::testing
