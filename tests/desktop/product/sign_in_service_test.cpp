// Signing in through the sign-in page against the local service in each sign-in mode: the
// development identities, the e-mail code, the password, the browser with its cancel.
#include <atomic>
#include <future>
#include <thread>

#include "core/control/anonymous.hpp"
#include "product_fixture.hpp"
#include "test_browser.hpp"

namespace product::testing {
namespace {

using Cx = ProductRoot::Cx;
constexpr const char* kLearner = "learner@peluclass.test";

bool has(const std::string& dump, const std::string& text) {
  return dump.find(text) != std::string::npos;
}

class SignInServiceTest : public ProductFixture {
 protected:
  void connect() {
    with_root([](ProductRoot& r, Cx& cx) { r.connect(cx); });
    settle();
    ASSERT_TRUE(state().client) << state().status;
  }
  // Clicks into the box and types, as a user would.
  void type_into(const char* box, const std::string& text) {
    auto b = driver->bounds(box);
    ASSERT_TRUE(b) << box;
    driver->click({b->origin.x + 20, b->origin.y + b->size.height / 2});
    driver->draw();
    driver->type_text(text);
    driver->draw();
  }
  std::string code_from_service() {
    auto code = control::public_get<Json>(*state().client, "_test/email-code");
    EXPECT_TRUE(code);
    return code ? (*code)["code"].get<std::string>() : std::string();
  }
  bool login_saved() {
    const auto& client = *state().client;
    auto loaded = client.login_store().load(client.address_text());
    return loaded && *loaded;
  }
};

TEST_F(SignInServiceTest, TheDevelopmentTeacherLeavesThePage) {
  open();
  connect();
  ASSERT_TRUE(driver->click("auth-dev-teacher"));
  settle();
  ASSERT_TRUE(state().signed_in()) << state().status;
  const std::string dump = driver->dump();
  EXPECT_FALSE(has(dump, "#login-page"));
  EXPECT_TRUE(has(dump, "#product-view"));
  EXPECT_TRUE(has(dump, state().user()->display_name));
}

TEST_F(SignInServiceTest, EmailCodeTypedThroughWithItsWaitThenPasswordSetAndUsed) {
  service.set_sign_in({{"mode", "email"}});
  open();
  connect();
  type_into("auth-email", std::string("  ") + "Learner@PeluClass.test ");
  ASSERT_EQ(app.read(state().email).text(), "  Learner@PeluClass.test ");
  ASSERT_TRUE(driver->click("auth-send"));
  settle();
  ASSERT_TRUE(state().email_challenge) << state().status;
  EXPECT_EQ(state().email_challenge->email, kLearner);
  EXPECT_EQ(service.requests_to("/v1/auth/email/code").size(), 1u);
  // A second code inside the wait is refused before any request.
  driver->draw();
  EXPECT_TRUE(has(driver->dump(), "60 秒后重发"));
  with_root([](ProductRoot& r, Cx& cx) { r.send_email_code(cx); });
  EXPECT_EQ(state().status, "请等待 60 秒再发送验证码");
  EXPECT_TRUE(state().status_is_error);
  EXPECT_EQ(service.requests_to("/v1/auth/email/code").size(), 1u);

  // Pasted with spaces around it, the code is sent as the check read it; Enter submits.
  type_into("auth-code", " " + code_from_service() + " ");
  driver->press("enter");
  settle();
  ASSERT_TRUE(state().signed_in()) << state().status;
  EXPECT_FALSE(state().email_challenge);

  // The account's password: two entries that differ are refused before any call.
  with_root([](ProductRoot& r, Cx& cx) {
    cx.update(r.password, [](TextInput& t, TextInput::Cx& c) { t.set_text("plum-sample-one", c); });
    cx.update(r.password_confirm,
              [](TextInput& t, TextInput::Cx& c) { t.set_text("plum-sample-two", c); });
    r.submit_new_password(cx);
  });
  EXPECT_EQ(state().status, "两次输入的密码不一致");
  EXPECT_FALSE(state().busy);
  with_root([](ProductRoot& r, Cx& cx) {
    cx.update(r.password_confirm,
              [](TextInput& t, TextInput::Cx& c) { t.set_text("plum-sample-one", c); });
    r.submit_new_password(cx);
  });
  settle();
  EXPECT_EQ(state().status, "密码已设置，其他设备的登录已失效。");
  EXPECT_EQ(service.requests_to("/v1/auth/email/password/set").size(), 1u);

  // Signed out, the password tab signs in again; the password box is empty afterwards.
  with_root([](ProductRoot& r, Cx& cx) { r.sign_out(cx); });
  EXPECT_FALSE(state().signed_in());
  settle();
  ASSERT_TRUE(driver->click("auth-tab-password"));
  driver->draw();
  ASSERT_TRUE(has(driver->dump(), "#auth-password"));
  type_into("auth-password", "plum-sample-one");
  ASSERT_TRUE(driver->click("auth-submit"));
  EXPECT_TRUE(app.read(state().password).text().empty());
  settle();
  ASSERT_TRUE(state().signed_in()) << state().status;
  EXPECT_EQ(service.requests_to("/v1/auth/email/password").size(), 1u);
}

TEST_F(SignInServiceTest, ABrowserSignInCancelledMidwaySavesNothingAndDropsItsLateResult) {
  service.set_sign_in({{"mode", "oidc"}});
  open();
  connect();
  driver->draw();
  ASSERT_TRUE(has(driver->dump(), "#auth-browser"));
  // The stand-in browser answers only once the user has given up waiting.
  testing_support::TestBrowser browser;
  auto follow = browser.step();
  std::promise<void> given_up;
  std::shared_future<void> after_cancel = given_up.get_future().share();
  auto shown = std::make_shared<std::atomic<bool>>(false);
  auto followed = std::make_shared<std::atomic<bool>>(false);
  with_root([&](ProductRoot& r, Cx&) {
    r.browser_step = [follow, after_cancel, shown, followed](const std::string& address) {
      shown->store(true);
      after_cancel.wait();
      auto started = follow(address);
      followed->store(true);
      return started;
    };
  });
  ASSERT_TRUE(driver->click("auth-browser"));
  while (!shown->load()) std::this_thread::yield();
  const std::uint64_t generation = state().task_generation;
  driver->draw();
  ASSERT_TRUE(driver->click("auth-cancel"));
  EXPECT_FALSE(state().busy);
  EXPECT_EQ(state().status, "");
  EXPECT_EQ(state().task_generation, generation + 1);
  for (auto* input :
       {&state().email, &state().code_input, &state().password, &state().service_address_input})
    EXPECT_TRUE(editable(*input));
  given_up.set_value();
  while (!followed->load()) std::this_thread::yield();
  // The provider's redirect reached the listener, or found it closed: either way too late.
  (void)browser.result();
  settle();
  EXPECT_FALSE(state().signed_in());
  EXPECT_FALSE(state().busy);
  EXPECT_EQ(state().status, "");
  EXPECT_FALSE(login_saved());
}

}  // namespace
}  // namespace product::testing
