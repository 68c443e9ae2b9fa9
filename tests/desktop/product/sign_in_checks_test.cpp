// The sign-in card's input checks as tables: the address rule, and the whole form in either
// mode with the field a refusal marks and the message it shows.
#include <string>

#include "desktop/product/login/checks.hpp"
#include "product_fixture.hpp"

namespace product::testing {
namespace {

using Cx = ProductRoot::Cx;

// Calls the address functions directly, with no window. Outer blanks are forgiven, the ideographic
// space U+3000 included, while a blank inside the address, plain or no-break, refuses it.
TEST(SignInChecks, AddressRule) {
  // 242 bytes plus the 12 of "@example.com" make 254, the longest address accepted here; the last
  // row adds one more "a", and 255 is refused.
  const std::string local(242, 'a');  // with "@example.com", 254 bytes
  struct Case {
    std::string address;
    bool valid;
  };
  const Case cases[] = {
      {"kid@example.com", true},
      {"  kid@example.com \t", true},
      {"\u3000kid@example.com\u3000", true},  // ideographic spaces around
      {"@example.com", false},
      {"kid@.example.com", false},
      {"kid@example", false},
      {"kid@example.com.", false},
      {"kid@example.com@two.com", false},
      {"k id@example.com", false},
      {"kid@exa\u00A0mple.com", false},  // no-break space inside
      {"kid@", false},
      {"kid", false},
      {"", false},
      {"a@b", false},
      {local + "@example.com", true},
      {local + "a@example.com", false},
  };
  for (const Case& c : cases) {
    // The two long rows are labelled by their size, so a failure reads "254 bytes" or "255 bytes"
    // instead of a screenful of a's.
    SCOPED_TRACE(c.address.size() > 40 ? std::to_string(c.address.size()) + " bytes" : c.address);
    EXPECT_EQ(login::email_valid(c.address), c.valid);
  }
  // The normalised form is trimmed and lower-cased, and the next line shows that accented letters
  // are lowered too, not just ASCII ones.
  EXPECT_EQ(login::sign_in_email("  Kid@Example.COM "), "kid@example.com");
  EXPECT_EQ(login::sign_in_email(" ÉLÈVE@Example.com"), "élève@example.com");
}

TEST(SignInChecks, CodeRule) {
  struct Case {
    const char* code;
    bool valid;
  };
  // Outer spaces are dropped before counting, so " 123456 " passes. The full-width row has six
  // digits to the eye but they are not ASCII, so it fails.
  const Case cases[] = {{"123456", true},   {" 123456 ", true},      {"12345", false},
                        {"1234567", false}, {"１２３４５６", false}, {"12 456", false},
                        {"", false},        {"abcdef", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(login::code_well_formed(c.code), c.valid);
  }
}

class SignInFormTest : public ProductFixture {};

TEST_F(SignInFormTest, TheFormMarksTheFaultyFieldWithItsMessageAndKeepsTheTypedText) {
  open();
  struct Case {
    const char* name;
    bool password_mode;
    std::string email, code, password;
    // Empty means no code was requested. The password rows leave it so, and the one with spaces is
    // still accepted: that mode needs no challenge.
    std::optional<std::string> challenge_for;  // the address the last code went to
    // Empty means the form is accepted; the expected return value and error flag are both derived
    // from this.
    std::optional<LoginField> marked;
    std::string message;
  };
  const std::string bad_email = "请输入有效的邮箱地址，例如 name@example.com";
  const Case cases[] = {
      {"all empty", false, "", "", "", std::nullopt, LoginField::Email, bad_email},
      {"no dot after @", false, "a@b", "123456", "", "a@b", LoginField::Email, bad_email},
      {"no code asked", false, "kid@example.com", "123456", "", std::nullopt, LoginField::Code,
       "请先为当前邮箱获取验证码"},
      {"code for another address", false, "kid@example.com", "123456", "", "mum@example.com",
       LoginField::Code, "请先为当前邮箱获取验证码"},
      {"same address other case", false, " Kid@Example.com ", " 123456 ", "", "kid@example.com",
       std::nullopt, ""},
      {"five digits", false, "kid@example.com", "12345", "", "kid@example.com", LoginField::Code,
       "请输入邮件中的 6 位数字验证码"},
      {"seven digits", false, "kid@example.com", "1234567", "", "kid@example.com", LoginField::Code,
       "请输入邮件中的 6 位数字验证码"},
      {"full-width digits", false, "kid@example.com", "１２３４５６", "", "kid@example.com",
       LoginField::Code, "请输入邮件中的 6 位数字验证码"},
      {"empty password", true, "kid@example.com", "", "", std::nullopt, LoginField::Password,
       "请输入密码"},
      {"password of spaces", true, "kid@example.com", "", "   ", std::nullopt, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool accepted = with_root([&](ProductRoot& r, Cx& cx) {
      // All rows share one root, so the last row's message must go first, or an accepted row would
      // not end with an empty status.
      r.status.clear();
      r.status_is_error = false;
      r.password_login = c.password_mode;
      cx.update(r.email, [&](TextInput& t, TextInput::Cx& tc) { t.set_text(c.email, tc); });
      cx.update(r.code_input, [&](TextInput& t, TextInput::Cx& tc) { t.set_text(c.code, tc); });
      cx.update(r.password, [&](TextInput& t, TextInput::Cx& tc) { t.set_text(c.password, tc); });
      r.email_challenge.reset();
      if (c.challenge_for) r.email_challenge = EmailChallenge{*c.challenge_for, "challenge"};
      return r.validate_code_form(cx);
    });
    EXPECT_EQ(accepted, !c.marked.has_value());
    EXPECT_EQ(state().status_field, c.marked);
    EXPECT_EQ(state().status, c.message);
    EXPECT_EQ(state().status_is_error, c.marked.has_value());
    // Compared with the raw text, outer spaces and capitals included: checking must not write the
    // normalised address back into the box.
    EXPECT_EQ(app.read(state().email).text(), c.email);
    EXPECT_EQ(app.read(state().code_input).text(), c.code);
    // Accepted rows have an empty message, which a search would find in any dump.
    if (!c.marked) continue;
    // The message stands under the faulty box, with its red border, and not in the status line.
    driver->draw();
    const std::string dump = driver->dump();
    EXPECT_EQ(dump.find("#auth-status"), std::string::npos);
    EXPECT_NE(dump.find(c.message), std::string::npos);
  }
}

}  // namespace
}  // namespace product::testing
