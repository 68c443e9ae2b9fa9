// The members screen, built from the view's state every frame. The list builds only the rows on
// screen, so a course of thousands of members draws what a screenful costs.
#include <fmt/format.h>

#include <memory>

#include "desktop/gui/app/context_impl.hpp"
#include "desktop/workspace/members/member_row.hpp"
#include "desktop/workspace/members/members_view.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace workspace::members {
namespace {

using gui::px;
using gui::rems;
namespace palette = ui::palette;

constexpr float kCardHeight = 64;
// The list is given one height for its rows, so each row must be 64 + 8 = 72 px high, and
// member_list sets both parts explicitly.
constexpr float kRowHeight = kCardHeight + 8;  // the card and the list's 0.5 rem gap

// A text button of this view: dimmed and inert while an operation runs.
template <class F>
gui::Div view_button(const char* id, const char* label, bool filled, bool busy, MembersView::Cx& cx,
                     F action) {
  gui::Div button = ui::text_button(id, label, filled, cx,
                                    [action](MembersView& v, gui::Window&, MembersView::Cx& c) {
                                      // The dimming shows the state at drawing time, while this
                                      // test reads the view at the click, so a click that arrives
                                      // after an operation began does nothing.
                                      if (v.busy) return;
                                      action(v, c);
                                      // Redraws after the action, so actions that just set a
                                      // field, such as the filter's, need no notify of their own.
                                      c.notify();
                                    });
  if (!filled) button.text_color(ui::color(palette::kAccent));
  if (busy) button.opacity(0.45f);
  return button;
}

// The title block and two buttons, pushed apart by an empty growing element. Going back emits
// BackToCourse and leaves the navigation to whoever listens for it.
gui::Div header(const MembersView& view, MembersView::Cx& cx) {
  return ui::row()
      .gap(rems(1))
      .child(ui::column()
                 .gap(rems(0.5f))
                 .items_start()
                 .child(ui::heading("课程成员"))
                 .child(ui::text_string(view.course_title, 14, palette::kMuted)))
      .child(gui::div().flex_grow())
      .child(view_button("members-refresh", "刷新", false, view.busy, cx,
                         [](MembersView& v, MembersView::Cx& c) { v.load_members(c); }))
      .child(view_button("members-back", "返回课程", false, view.busy, cx,
                         [](MembersView&, MembersView::Cx& c) { c.emit(BackToCourse{}); }));
}

// Both counts come from the full member list, so the filter does not change them. The filter's
// label names what a press will do, not the present state.
gui::Div tools(const MembersView& view, MembersView::Cx& cx) {
  return ui::row()
      .gap(rems(0.75f))
      .child(ui::badge_string(fmt::format("{} 位学生", view.students_in_course())))
      .child(ui::text_string(fmt::format("已移除 {} 位", view.removed_students()), 13,
                             palette::kMuted))
      .child(gui::div().flex_grow())
      .child(view_button(
          "members-filter", view.show_removed ? "隐藏已移除" : "显示已移除", false, view.busy, cx,
          [](MembersView& v, MembersView::Cx&) { v.show_removed = !v.show_removed; }))
      .child(gui::div().w(px(280)).child(view.email_input))
      .child(view_button("members-invite", "发送邀请", true, view.busy, cx,
                         [](MembersView& v, MembersView::Cx& c) { v.send_invitation(c); })
                 .h(px(40)));
}

gui::Div notice(const MembersView& view) {
  // The u suffixes give both branches the same pair type, which the conditional needs.
  const auto [ink, background] = view.notice_is_error ? std::pair{0xB13D37u, 0xFBECEAu}
                                                      : std::pair{palette::kAccent, palette::kPale};
  return gui::div()
      .p(rems(0.75f))
      .rounded(rems(0.375f))
      .bg(ui::color(background))
      .child(ui::text_string(view.notice, 13, ink));
}

// Describes the change held in pending_change. is_restore picks the wording here and the direction
// in change_enrollment, so the text and the action agree.
gui::Div confirmation(const CourseMember& member, bool busy, MembersView::Cx& cx) {
  const bool restore = is_restore(member);
  return ui::column()
      .items_start()
      .gap(rems(0.75f))
      .p(rems(1))
      .rounded(rems(0.375f))
      .bg(ui::color(palette::kWhite))
      .border(1)
      .border_color(ui::color(palette::kLine))
      .child(ui::text_string(
          fmt::format("{} {}？", restore ? "恢复报名：" : "移除学生：", member.display_name), 16,
          palette::kInk))
      .child(ui::text(restore ? "恢复后可参加后续课堂，已被移除的旧课堂不会恢复。"
                              : "学生将失去本课程访问权限；如正在上课，会退出当前课堂。",
                      13, palette::kMuted))
      .child(ui::row()
                 .gap(rems(0.75f))
                 .child(view_button("members-confirm", restore ? "确认恢复" : "确认移除", true,
                                    busy, cx,
                                    [](MembersView& v, MembersView::Cx& c) {
                                      // Tested again at the click, as the confirmation may have
                                      // closed since this frame. The card stays up, dimmed, while
                                      // the change runs; apply_result closes it.
                                      if (v.pending_change)
                                        v.change_enrollment(*v.pending_change, c);
                                    }))
                 .child(view_button(
                     "members-cancel", "取消", false, busy, cx,
                     [](MembersView& v, MembersView::Cx&) { v.pending_change.reset(); })));
}

// Lays out the rows through a callback that is given a range of positions. A position counts
// listed rows, and `listed` maps it to an index in the view's members.
gui::Div member_list(const MembersView& view, MembersView::Cx& cx) {
  // Shared because the row callback outlives this function and needs the same indices whenever it
  // is called.
  auto listed = std::make_shared<const std::vector<std::size_t>>(
      listed_members(view.members, view.show_removed));
  gui::Div column =
      ui::column().id("member-list").items_stretch().gap(rems(0.5f)).flex_grow().min_h(px(0));
  // Waits for a finished load, so an empty list is not called empty while it is still being read.
  // It counts active students, so the hint can appear above removed ones or teachers.
  if (view.loaded && view.students_in_course() == 0)
    column.child(ui::text("还没有在读学生。填写对方邮箱发送邀请，对方同意后加入课程。", 14,
                          palette::kMuted));
  gui::WeakEntity<MembersView> weak = cx.weak_entity();
  column.child(gui::uniform_list(
                   "member-rows", listed->size(), kRowHeight,
                   [weak, listed](std::size_t begin, std::size_t end, gui::Window&, gui::App& app) {
                     // If the view is gone, the update does not run and the rows stay empty.
                     std::vector<gui::AnyElement> rows;
                     (void)weak.update(app, [&](MembersView& v, MembersView::Cx& c) {
                       for (std::size_t i = begin; i < end; ++i) {
                         // With members active, removed, active and the removed one hidden,
                         // `listed` is 0, 2, so row 1 shows member 2.
                         const std::size_t at = (*listed)[i];
                         // The indices belong to the frame that made them. If a shorter list has
                         // replaced the members since, this stops before reading past its end.
                         if (at >= v.members.size()) break;
                         // The wrapper is 72 px high and the card 64, which leaves the 8 px gap
                         // inside the row itself.
                         rows.push_back(gui::into_element(
                             gui::div()
                                 .h(px(kRowHeight))
                                 .child(member_row(v.members[at], v.busy, c).h(px(kCardHeight)))));
                       }
                     });
                     return rows;
                   })
                   .track_scroll(view.list_scroll)
                   .flex_grow()
                   .min_h(px(0)));
  return column;
}

}  // namespace

// Stacks the parts from top to bottom. The notice and the confirmation take space just when there
// is something to show, and the list takes what height is left.
gui::AnyElement MembersView::render(gui::Window&, Cx& cx) {
  gui::Div screen = ui::column()
                        .id("members-view")
                        .size_full()
                        .items_stretch()
                        .p(rems(1.75f))
                        .gap(rems(1.25f))
                        .font_family("Segoe UI")
                        .text_color(ui::color(palette::kInk))
                        .bg(ui::color(0xF4F7FB))
                        .child(header(*this, cx))
                        .child(tools(*this, cx));
  // Qualified because the view's own `notice` string hides the function of that name inside this
  // method.
  if (!notice.empty()) screen.child(members::notice(*this));
  if (pending_change) screen.child(confirmation(*pending_change, busy, cx));
  screen.child(member_list(*this, cx));
  return gui::into_element(std::move(screen));
}

}  // namespace workspace::members
