/*
 * Chooses which members the list shows and builds the card for one of them. The list works with
 * indices into the view's member vector, and the card takes its badge and its button from the
 * member's role, status and account. Pressing the button changes no enrollment: it stores the
 * member in the view's pending_change, from which the screen draws the confirmation.
 */
#include "desktop/workspace/members/member_row.hpp"

#include "desktop/workspace/members/members_view.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace workspace::members {

std::vector<std::size_t> listed_members(const std::vector<CourseMember>& members,
                                        bool show_removed) {
  std::vector<std::size_t> out;
  out.reserve(members.size());
  // Indices keep the members' order: for active, removed, active the result is 0 and 2, or 0, 1
  // and 2 with removed ones shown.
  for (std::size_t i = 0; i < members.size(); ++i)
    if (show_removed || members[i].enrollment.status == "active") out.push_back(i);
  return out;
}

const char* member_badge(const CourseMember& member) {
  if (member.enrollment.role == "teacher") return "老师";
  return member.enrollment.status == "removed" ? "已移除" : "学生";
}

bool member_has_action(const CourseMember& member) {
  // The account matters just for a restore: an active student whose account is unavailable can
  // still be removed.
  return member.enrollment.role == "student" &&
         (member.account_available || member.enrollment.status != "removed");
}

gui::Div member_row(const CourseMember& member, bool busy, gui::Context<MembersView>& cx) {
  using gui::px;
  using gui::rems;
  gui::Div card = ui::row()
                      .gap(rems(1))
                      .p(rems(1))
                      .bg(ui::color(ui::palette::kWhite))
                      .border(1)
                      .border_color(ui::color(ui::palette::kLine))
                      .rounded(rems(0.375f))
                      .child(ui::text_string(member.display_name, 16, ui::palette::kInk)
                                 .flex_grow()
                                 .min_w(px(0))
                                 .overflow_hidden()
                                 .whitespace_nowrap())
                      .child(ui::badge(member_badge(member)));
  if (!member.account_available) card.child(ui::text("账号不可用", 12, ui::palette::kMuted));
  if (member_has_action(member)) {
    const bool removed = member.enrollment.status == "removed";
    // The user id keeps the button ids of different rows apart. The handler carries its own copy
    // of the member, so it does not depend on the vector that `member` came from.
    gui::Div button = ui::text_button("member-" + member.enrollment.user_id,
                                      removed ? "恢复报名" : "移除", false, cx,
                                      [member](MembersView& v, gui::Window&, MembersView::Cx& c) {
                                        // Checked on the view at the time of the click, since
                                        // `busy` above is just the value this card was drawn with.
                                        if (v.busy) return;
                                        v.pending_change = member;
                                        c.notify();
                                      })
                          .text_color(ui::color(ui::palette::kAccent));
    if (busy) button.opacity(0.45f);
    card.child(std::move(button));
  }
  return card;
}

}  // namespace workspace::members
