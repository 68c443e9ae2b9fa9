// What the sign-in card's buttons start: each checks its inputs on the UI thread, then hands a
// progress text and a work to the task gate.
#include "core/control/auth/browser_login.hpp"
#include "desktop/product/login/checks.hpp"
#include "desktop/product/product_root.hpp"
#include "desktop/product/sign_in_elements.hpp"
#include "desktop/product/works.hpp"

namespace product {

namespace {

using Cx = ProductRoot::Cx;

void clear(const gui::Entity<TextInput>& field, Cx& cx) {
  cx.update(field, [](TextInput& t, TextInput::Cx& c) { t.clear(c); });
}

void focus(gui::Window& window, const gui::Entity<TextInput>& field, Cx& cx) {
  window.focus(cx.read(field).focus_handle);
}

const gui::Entity<TextInput>& input_of(const ProductRoot& root, LoginField field) {
  switch (field) {
    case LoginField::Email:
      return root.email;
    case LoginField::Code:
      return root.code_input;
    case LoginField::Password:
      return root.password;
  }
  return root.email;
}

}  // namespace

gui::Div ProductRoot::render_login_page(gui::Window& window, Cx& cx) {
  return login::login_page(*this, window, cx);
}

gui::Div ProductRoot::render_auth_card(Cx& cx) {
  return login::auth_card(*this, cx);
}

bool ProductRoot::validate_email(Cx& cx) {
  status_field.reset();
  if (login::email_valid(cx.read(email).text())) return true;
  status_field = LoginField::Email;
  status = login::kEmailFaultText;
  status_is_error = true;
  cx.notify();
  return false;
}

bool ProductRoot::validate_code_form(Cx& cx) {
  if (!validate_email(cx)) return false;
  auto refuse = [&](LoginField field, const char* text) {
    status_field = field;
    status = text;
    status_is_error = true;
    cx.notify();
    return false;
  };
  if (password_login) {
    if (cx.read(password).text().empty())
      return refuse(LoginField::Password, login::kPasswordMissingText);
    return true;
  }
  if (!email_challenge || email_challenge->email != login::sign_in_email(cx.read(email).text()))
    return refuse(LoginField::Code, login::kNoChallengeText);
  if (!login::code_well_formed(cx.read(code_input).text()))
    return refuse(LoginField::Code, login::kCodeFaultText);
  return true;
}

void ProductRoot::start_browser_sign_in(std::optional<std::string> identity, Cx& cx) {
  if (busy || !client) return;
  status_field.reset();
  // A fresh flag per attempt: cancelling one never touches the next.
  browser_sign_in_cancel = control::auth::new_cancel_flag();
  run_task(
      "正在登录，请在浏览器完成验证…",
      [client = *client, identity = std::move(identity), cancel = browser_sign_in_cancel,
       browser = browser_step] { return browser_sign_in_work(client, identity, cancel, browser); },
      cx);
}

void ProductRoot::send_email_code(Cx& cx) {
  if (busy) return;
  if (!validate_email(cx)) return;
  const gui::TimePoint now = cx.foreground().now();
  if (code_resend_at && now < *code_resend_at) {
    status_is_error = true;
    status = "请等待 60 秒再发送验证码";
    cx.notify();
    return;
  }
  if (!client) return;
  run_task(
      "正在发送验证码…",
      [client = *client, address = login::sign_in_email(cx.read(email).text()), now] {
        return email_code_work(client, address, now);
      },
      cx);
}

void ProductRoot::submit_code_sign_in(Cx& cx) {
  if (busy || !validate_login(cx) || !client) return;
  std::string address = login::sign_in_email(cx.read(email).text());
  std::string challenge =
      email_challenge && email_challenge->email == address ? email_challenge->challenge : "";
  // Sent as the check read it: a pasted code with spaces around it is still the code.
  std::string code(login::trim_white_space(cx.read(code_input).text()));
  std::optional<std::string> secret;
  if (password_login) secret = cx.read(password).text();
  clear(password, cx);
  run_task(
      "正在登录…",
      [client = *client, address = std::move(address), challenge = std::move(challenge),
       code = std::move(code), secret = std::move(secret)] {
        return email_sign_in_work(client, address, challenge, code, secret);
      },
      cx);
}

void ProductRoot::submit_new_password(Cx& cx) {
  if (busy) return;
  std::string first = cx.read(password).text();
  if (first != cx.read(password_confirm).text()) {
    status_field.reset();
    status_is_error = true;
    status = "两次输入的密码不一致";
    cx.notify();
    return;
  }
  if (!client) return;
  status_field.reset();
  run_task(
      "正在设置密码…",
      [client = *client, first = std::move(first)] { return set_password_work(client, first); },
      cx);
}

void ProductRoot::on_auth_submit(gui::Window& window, Cx& cx) {
  submit_code_sign_in(cx);
  if (status_field) focus(window, input_of(*this, *status_field), cx);
}

void ProductRoot::press_send_code(gui::Window& window, Cx& cx) {
  send_email_code(cx);
  focus(window, status_field == LoginField::Email ? email : code_input, cx);
}

void ProductRoot::forgot_password(gui::Window& window, Cx& cx) {
  if (busy) return;
  password_login = false;
  clear(password, cx);
  status_field.reset();
  status = "使用验证码登录后，可在账号设置中重设密码。";
  status_is_error = false;
  focus(window, email, cx);
  cx.notify();
}

void ProductRoot::toggle_password_reveal(Cx& cx) {
  cx.update(password, [](TextInput& t, TextInput::Cx& c) { t.toggle_revealed(c); });
  cx.notify();
}

void ProductRoot::select_login_method(bool use_password, Cx& cx) {
  if (busy) return;
  password_login = use_password;
  clear(password, cx);
  status_field.reset();
  status.clear();
  status_is_error = false;
  cx.notify();
}

void ProductRoot::cancel_browser_sign_in(Cx& cx) {
  browser_sign_in_cancel->store(true);
  // A sign-out's wait ends at once and its result still comes.
  if (signing_out) return;
  ++task_generation;
  busy = false;
  set_sign_in_inputs_editable(true, cx);
  status.clear();
  cx.notify();
}

void ProductRoot::send_studio_invitation(std::optional<std::string> course_id, Cx& cx) {
  if (busy) return;
  std::string address = login::sign_in_email(cx.read(invitee_email_input).text());
  if (address.empty()) {
    status_field.reset();
    status_is_error = true;
    status = "请先填写对方邮箱";
    cx.notify();
    return;
  }
  auto path = tenant_endpoint("invitations");
  if (!path || !client) return;
  invitation_notice.reset();
  invitation_watch.reset();
  run_task(
      "正在发送邀请…",
      [client = *client, studio = tenant_id(), path = std::move(*path),
       address = std::move(address), course_id = std::move(course_id)] {
        return studio_invitation_work(client, studio, path, address, course_id);
      },
      cx);
}

void ProductRoot::respond_to_invitation(model::service::PendingInvitation invitation, bool accept,
                                        Cx& cx) {
  if (!client) return;
  std::optional<std::string> load = accept ? std::optional(invitation.tenant_id) : tenant_id();
  run_task(
      accept ? "正在加入课程…" : "正在拒绝邀请…",
      [client = *client, invitation = std::move(invitation), accept, load = std::move(load)] {
        return invitation_answer_work(client, invitation.tenant_id, invitation.id, accept, load);
      },
      cx);
  if (accept) route = ProductRoute{};
}

void ProductRoot::on_login_page_enter(gui::Window& window, Cx& cx) {
  if (busy || join_form || auth_panel != 0 || !config || config->method != "email") return;
  on_auth_submit(window, cx);
}

}  // namespace product
