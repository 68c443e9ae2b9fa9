/*
 * Walks the login form through a fixed script, one step per call, and reports the first
 * expectation that fails as text. login_ui_step enters the window, run_step changes the
 * ProductRoot and checks it, and a frame is drawn after the step. State carries over between
 * calls: the address typed in step 2 is needed in steps 3 to 5, and step 9 undoes the lock set in
 * step 8, so the steps must run in ascending order on the same root. A step number outside the
 * script aborts the process.
 */
#include "desktop/product/check/login_ui_step.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace product::check {

namespace {

using Cx = ProductRoot::Cx;

const char* field_name(const std::optional<LoginField>& field) {
  if (!field) return "none";
  switch (*field) {
    case LoginField::Email:
      return "Email";
    case LoginField::Code:
      return "Code";
    case LoginField::Password:
      return "Password";
  }
  return "none";
}

struct Failed {
  std::string text;
};

void expect(bool condition, const char* what) {
  if (!condition) throw Failed{std::string("assertion failed: ") + what};
}

// An empty status_field fails too and prints as none: in step 1 that reads "assertion failed:
// status_field == Email (found none, expected Email)".
void expect_field(const ProductRoot& root, LoginField wanted) {
  if (root.status_field == wanted) return;
  throw Failed{std::string("assertion failed: status_field == ") + field_name(wanted) + " (found " +
               field_name(root.status_field) + ", expected " + field_name(wanted) + ")"};
}

void set_text(const gui::Entity<TextInput>& input, std::string_view text, Cx& cx) {
  cx.update(input, [&](TextInput& t, TextInput::Cx& c) { t.set_text(text, c); });
}

void set_inputs_enabled(ProductRoot& root, bool enabled, Cx& cx) {
  for (auto* input : {&root.email, &root.code_input, &root.password, &root.service_address_input})
    cx.update(*input, [&](TextInput& t, TextInput::Cx& c) { t.set_enabled(enabled, c); });
}

void run_step(ProductRoot& root, int step, gui::Window& window, Cx& cx) {
  switch (step) {
    case 0:
      expect(!root.data, "data is absent");
      expect(!root.client, "client is absent");
      return;
    case 1:
      root.submit_code_sign_in(cx);
      expect_field(root, LoginField::Email);
      expect(!root.busy, "busy is false");
      return;
    case 2:
      set_text(root.email, kTestAddressA, cx);
      root.submit_code_sign_in(cx);
      expect_field(root, LoginField::Code);
      return;
    case 3:
      root.select_login_method(true, cx);
      root.submit_code_sign_in(cx);
      expect_field(root, LoginField::Password);
      return;
    case 4: {
      set_text(root.password, kTestPassword, cx);
      root.toggle_password_reveal(cx);
      expect(cx.read(root.password).password_visible(), "the password input shows its text");
      const auto answer = cx.update(root.password, [&](TextInput& t, TextInput::Cx& c) {
        // Revealing the text on screen must not open it to the input method: the query for
        // characters 0 to 3 has to return nothing even now.
        return t.text_for_range({0, 3}, nullptr, window, c);
      });
      expect(!answer,
             "the input method's query for the first three characters of the password input "
             "returns nothing");
      expect(root.validate_login(cx), "validate_login accepts the form");
      return;
    }
    case 5:
      root.select_login_method(false, cx);
      expect(cx.read(root.password).value().view().empty(), "the password input is empty");
      expect(!cx.read(root.password).password_visible(), "the password input hides its text");
      // A challenge counts only for the address it was issued to: the form holds address A, so a
      // challenge for B is refused and one for A accepted, with the same code typed.
      root.email_challenge = EmailChallenge{kTestAddressB, kTestChallenge};
      set_text(root.code_input, kTestCode, cx);
      expect(!root.validate_login(cx), "validate_login refuses the form");
      root.email_challenge = EmailChallenge{kTestAddressA, kTestChallenge};
      expect(root.validate_login(cx), "validate_login accepts the form");
      root.status_is_error = false;
      root.status.clear();
      return;
    case 6:
      // Steps 6 and 7 expect nothing themselves; they switch the panel so that the frame drawn
      // afterwards shows it.
      root.auth_panel = 1;
      return;
    case 7:
      root.auth_panel = 2;
      return;
    case 8:
      root.auth_panel = 0;
      root.code_resend_at = cx.foreground().now() + std::chrono::seconds(30);
      root.busy = true;
      set_inputs_enabled(root, false, cx);
      // While busy, switching to the password method must have no effect: password_login keeps the
      // false that step 5 left.
      root.select_login_method(true, cx);
      expect(!cx.read(root.email).is_enabled(), "the email input does not accept editing");
      expect(!root.password_login, "password_login is false");
      return;
    case 9:
      root.busy = false;
      set_inputs_enabled(root, true, cx);
      expect(cx.read(root.email).is_enabled(), "the email input accepts editing");
      return;
    default:
      std::fprintf(stderr, "login check: step %d does not exist\n", step);
      std::abort();
  }
}

}  // namespace

std::expected<void, std::string> login_ui_step(gui::App& app, gui::AnyWindowHandle window,
                                               const gui::Entity<ProductRoot>& root, int step) {
  if (step < 0 || step >= kLoginUiSteps) {
    std::fprintf(stderr, "login check: step %d does not exist\n", step);
    std::abort();
  }
  std::optional<std::string> failure;
  auto done = app.update_window(window, [&](gui::Window& w, gui::App& a) {
    a.update(root, [&](ProductRoot& r, Cx& cx) {
      try {
        // Failed is caught inside the update so that it does not unwind through the gui calls;
        // notify and the frame still follow, and the text is returned after update_window is done.
        run_step(r, step, w, cx);
      } catch (const Failed& f) {
        failure = f.text;
      }
      cx.notify();
    });
    w.draw(a);
  });
  if (!done) return std::unexpected(std::string("window not found"));
  if (failure) return std::unexpected(*failure);
  return {};
}

}  // namespace product::check
