// The root's own plain column, drawn until the sign-in and product pages draw theirs: what the
// window is connected to, who is signed in, where it is, and the status line.
#include "desktop/product/product_root.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace product {

namespace ui = workspace::ui;
using gui::px;
using gui::rems;

namespace {

// The switch has no default, so a compiler's switch warnings can point out a page added without a
// name. A value outside the enum gives an empty text.
const char* page_name(ProductRoute::Page page) {
  using P = ProductRoute::Page;
  switch (page) {
    case P::Home: return "首页";
    case P::Courses: return "课程";
    case P::Schedule: return "课表";
    case P::Account: return "账号";
    case P::Preparations: return "备课";
    case P::Materials: return "素材";
    case P::Course: return "课程详情";
    case P::Students: return "学生";
    case P::Student: return "学生详情";
    case P::Lessons: return "我的课程";
    case P::Homework: return "作业";
    case P::Record: return "学习记录";
    case P::Personal: return "个人";
    case P::Site: return "网页";
  }
  return "";
}

// The order decides: a development-only service reads as the local test identity even if its
// method is "email". Any method other than "email" is shown as browser sign-in, and without a
// loaded config the method is unknown.
std::string sign_in_method(const ProductRoot& root) {
  if (!root.config) return "登录方式：未知";
  if (root.config->development_only) return "登录方式：本机测试身份";
  if (root.config->method == "email") return "登录方式：邮箱验证码或密码";
  return "登录方式：浏览器登录";
}

// The id is fixed per line, so a line can be found whatever its text says at the moment.
gui::Div line(const char* id, std::string text, std::uint32_t rgb = ui::palette::kInk) {
  return ui::text_string(std::move(text), 14, rgb).id(id);
}

}  // namespace

// Picks one of three views. A class without its own window comes first, even before the sign-in
// test, so it shows whether or not an account is signed in. Next comes the sign-in page, and only
// a signed-in root without such a class reaches the column below.
gui::AnyElement ProductRoot::render(gui::Window& window, Cx& cx) {
  // Counted before the early returns, so drawing the class or the sign-in page adds to it too.
  ++render_count;
  // A class that has no window of its own shows in this one.
  if (classroom && !class_window)
    return gui::into_element(gui::div().id("product-root").size_full().child(*classroom));
  // Nobody signed in: the sign-in page.
  if (!signed_in())
    return gui::into_element(
        gui::div().id("product-root").size_full().child(render_login_page(window, cx)));

  // Without a client, the address shown is whatever the input field holds now, which need not be
  // one that was ever connected.
  std::string connection = client ? "课堂服务：" + client->address_text()
                                  : "课堂服务：未连接（" + cx.read(service_address_input).text() + "）";
  std::string who = user() ? "当前用户：" + user()->display_name : std::string("当前用户：未登录");
  // The id is added only for routes that carry one: a course page with id c1 reads "页面：课程详情（c1）",
  // the home page just "页面：首页".
  std::string where = std::string("页面：") + page_name(route.page);
  if (!route.id.empty()) where += "（" + route.id + "）";
  const std::uint32_t status_rgb = status_is_error ? 0xB4443A : ui::palette::kMuted;

  // The minimum height keeps the row in place while the status is empty, so the card does not jump
  // when a message appears. The busy badge is put in before the text and so stands to its left.
  gui::Div status_row = ui::row().gap(rems(0.5f)).min_h(px(20));
  if (busy) status_row.child(ui::badge("处理中").id("product-busy"));
  status_row.child(line("product-status", status, status_rgb));

  (void)window;
  // The texts and the status row are moved into the tree here, so they must not be used after this
  // point.
  return gui::into_element(
      gui::div()
          .id("product-root")
          .size_full()
          .bg(ui::color(0xF4F7FB))
          .flex()
          .justify_center()
          .items_start()
          .pt(rems(4))
          .child(ui::card(ui::column()
                              .w(px(560))
                              .p(rems(1.5f))
                              .gap(rems(0.75f))
                              .child(ui::page_title("PeluClass · 佩露中文", "课堂服务连接状态"))
                              .child(line("product-connection", std::move(connection)))
                              .child(line("product-sign-in", sign_in_method(*this)))
                              .child(line("product-user", std::move(who)))
                              .child(line("product-route", std::move(where)))
                              .child(ui::row()
                                         .gap(rems(0.5f))
                                         .child(gui::div().flex_grow().child(service_address_input))
                                         .child(ui::text_button(
                                             "product-connect", "连接", true, cx,
                                             [](ProductRoot& r, gui::Window&, Cx& c) {
                                               r.connect(c);
                                             })
                                             .self_center()))
                              .child(std::move(status_row)))));
}

}  // namespace product
