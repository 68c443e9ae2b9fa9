// The sign-in card: the development identities, the e-mail form with its code and password
// tabs, or the browser sign-in, chosen by the service's sign-in configuration.
#include <chrono>
#include <string>

#include "desktop/product/sign_in_elements.hpp"

namespace product::login {

namespace ui = workspace::ui;
using gui::px;
using gui::rems;

bool field_faulty(const ProductRoot& root, LoginField field) {
  return root.status_is_error && root.status_field == field;
}

gui::Div auth_field(const ProductRoot& root, LoginField field) {
  return ui::row()
      .w_full()
      .border(1)
      .border_color(ui::color(field_faulty(root, field) ? colors::kErrorRed : colors::kFieldBorder))
      .rounded(rems(0.375f))
      .overflow_hidden()
      .bg(ui::color(ui::palette::kWhite));
}

std::optional<gui::Div> auth_field_error(const ProductRoot& root, LoginField field) {
  if (!field_faulty(root, field)) return std::nullopt;
  return ui::text_string(root.status, 11, colors::kErrorRed).mt(rems(0.5f));
}

std::optional<gui::Div> auth_status_line(const ProductRoot& root) {
  if (root.status.empty() || root.status_field) return std::nullopt;
  gui::Div line =
      ui::text_string(root.status, 12, root.status_is_error ? colors::kErrorRed : colors::kMuted)
          .id("auth-status")
          .w_full()
          .line_height(px(20))
          .mb(rems(0.75f));
  if (root.status_is_error)
    line.bg(ui::color(colors::kErrorBackground)).p(rems(0.75f)).rounded(rems(0.375f));
  return line;
}

namespace {

using Cx = ProductRoot::Cx;

enum class Form { Development, Email, Browser };

Form form_of(const ProductRoot& root) {
  if (root.config && root.config->development_only) return Form::Development;
  if (!root.config || root.config->method == "email") return Form::Email;
  return Form::Browser;
}

void add(gui::Div& column, std::optional<gui::Div> maybe) {
  if (maybe) column.child(std::move(*maybe));
}

std::uint64_t wait_seconds(const ProductRoot& root, Cx& cx) {
  if (!root.code_resend_at) return 0;
  const auto left = *root.code_resend_at - cx.foreground().now();
  if (left <= gui::Duration::zero()) return 0;
  return std::uint64_t(std::chrono::ceil<std::chrono::seconds>(left).count());
}

gui::Div tab(const ProductRoot& root, const char* id, const char* label, bool password, Cx& cx) {
  const bool current = root.password_login == password;
  const bool on = !root.busy;
  gui::Div t = ui::text_button(id, label, false, cx,
                               [password, on](ProductRoot& r, gui::Window&, Cx& c) {
                                 if (on) r.select_login_method(password, c);
                               })
                   .self_auto()
                   .h(px(37))
                   .padding_x(px(0))
                   .rounded(px(0))
                   .border(0)
                   .border_b(2)
                   .border_color(current ? ui::color(colors::kAccent) : gui::transparent_black())
                   .text_size(14)
                   .text_color(ui::color(current ? colors::kInk : colors::kMuted))
                   .hover([](gui::StyleBuilder& s) { s.bg(gui::transparent_black()); });
  if (current) t.font_weight(ui::kSemibold);
  if (!on) t.opacity(login::kDisabledOpacity).cursor(gui::Cursor::Arrow).disabled(true);
  return t;
}

gui::Div label(const char* text) {
  return ui::text(text, 12, colors::kInk).mb(rems(0.5f));
}

gui::Div development_form(const ProductRoot& root, Cx& cx) {
  gui::Div form = ui::column().w_full().items_stretch();
  add(form, login::auth_status_line(root));
  form.child(ui::text("本机开发服务", 12, colors::kMuted).mb(rems(0.75f)));
  form.child(auth_button(root, "auth-dev-teacher", "教师测试身份", true, true, cx,
                         [](ProductRoot& r, gui::Window&, Cx& c) {
                           r.start_browser_sign_in(std::string("teacher"), c);
                         }));
  form.child(auth_button(root, "auth-dev-student", "学生测试身份", false, true, cx,
                         [](ProductRoot& r, gui::Window&, Cx& c) {
                           r.start_browser_sign_in(std::string("student"), c);
                         })
                 .self_center()
                 .mt(rems(0.5f)));
  return form;
}

gui::Div browser_form(const ProductRoot& root, Cx& cx) {
  gui::Div form = ui::column().w_full().items_stretch();
  add(form, login::auth_status_line(root));
  form.child(auth_button(
      root, "auth-browser", "通过浏览器登录", true, root.client.has_value(), cx,
      [](ProductRoot& r, gui::Window&, Cx& c) { r.start_browser_sign_in(std::nullopt, c); }));
  if (root.busy)
    form.child(
        ui::text_button("auth-cancel", "取消等待", false, cx,
                        [](ProductRoot& r, gui::Window&, Cx& c) { r.cancel_browser_sign_in(c); })
            .self_center()
            .mt(rems(0.75f))
            .hover([](gui::StyleBuilder& s) { s.bg(ui::color(colors::kPaleHover)); }));
  return form;
}

gui::Div email_form(const ProductRoot& root, Cx& cx) {
  const bool reachable = root.config && root.client;
  const bool password = root.password_login;
  gui::Div form = ui::column().w_full().items_stretch();

  form.child(ui::row()
                 .w_full()
                 .gap(rems(1.75f))
                 .border_b(1)
                 .border_color(ui::color(colors::kFieldBorder))
                 .mb(rems(1.5f))
                 .child(tab(root, "auth-tab-code", "验证码登录", false, cx))
                 .child(tab(root, "auth-tab-password", "密码登录", true, cx)));

  form.child(label("邮箱"));
  form.child(login::auth_field(root, LoginField::Email)
                 .id("auth-email")
                 .child(gui::div().flex_1().min_w(px(0)).child(root.email)));
  add(form, login::auth_field_error(root, LoginField::Email));

  if (password) {
    form.child(ui::row()
                   .w_full()
                   .justify_between()
                   .mt(rems(1))
                   .mb(rems(0.5f))
                   .child(ui::text("密码", 12, colors::kInk))
                   .child(auth_button(
                       root, "auth-forgot", "忘记密码？", false, true, cx,
                       [](ProductRoot& r, gui::Window& w, Cx& c) { r.forgot_password(w, c); })));
    const bool revealed = cx.read(root.password).password_visible();
    form.child(
        login::auth_field(root, LoginField::Password)
            .id("auth-password")
            .child(gui::div().flex_1().min_w(px(0)).child(root.password))
            .child(auth_button(
                       root, "auth-reveal", revealed ? "隐藏" : "显示", false, true, cx,
                       [](ProductRoot& r, gui::Window&, Cx& c) { r.toggle_password_reveal(c); })
                       .padding_x(rems(0.75f))));
    add(form, login::auth_field_error(root, LoginField::Password));
  } else {
    form.child(label("验证码").mt(rems(1.25f)));
    const std::uint64_t wait = wait_seconds(root, cx);
    const std::string send_label =
        wait > 0 ? std::to_string(wait) + " 秒后重发" : std::string("获取验证码");
    gui::Div send =
        auth_button(root, "auth-send", "", false, reachable && wait == 0, cx,
                    [](ProductRoot& r, gui::Window& w, Cx& c) { r.press_send_code(w, c); })
            .h(px(22))
            .padding_x(rems(0.75f))
            .padding_y(px(0))
            .rounded(px(0))
            .border(0)
            .border_l(1)
            .border_color(ui::color(colors::kFieldBorder))
            .flex_row()
            .items_center()
            .whitespace_nowrap()
            .child(ui::text_string(send_label, 12, colors::kAccent));
    form.child(login::auth_field(root, LoginField::Code)
                   .id("auth-code")
                   .child(gui::div().flex_1().min_w(px(0)).child(root.code_input))
                   .child(std::move(send)));
    add(form, login::auth_field_error(root, LoginField::Code));
  }

  gui::Div status_block = ui::column().w_full().items_stretch().mt(rems(1));
  add(status_block, login::auth_status_line(root));
  form.child(std::move(status_block));
  form.child(auth_button(root, "auth-submit", root.busy ? "请稍候…" : "登录", true, reachable, cx,
                         [](ProductRoot& r, gui::Window& w, Cx& c) { r.on_auth_submit(w, c); }));
  form.child(ui::text(password ? "首次使用？先请老师用你的邮箱发邀请，再选择验证码登录。"
                               : "只有老师邀请过的邮箱才能登录。",
                      11, colors::kMuted)
                 .line_height(px(20))
                 .mt(rems(0.75f)));
  if (!reachable && !root.busy)
    form.child(ui::text_button("auth-retry", "重新连接", false, cx,
                               [](ProductRoot& r, gui::Window&, Cx& c) { r.reconnect(c); })
                   .self_start()
                   .h(px(28))
                   .padding_x(px(0))
                   .border_color(gui::transparent_black())
                   .text_color(ui::color(colors::kAccent))
                   .hover([](gui::StyleBuilder& s) { s.bg(gui::transparent_black()); }));
  return form;
}

}  // namespace

gui::Div auth_card(ProductRoot& root, Cx& cx) {
  gui::Div card = ui::column().id("auth-card").w_full().items_stretch();
  card.child(ui::text("欢迎来到 佩露中文", 27, colors::kInk).font_weight(ui::kSemibold));
  card.child(
      ui::text("登录后，开始你的下一堂课。", 13, colors::kMuted).mt(rems(0.75f)).mb(rems(1.75f)));
  switch (form_of(root)) {
    case Form::Development:
      card.child(development_form(root, cx));
      break;
    case Form::Email:
      card.child(email_form(root, cx));
      break;
    case Form::Browser:
      card.child(browser_form(root, cx));
      break;
  }
  return card;
}

}  // namespace product::login
