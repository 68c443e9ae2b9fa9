// The sign-in page and its card drawn offscreen: the page's measures on laid-out bounds at the
// sizes that switch them, the card's states, and pictures checked at chosen pixels.
#include <string>

#include "desktop/app/assets.hpp"
#include "desktop/product/login/page_measures.hpp"
#include "product_fixture.hpp"

namespace product::testing {
namespace {

using Cx = ProductRoot::Cx;

bool has(const std::string& dump, const std::string& text) {
  return dump.find(text) != std::string::npos;
}

class SignInPageTest : public ProductFixture {
 protected:
  void SetUp() override {
    ProductFixture::SetUp();
    app.set_assets(::app::assets());
  }
  gui::Bounds bounds(const char* id) {
    auto b = driver->bounds(id);
    EXPECT_TRUE(b) << id;
    return b.value_or(gui::Bounds{});
  }
  void connect() {
    with_root([](ProductRoot& r, Cx& cx) { r.connect(cx); });
    settle();
    ASSERT_TRUE(state().client) << state().status;
  }
};

TEST_F(SignInPageTest, MeasuresFollowTheWindowSize) {
  struct Case {
    float w, h;
    bool wide;
    float brand, picture_w, picture_h, lesson_page;
    int lines;
    float headline, story_title;
  };
  const Case cases[] = {
      {820, 700, false, 0, 0, 0, 0, 0, 30, 0},
      {821, 700, true, 401, 329, 230.07f, 107.07f, 2, 30, 19},
      {1000, 700, true, 558, 486, 255, 132, 2, 30, 24},
      {1400, 900, true, 781.2f, 610.4f, 390, 267, 4, 36, 24},
      {1300, 759, true, 725.4f, 566.8f, 314, 191, 3, 30, 24},
      {1300, 760, true, 725.4f, 566.8f, 315, 192, 3, 36, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.w)) + " x " + std::to_string(int(c.h)));
    window_size = {c.w, c.h};
    open();
    const login::PageMeasures m = login::measure_page(c.w, c.h);
    EXPECT_EQ(m.wide, c.wide);
    EXPECT_FLOAT_EQ(m.headline_size, c.headline);
    const std::string dump = driver->dump();
    EXPECT_EQ(has(dump, "#brand-column"), c.wide);
    // Narrow: the logo above the card and the settings link in the footer.
    EXPECT_EQ(has(dump, "#auth-settings-mobile"), !c.wide);
    EXPECT_TRUE(has(dump, "#brand-logo"));
    if (c.wide) {
      EXPECT_NEAR(m.brand_width, c.brand, 0.01);
      EXPECT_NEAR(m.picture_width, c.picture_w, 0.01);
      EXPECT_NEAR(m.picture_height, c.picture_h, 0.01);
      EXPECT_NEAR(m.lesson_page_height, c.lesson_page, 0.01);
      // Laid out on whole pixels.
      EXPECT_NEAR(bounds("brand-column").size.width, c.brand, 0.51);
      EXPECT_NEAR(bounds("sample-lesson").size.width, c.picture_w, 0.61);
      EXPECT_NEAR(bounds("sample-lesson").size.height, c.picture_h, 0.51);
      EXPECT_NEAR(bounds("sample-lesson-page").size.height, c.lesson_page, 0.51);
      EXPECT_EQ(m.reading_lines, c.lines);
      EXPECT_EQ(has(dump, "它越过小溪，飞过田野，"), c.lines >= 3);
      EXPECT_EQ(has(dump, "想去看看远方的世界。"), c.lines >= 4);
      EXPECT_FLOAT_EQ(m.story_title_size, c.story_title);
      char headline[32];
      std::snprintf(headline, sizeof headline, "size=%g", c.headline);
      const auto at = dump.find("把好奇心，");
      ASSERT_NE(at, std::string::npos);
      EXPECT_NE(dump.rfind(headline, at), std::string::npos);
    }
    TearDown();
  }
}

