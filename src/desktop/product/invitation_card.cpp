/*
 * Draws one pending invitation as a bordered row: the inviter and title over the role and expiry,
 * then the refuse and accept buttons. Either button passes the invitation and a yes or no to
 * respond_to_invitation on the root, so the card keeps no state of its own.
 */
#include "desktop/product/invitation_card.hpp"

#include "desktop/product/lesson_times.hpp"
#include "desktop/product/widgets.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace product {

namespace ui = workspace::ui;
using gui::px;
using gui::rems;
using Cx = ProductRoot::Cx;

std::string invitation_expiry_text(const std::string& expires_at) {
  const auto local = home::parse_local_time(expires_at);
  return local ? format_local(*local, "%m月%d日 %H:%M") : std::string();
}

gui::Div invitation_card(ProductRoot& root, const model::service::PendingInvitation& invitation,
                         Cx& cx) {
  // Every role other than "teacher" is shown as a student.
  const char* role = invitation.role == "teacher" ? "老师" : "学生";
  // The builder borrows the locals by reference because it is called only before this function
  // returns. The press handler runs later, so it holds its own copy of the invitation. The prefix
  // keeps the two buttons' ids apart.
  auto answer = [&](const char* prefix, const char* label, bool accept) {
    return gated_text_button(root, std::string(prefix) + invitation.id, label, accept, cx,
                             [invitation, accept](ProductRoot& r, gui::Window&, Cx& c) {
                               r.respond_to_invitation(invitation, accept, c);
                             })
        .self_center();
  };
  return ui::row()
      .id(gui::ElementId("invitation-" + invitation.id))
      .gap(rems(0.75f))
      .p(rems(1))
      .bg(ui::color(ui::palette::kWhite))
      .border(1)
      .border_color(ui::color(ui::palette::kLine))
      .rounded(rems(0.375f))
      .child(
          ui::column()
              .flex_1()
              .min_w(px(0))
              .gap(rems(0.25f))
              .child(ui::text_string(
                  invitation.inviter_name + " 邀请你加入「" + invitation.title + "」", 14,
                  ui::palette::kInk))
              .child(ui::text_string(std::string("身份：") + role + " · " +
                                         invitation_expiry_text(invitation.expires_at) + " 前有效",
                                     12, ui::palette::kMuted)))
      .child(answer("decline-", "拒绝", false))
      .child(answer("accept-", "同意", true));
}

}  // namespace product
