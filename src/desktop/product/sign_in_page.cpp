// The sign-in page: on a wide window the brand column with a sample lesson beside the card's
// column; on a narrow one the card's column alone. The card's column can show the connection
// settings or the sign-in help in place of the card.
#include <string>

#include "desktop/product/login/page_measures.hpp"
#include "desktop/product/login/pictures.hpp"
#include "desktop/product/sign_in_elements.hpp"

namespace product::login {

namespace ui = workspace::ui;
using gui::px;
using gui::rems;

namespace {
constexpr const char* kSampleStudent = "小雨";
}

gui::Div brand_logo(gui::App& app) {
  return ui::row()
      .id("brand-logo")
      .gap(rems(0.75f))
      .child(picture(app, "peluclass.png", 42, 42))
      .child(ui::text("peluclass", 27, colors::kInk).font_weight(700))
      .child(ui::text("佩露中文", 13, colors::kMuted)
                 .pl(rems(0.75f))
                 .border_l(1)
                 .border_color(ui::color(colors::kFieldBorder)));
}

gui::Div portrait_tile(gui::App& app, const char* name, std::string caption) {
  return gui::div()
      .position_relative()
      .w(px(98))
      .h(px(56))
      .flex_shrink_0()
      .rounded(rems(0.25f))
      .overflow_hidden()
      .child(picture(app, std::string(name) + ".svg", 98, 56))
      .child(gui::div()
                 .absolute()
                 .left(px(0))
                 .right(px(0))
                 .bottom(px(0))
                 .p(rems(0.25f))
                 .bg(gui::rgba(0x202124AA))
                 .child(ui::text_string(std::move(caption), 7, ui::palette::kWhite)));
}

std::vector<gui::AnyElement> sample_portraits(gui::App& app) {
  std::vector<gui::AnyElement> tiles;
  tiles.push_back(gui::into_element(portrait_tile(app, "teacher-portrait", "Wexa · 老师")));
  tiles.push_back(gui::into_element(
      portrait_tile(app, "student-portrait", std::string(kSampleStudent) + " · 学生")));
  return tiles;
}

std::vector<gui::AnyElement> sample_tool_icons() {
  std::vector<gui::AnyElement> icons;
  for (const char* name : {"pointer", "pen", "eraser", "text"})
    icons.push_back(gui::into_element(ui::icon(name).size(px(15)).text_color(ui::color(0xC4C4C8))));
  return icons;
}

namespace {

using Cx = ProductRoot::Cx;

gui::Div sample_lesson(const login::PageMeasures& m, gui::App& app) {
  constexpr std::uint32_t kStory = 0x354334;
  gui::Div page = ui::column()
                      .id("sample-lesson-page")
                      .position_relative()
                      .items_start()
                      .flex_1()
                      .min_w(px(0))
                      .h(px(m.lesson_page_height))
                      .padding_x(rems(1.25f))
                      .padding_y(rems(1))
                      .bg(ui::color(0xFFFFFD))
                      .rounded(rems(0.25f))
                      .overflow_hidden();
  page.child(ui::text("阅读与表达    /    第 4 课", 8, 0x859476)
                 .w_full()
                 .pb(rems(0.5f))
                 .border_b(1)
                 .border_color(ui::color(0xE5E8DC)));
  page.child(ui::text("小种子的旅行", m.story_title_size, kStory)
                 .id("sample-story-title")
                 .font_family("Segoe UI")
                 .mt(rems(0.75f)));
  gui::Div lines = ui::column().id("sample-reading").items_start().gap(rems(0.5f)).mt(rems(0.75f));
  const char* texts[] = {"风轻轻地吹过山坡，", "一颗小种子离开了家。", "它越过小溪，飞过田野，",
                         "想去看看远方的世界。"};
  for (int i = 0; i < m.reading_lines; ++i) lines.child(ui::text(texts[i], 10, kStory));
  page.child(std::move(lines));
  page.child(gui::div().absolute().right(px(12)).bottom(px(15)).child(login::picture(
      app, "login-sprout.svg", 0.25f * m.picture_width, 0.65f * m.lesson_page_height)));

  gui::Div tools = ui::column()
                       .gap(rems(0.5f))
                       .padding_x(rems(0.25f))
                       .padding_y(rems(0.5f))
                       .bg(ui::color(0x343538))
                       .rounded(rems(0.375f))
                       .children(login::sample_tool_icons());

  gui::Div strip = ui::row()
                       .h(px(73))
                       .flex_shrink_0()
                       .justify_center()
                       .gap(rems(0.5f))
                       .padding_y(rems(0.5f))
                       .border_b(1)
                       .border_color(ui::color(0x3D3E40))
                       .children(login::sample_portraits(app));

  return ui::column()
      .id("sample-lesson")
      .items_stretch()
      .w(px(m.picture_width))
      .h(px(m.picture_height))
      .flex_shrink_0()
      .bg(ui::color(0x252628))
      .rounded(rems(0.5f))
      .overflow_hidden()
      .child(ui::row()
                 .h(px(26))
                 .flex_shrink_0()
                 .padding_x(rems(0.75f))
                 .justify_between()
                 .border_b(1)
                 .border_color(ui::color(0x3D3E40))
                 .child(ui::text_string(std::string("‹  ") + kSampleStudent + "的中文阅读", 8,
                                        0xC4C4C7))
                 .child(ui::text("课堂示意", 8, 0xC4C4C7)))
      .child(std::move(strip))
      .child(ui::row()
                 .flex_1()
                 .min_h(px(0))
                 .items_start()
                 .padding_x(rems(1))
                 .padding_y(rems(0.75f))
                 .gap(rems(0.5f))
                 .child(std::move(page))
                 .child(std::move(tools)));
}

gui::Div link(ProductRoot& root, const char* id, const char* label, std::uint8_t panel, Cx& cx) {
  return auth_button(root, id, label, false, true, cx,
                     [panel](ProductRoot& r, gui::Window&, Cx& c) {
                       r.auth_panel = panel;
                       c.notify();
                     });
}

gui::Div brand_column(ProductRoot& root, const login::PageMeasures& m, Cx& cx) {
  const float headline = m.headline_size;
  return ui::column()
      .id("brand-column")
      .items_start()
      .w(px(m.brand_width))
      .h_full()
      .flex_shrink_0()
      .bg(ui::color(0xF0F5FA))
      .padding_x(px(m.brand_padding))
      .padding_y(px(28))
      .child(login::brand_logo(cx.app()))
      .child(gui::div().flex_1())
      .child(
          ui::column()
              .id("brand-headline")
              .items_start()
              .gap(rems(0.5f))
              .child(ui::text("把好奇心，", headline, colors::kInk).font_weight(ui::kSemibold))
              .child(ui::text("带进每一堂课。", headline, colors::kInk).font_weight(ui::kSemibold)))
      .child(ui::text("专为海外中文教育设计", 13, colors::kMuted).mt(rems(1.25f)))
      .child(ui::text("从准备一节课，到一起完成一幅板书。", 13, colors::kMuted)
                 .mt(rems(0.5f))
                 .mb(rems(1.5f)))
      .child(sample_lesson(m, cx.app()))
      .child(ui::text("面对面上课\u3000·\u3000一起阅读、写画\u3000·\u3000课前准备好", 11,
                      colors::kMuted)
                 .mt(rems(1)))
      .child(gui::div().flex_1())
      .child(ui::row()
                 .w_full()
                 .justify_between()
                 .mt(rems(1.25f))
                 .child(link(root, "auth-settings", "连接设置", 1, cx))
                 .child(ui::text("让教与学，更专注。", 11, colors::kMuted)));
}

gui::Div panel(ProductRoot& root, Cx& cx) {
  const bool settings = root.auth_panel == 1;
  gui::Div p = ui::column()
                   .id(settings ? "auth-settings-panel" : "auth-help-panel")
                   .w_full()
                   .items_stretch();
  p.child(ui::text(settings ? "连接设置" : "登录帮助", 25, colors::kInk)
              .font_weight(ui::kSemibold)
              .mb(rems(1.25f)));
  p.child(ui::text(settings ? "默认连接 佩露中文，通常无需修改服务地址。"
                            : "使用邮箱验证码即可登录或创建账号。已有密码，也可以切换到密码登录。",
                   13, colors::kMuted)
              .line_height(px(23))
              .mb(rems(1.25f)));
  if (settings) {
    p.child(ui::text("课堂服务地址", 12, colors::kInk).mb(rems(0.5f)));
    p.child(login::auth_field(root, LoginField::Email)
                .border_color(ui::color(colors::kFieldBorder))
                .child(gui::div().flex_1().min_w(px(0)).child(root.service_address_input)));
    gui::Div status = ui::column().w_full().items_stretch().mt(rems(1));
    if (auto line = login::auth_status_line(root)) status.child(std::move(*line));
    p.child(std::move(status));
    p.child(auth_button(root, "auth-save-settings", "保存并连接", true, true, cx,
                        [](ProductRoot& r, gui::Window&, Cx& c) { r.reconnect(c); }));
  } else {
    auto answer = [](const char* text) {
      return ui::text(text, 13, colors::kMuted).line_height(px(23));
    };
    p.child(ui::text("没有收到验证码？", 14, colors::kInk).mb(rems(0.5f)));
    p.child(answer("确认邮箱拼写，检查垃圾邮件，倒计时结束后可重新发送。验证码在 10 分钟内有效。")
                .mb(rems(1.25f)));
    p.child(ui::text("忘记密码？", 14, colors::kInk).mb(rems(0.5f)));
    p.child(answer("先用验证码登录，再到账号设置中重设密码。"));
  }
  p.child(link(root, "auth-back", "返回登录", 0, cx).self_start().mt(rems(1.25f)));
  return p;
}

gui::Div right_column(ProductRoot& root, const login::PageMeasures& m, Cx& cx) {
  gui::Div content = ui::column().w_full().max_w(px(352)).items_stretch();
  if (!m.wide) content.child(login::brand_logo(cx.app()).mb(rems(2)));
  if (root.auth_panel == 0)
    content.child(auth_card(root, cx));
  else
    content.child(panel(root, cx));

  gui::Div footer = ui::row().w_full().justify_center().gap(rems(0.75f));
  if (!m.wide) footer.child(link(root, "auth-settings-mobile", "连接设置", 1, cx));
  footer.child(ui::text("佩露中文 0.36.4", 10, 0x8997A5));

  return ui::column()
      .id("auth-column")
      .items_stretch()
      .flex_1()
      .min_w(px(0))
      .h_full()
      .padding_x(px(m.right_padding))
      .padding_y(rems(1.5f))
      .child(ui::row()
                 .w_full()
                 .justify_end()
                 .gap(rems(1))
                 .child(auth_button(root, "auth-join", "加入课堂", false, true, cx,
                                    [](ProductRoot& r, gui::Window&, Cx& c) {
                                      r.refuse_if_in_class(std::nullopt, c);
                                    }))
                 .child(link(root, "auth-help", "登录帮助", 2, cx)))
      .child(gui::div()
                 .id("auth-scroll")
                 .flex_1()
                 .min_h(px(0))
                 .w_full()
                 .overflow_y_scroll()
                 .child(ui::column()
                            .w_full()
                            .min_h(gui::relative(1))
                            .flex_shrink_0()
                            .justify_center()
                            .items_center()
                            .padding_y(rems(1.5f))
                            .child(std::move(content))))
      .child(std::move(footer));
}

}  // namespace

gui::Div login_page(ProductRoot& root, gui::Window& window, Cx& cx) {
  const gui::Size viewport = window.viewport_size();
  const login::PageMeasures m = login::measure_page(viewport.width, viewport.height);
  gui::Div page = ui::row()
                      .id("login-page")
                      .items_stretch()
                      .size_full()
                      .font_family("Segoe UI")
                      .bg(ui::color(ui::palette::kWhite))
                      .text_color(ui::color(colors::kInk))
                      .key_context("Workbench")
                      .on_key_down([weak = cx.weak_entity()](const gui::KeyDownEvent& e,
                                                             gui::Window& w, gui::App& app) {
                        const std::string& key = e.keystroke.key;
                        if (key == "tab") {
                          if (e.keystroke.modifiers.shift)
                            w.focus_previous();
                          else
                            w.focus_next();
                          w.stop_propagation();
                          return;
                        }
                        if (key != "enter") return;
                        (void)weak.update(app, [&](ProductRoot& r, Cx& c) {
                          const bool takes = !r.busy && !r.join_form && r.auth_panel == 0 &&
                                             r.config && r.config->method == "email";
                          if (!takes) return;
                          r.on_login_page_enter(w, c);
                          w.stop_propagation();
                        });
                      });
  // The page's own focus: held by an empty child, since a press on an input would otherwise
  // bubble up to the page and take the focus back from it.
  page.child(
      gui::div().id("login-page-focus").absolute().size(px(0)).track_focus(root.focus_handle));
  if (m.wide) page.child(brand_column(root, m, cx));
  page.child(right_column(root, m, cx));
  return page;
}

}  // namespace product::login
