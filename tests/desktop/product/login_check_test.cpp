// The sign-in screen's self-check: the ten steps in order on a fresh root that has not
// connected, each state drawn and captured, no socket opened.
#include <filesystem>

#include "desktop/app/assets.hpp"
#include "desktop/product/check/login_ui_step.hpp"
#include "product_fixture.hpp"

namespace product::testing {
namespace {

int open_sockets() {
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ignored;
    const auto target = std::filesystem::read_symlink(entry.path(), ignored);
    n += target.string().starts_with("socket:");
  }
  return n;
}

class LoginCheckTest : public ProductFixture {};

TEST_F(LoginCheckTest, TenStepsInOrderWithoutTheNetwork) {
  app.set_assets(::app::assets());
  const int sockets = open_sockets();
  const std::size_t requests = service.requests().size();
  open({"peluclass", "--login-ui-smoke"});
  const std::string folder = ::testing::TempDir();
  const char* shown[check::kLoginUiSteps] = {"#auth-tab-code",
                                             "请输入有效的邮箱地址",
                                             "请先为当前邮箱获取验证码",
                                             "请输入密码",
                                             "隐藏",
                                             "获取验证码",
                                             "课堂服务地址",
                                             "没有收到验证码？",
                                             "30 秒后重发",
                                             "#auth-submit"};
  for (int step = 0; step < check::kLoginUiSteps; ++step) {
    SCOPED_TRACE(step);
    auto done = check::login_ui_step(app, window, root, step);
    ASSERT_TRUE(done) << done.error();
    EXPECT_TRUE(driver->save_png(folder + "/login-check-" + std::to_string(step) + ".png"));
    const std::string dump = driver->dump();
    // The states as drawn.
    EXPECT_NE(dump.find(shown[step]), std::string::npos);
    // The password shows only while revealed.
    EXPECT_EQ(dump.find(check::kTestPassword) != std::string::npos, step == 4);
  }
  EXPECT_FALSE(state().client);
  EXPECT_EQ(open_sockets(), sockets);
  EXPECT_EQ(service.requests().size(), requests);
}

TEST_F(LoginCheckTest, AFailedCheckNamesItAndAClosedWindowIsNotFound) {
  open({"peluclass", "--login-ui-smoke"});
  // Out of order: step 2 on a form without an address marks the e-mail field, not the code.
  auto wrong = check::login_ui_step(app, window, root, 2);
  ASSERT_TRUE(wrong);  // step 2 types the address itself
  auto again = check::login_ui_step(app, window, root, 1);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "assertion failed: status_field == Email (found Code, expected Email)");
  EXPECT_DEATH((void)check::login_ui_step(app, window, root, 10), "step 10 does not exist");
  app.close_window(window);
  ASSERT_TRUE(app.run_until_idle());
  auto closed = check::login_ui_step(app, window, root, 0);
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error(), "window not found");
}

}  // namespace
}  // namespace product::testing