TEST_F(SignInPageTest, CardStatesFollowTheRoot) {
  open();
  // Unreachable: the e-mail form, send and submit off, "重新连接" shown unless busy.
  std::string dump = driver->dump();
  EXPECT_TRUE(has(dump, "#auth-tab-code"));
  EXPECT_TRUE(has(dump, "重新连接"));
  const gui::Bounds submit = bounds("auth-submit");
  EXPECT_FALSE(driver->click("auth-submit") && state().status_field.has_value());
  EXPECT_FALSE(state().status_field);  // the disabled submit ran no check
  with_root([](ProductRoot& r, Cx&) { r.busy = true; });
  driver->draw();
  dump = driver->dump();
  EXPECT_FALSE(has(dump, "重新连接"));
  EXPECT_TRUE(has(dump, "请稍候…"));
  with_root([](ProductRoot& r, Cx&) { r.busy = false; });
  (void)submit;

  // The development form: the two identities only, whatever the method says.
  connect();
  dump = driver->dump();
  EXPECT_TRUE(has(dump, "#auth-dev-teacher"));
  EXPECT_TRUE(has(dump, "#auth-dev-student"));
  EXPECT_FALSE(has(dump, "#auth-tab-code"));

  // The browser form: "取消等待" only while busy.
  with_root([](ProductRoot& r, Cx&) {
    r.config->development_only = false;
    r.config->method = "oidc";
  });
  driver->draw();
  EXPECT_TRUE(has(driver->dump(), "#auth-browser"));
  EXPECT_FALSE(has(driver->dump(), "#auth-cancel"));
  with_root([](ProductRoot& r, Cx&) { r.busy = true; });
  driver->draw();
  EXPECT_TRUE(has(driver->dump(), "#auth-cancel"));
  with_root([](ProductRoot& r, Cx&) { r.busy = false; });

  // The send button counts the wait down, rounding up, and is back at the instant.
  with_root([&](ProductRoot& r, Cx& cx) {
    r.config->method = "email";
    r.code_resend_at = cx.foreground().now() + std::chrono::milliseconds(200);
  });
  driver->draw();
  EXPECT_TRUE(has(driver->dump(), "1 秒后重发"));
  with_root([&](ProductRoot& r, Cx& cx) { r.code_resend_at = cx.foreground().now(); });
  driver->draw();
  EXPECT_TRUE(has(driver->dump(), "获取验证码"));
  EXPECT_FALSE(has(driver->dump(), "秒后重发"));

  // A field error under its box, red border, status line hidden.
  with_root([&](ProductRoot& r, Cx& cx) {
    cx.update(r.email, [](TextInput& t, TextInput::Cx& c) { t.set_text("a@b", c); });
    EXPECT_FALSE(r.validate_email(cx));
  });
  driver->draw();
  dump = driver->dump();
  EXPECT_TRUE(has(dump, "请输入有效的邮箱地址，例如 name@example.com"));
  EXPECT_FALSE(has(dump, "#auth-status"));
  const gui::Bounds box = bounds("auth-email");
  EXPECT_EQ(driver->pixel({box.origin.x + box.size.width / 2, box.origin.y}), gui::rgb(0xB24343));
  EXPECT_TRUE(driver->save_png(std::string(::testing::TempDir()) + "/sign-in-field-error.png"));
  // The brand column's background beside it.
  EXPECT_EQ(driver->pixel({8, 200}), gui::rgb(0xF0F5FA));
}

TEST_F(SignInPageTest, EnterSubmitsOnlyTheEmailFormWithNothingOverIt) {
  open();
  connect();
  struct Case {
    const char* name;
    std::string method;
    bool development, busy, join_form;
    std::uint8_t panel;
    bool submits;
  };
  const Case cases[] = {
      {"e-mail form", "email", false, false, false, 0, true},
      {"development service whose method is email", "email", true, false, false, 0, true},
      {"settings open", "email", false, false, false, 1, false},
      {"help open", "email", false, false, false, 2, false},
      {"join form open", "email", false, false, true, 0, false},
      {"busy", "email", false, true, false, 0, false},
      {"browser form", "oidc", false, false, false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    with_root([&](ProductRoot& r, Cx&) {
      r.config->method = c.method;
      r.config->development_only = c.development;
      r.busy = c.busy;
      r.auth_panel = c.panel;
      r.join_form.reset();
      if (c.join_form) r.join_form = JoinForm{};
      r.status_field.reset();
      r.status.clear();
    });
    driver->draw();
    ASSERT_TRUE(driver->focus("login-page-focus"));
    driver->press("enter");
    // A submit with an empty form is refused by the check, which marks the e-mail field.
    EXPECT_EQ(state().status_field == LoginField::Email, c.submits);
    with_root([](ProductRoot& r, Cx&) { r.busy = false; });
  }
  // Without a configuration Enter does nothing.
  with_root([](ProductRoot& r, Cx&) {
    r.config.reset();
    r.join_form.reset();
    r.auth_panel = 0;
  });
  driver->draw();
  ASSERT_TRUE(driver->focus("login-page-focus"));
  driver->press("enter");
  EXPECT_FALSE(state().status_field);
}

TEST_F(SignInPageTest, PanelsAndTheirLinks) {
  open();
  ASSERT_TRUE(driver->click("auth-help"));
  driver->draw();
  EXPECT_TRUE(has(driver->dump(), "没有收到验证码？"));
  // With a task running "返回登录" does nothing.
  with_root([](ProductRoot& r, Cx&) { r.busy = true; });
  driver->draw();
  ASSERT_TRUE(driver->click("auth-back"));
  EXPECT_EQ(state().auth_panel, 2);
  with_root([](ProductRoot& r, Cx&) { r.busy = false; });
  driver->draw();
  ASSERT_TRUE(driver->click("auth-back"));
  EXPECT_EQ(state().auth_panel, 0);
  driver->draw();
  ASSERT_TRUE(driver->click("auth-settings"));
  driver->draw();
  EXPECT_TRUE(has(driver->dump(), "课堂服务地址"));
  // A refused address shows the address check's text in the panel's status line.
  with_root([](ProductRoot& r, Cx& cx) {
    cx.update(r.service_address_input,
              [](TextInput& t, TextInput::Cx& c) { t.set_text("http://example.com/", c); });
  });
  ASSERT_TRUE(driver->click("auth-save-settings"));
  settle();
  EXPECT_EQ(state().status, "远程服务必须使用 HTTPS");
  EXPECT_TRUE(has(driver->dump(), "#auth-status"));
  EXPECT_EQ(app.read(state().service_address_input).text(), "http://example.com/");
}

}  // namespace
}  // namespace product::testing
