// The account page: the version with the update check, the user's name, the password panel and
// the studio block (the first studio's form, or the invitation row of an owner or admin).
#include "desktop/product/product_root.hpp"
#include "desktop/product/widgets.hpp"

namespace product {

namespace ui = workspace::ui;
using gui::px;
using gui::rems;

namespace {

using Cx = ProductRoot::Cx;

// A form button dimmed and inert while a task runs.
template <class F>
gui::Div form_button(const ProductRoot& root, const char* id, const char* label, bool filled,
                     Cx& cx, F handler) {
  gui::Div b = ui::text_button(
      id, label, filled, cx,
      [handler = std::move(handler)](ProductRoot& r, gui::Window& w, Cx& c) mutable {
        // `busy` is read when the click arrives, not when the button was drawn, so a click on a
        // button drawn before a task began is still dropped.
        if (!r.busy) handler(r, w, c);
      });
  // An outlined button takes the accent colour for its border and label; a filled one keeps the
  // colours `text_button` gave it.
  if (!filled)
    b.border_color(ui::color(ui::palette::kAccent)).text_color(ui::color(ui::palette::kAccent));
  // This changes only the look; the test in the click handler is what stops the action.
  if (root.busy) b.opacity(home::kDisabledOpacity).cursor(gui::Cursor::Arrow);
  return b;
}

// A masked input in the form's bordered box.
gui::Div boxed(const char* label, const gui::Entity<TextInput>& input) {
  return ui::column()
      .items_stretch()
      .gap(rems(0.5f))
      .child(ui::text(label, 12, ui::palette::kMuted))
      .child(gui::div()
                 .w_full()
                 .border(1)
                 .border_color(ui::color(ui::palette::kLine))
                 .rounded(rems(0.375f))
                 .overflow_hidden()
                 .child(input));
}

}  // namespace

// Returns more than the password form: a chip for each membership follows it, so an account that
// does not sign in by email still gets its studio chips.
std::vector<gui::AnyElement> ProductRoot::render_password_panel(Cx& cx) {
  std::vector<gui::AnyElement> out;
  // No form appears until `config` is present.
  if (config && config->method == "email") {
    gui::Div save =
        ui::text_button("set-password", "保存密码", false, cx,
                        [](ProductRoot& r, gui::Window&, Cx& c) { r.submit_new_password(c); })
            .border_color(gui::transparent_black())
            .text_color(ui::color(ui::palette::kAccent));
    if (busy) save.opacity(home::kDisabledOpacity);
    out.push_back(gui::into_element(
        ui::column()
            .id("password-panel")
            .items_stretch()
            .gap(rems(0.75f))
            .child(ui::text("设置 / 重设登录密码", 16, ui::palette::kInk))
            .child(ui::text(
                "需在邮箱验证码登录后的 10 分钟内操作。至少 10 个字符；设置后其他设备需重新登录。",
                12, ui::palette::kMuted))
            .child(boxed("新密码", password))
            .child(boxed("确认密码", password_confirm))
            .child(std::move(save))));
  }
  // Numbers the chips so that each has its own element id, by its place in the list.
  std::uint64_t n = 0;
  for (const auto& membership : memberships()) {
    // With no studio selected this is false for every membership, and no chip is drawn as current.
    const bool current = tenant_id() == membership.tenant_id;
    gui::Div chip =
        ui::text_button(gui::ElementId("tenant", n++), "", current, cx,
                        [studio = membership.tenant_id](ProductRoot& r, gui::Window&, Cx& c) {
                          // The studio's id was copied into the handler, so the click does not
                          // depend on the list the chip was drawn from.
                          r.switch_studio(studio, c);
                        })
            .self_start()
            .child(ui::text_string(membership.tenant_id + " · " + membership.role, 12,
                                   current ? ui::palette::kWhite : ui::palette::kInk));
    if (busy) chip.opacity(home::kDisabledOpacity).cursor(gui::Cursor::Arrow);
    out.push_back(gui::into_element(std::move(chip)));
  }
  return out;
}

// Builds the page from the top down and returns early twice: after the creation form for an
// account with no studio, and before the invitation row for one that may not invite. Anything
// added below those returns is hidden from these accounts.
gui::Div ProductRoot::render_account_page(Cx& cx) {
  gui::Div page = ui::column().id("account-page").items_stretch().gap(rems(1.25f)).max_w(px(700));
  page.child(ui::text("账号设置", 24, ui::palette::kInk).font_weight(ui::kSemibold));
  page.child(check_updates_button(busy, cx));
  if (const auto* who = user())
    page.child(ui::text_string(who->display_name, 18, ui::palette::kInk));
  page.children(render_password_panel(cx));

  // An account without memberships got no chips from `render_password_panel` either, so this form
  // is its whole studio block.
  if (memberships().empty()) {
    page.child(ui::text("首次建立工作室需使用服务管理员指定的账号。", 12, ui::palette::kMuted));
    page.child(labeled_field("工作室名称", studio_name_input));
    page.child(labeled_field("地区", studio_region_input));
    page.child(
        form_button(*this, "bootstrap", "创建工作室", false, cx,
                    [](ProductRoot& r, gui::Window&, Cx& c) { r.request_account_bootstrap(c); }));
    return page;
  }
  const auto& studio = tenant_id();
  // Only the role in the current studio counts. An account that is owner of one studio and holds
  // some other role in the current one gets no invitation row.
  bool manages = false;
  if (studio)
    for (const auto& membership : memberships())
      if (membership.tenant_id == *studio) {
        manages = membership.role == "owner" || membership.role == "admin";
        // The first membership with the current studio's id decides, even if the list held
        // another.
        break;
      }
  // Also the way out when no studio is selected, since `manages` then stays false.
  if (!manages) return page;
  page.child(
      ui::row()
          .id("invite-row")
          .w_full()
          .items_end()
          .gap(rems(0.75f))
          .child(labeled_field("邀请加入工作室（填写对方邮箱）", invitee_email_input).flex_1())
          .child(form_button(*this, "invite-account", "发送邀请", true, cx,
                             [](ProductRoot& r, gui::Window&, Cx& c) {
                               r.send_studio_invitation(std::nullopt, c);
                             })
                     .h(px(40))
                     .self_end()));
  // Reached only by an owner or admin of the current studio, so a notice that is still set does
  // not show after a switch to a studio where the account has another role.
  if (invitation_notice)
    page.child(ui::text_string("已邀请 " + *invitation_notice + "，等待对方同意。", 13,
                               ui::palette::kAccent));
  return page;
}

}  // namespace product
