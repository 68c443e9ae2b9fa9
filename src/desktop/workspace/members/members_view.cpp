/*
 * Holds the members view's state and runs its service operations. Loading, inviting and changing
 * an enrollment each check their input, then pass a closure with copies of the client and ids to
 * start(), which marks the view busy and runs it in the background. The one result comes back to
 * apply_result, which clears busy and updates the list or the notice. The busy flag is what keeps
 * operations from overlapping, so a new operation has to test it before start().
 */
#include "desktop/workspace/members/members_view.hpp"

#include <algorithm>
#include <utility>

#include "core/base/utf8.hpp"
#include "desktop/gui/app/context_impl.hpp"

namespace workspace::members {
MembersView MembersView::make(control::ControlClient client, std::string tenant_id,
                              std::string course_id, std::string course_title, Cx& cx) {
  auto input = cx.new_entity<input::TextInput>([](input::TextInput::Cx& c) {
    return input::TextInput::make(c, gui::SharedString(""), gui::SharedString("对方的邮箱"));
  });
  MembersView view(std::move(client), std::move(input));
  view.tenant_id = std::move(tenant_id);
  view.course_id = std::move(course_id);
  view.course_title = std::move(course_title);
  // The view is not an entity yet: the first load starts right after it becomes one.
  cx.defer([](MembersView& v, Cx& c) { v.load_members(c); });
  // Set before the deferred load runs, so the first frame already shows the loading notice and
  // inert buttons.
  view.busy = true;
  view.notice = "正在读取课程成员…";
  return view;
}

// Callers must have checked `busy`: assigning task_ replaces whatever task was held there.
template <class Work>
void MembersView::start(std::string running_text, Work work, Cx& cx) {
  busy = true;
  notice_is_error = false;
  notice = std::move(running_text);
  task_ = cx.spawn([work = std::move(work)](gui::WeakEntity<MembersView> weak,
                                            gui::App& app) mutable -> gui::Task<void> {
    // The work is moved out before the wait, so nothing after it uses the lambda's captures. Just
    // the finished result is carried back into the view's update.
    gui::Task<MembersTaskResult> job = app.background().spawn(std::move(work));
    MembersTaskResult result = co_await job;
    (void)weak.update(app, [&](MembersView& v, Cx& c) { v.apply_result(std::move(result), c); });
  });
  cx.notify();
}

void MembersView::load_members(Cx& cx) {
  // The first load is asked for while the view already shows it as running.
  if (busy && task_.valid()) return;
  start(
      "正在读取课程成员…",
      [client = client, tenant = tenant_id, course = course_id] {
        return load_course_members(client, tenant, course);
      },
      cx);
}

void MembersView::send_invitation(Cx& cx) {
  // Copied into a string of its own, because the closure below keeps the address after the field's
  // text may have changed.
  std::string email(base::utf8::trim_white_space(cx.read(email_input).text()));
  if (email.empty()) {
    notice = "请先填写对方邮箱";
    notice_is_error = true;
    cx.notify();
    return;
  }
  // The earlier invitation is forgotten once a new address is accepted, so after a failure it does
  // not stand for this attempt.
  last_invited_email.reset();
  if (busy) return;
  start(
      "正在发送邀请…",
      [client = client, tenant = tenant_id, course = course_id, email = std::move(email)] {
        return post_invitation(client, tenant, course, email);
      },
      cx);
}

void MembersView::change_enrollment(CourseMember member, Cx& cx) {
  if (member.enrollment.role != "student") return;
  // Decided before the member is moved into the closure below. The background task works out the
  // direction again from its copy.
  const bool restore = is_restore(member);
  if (restore && !member.account_available) return;
  if (busy) return;
  start(
      restore ? "正在恢复报名…" : "正在移除学生…",
      [client = client, tenant = tenant_id, course = course_id, member = std::move(member)] {
        return set_status_and_reload(client, tenant, course, member);
      },
      cx);
}

void MembersView::apply_result(MembersTaskResult result, Cx& cx) {
  // Done for each outcome: the buttons work again and an open confirmation closes, even after a
  // failure.
  busy = false;
  pending_change.reset();
  std::visit(
      [&](auto& r) {
        using R = std::decay_t<decltype(r)>;
        // A failure leaves `members` and `loaded` as they were, so the last list stays on screen
        // under the error.
        if constexpr (std::is_same_v<R, Failed>) {
          notice = std::move(r.text);
          notice_is_error = true;
        } else if constexpr (std::is_same_v<R, Invited>) {
          last_invited_email = std::move(r.email);
          notice = "邀请已发送，等待对方同意（48 小时内有效）";
          notice_is_error = false;
        } else {
          // The list is replaced as a whole, so indices taken from the old one may no longer fit.
          members = std::move(r.members);
          loaded = true;
          notice = std::move(r.notice);
          notice_is_error = false;
        }
      },
      result);
  cx.notify();
}

void MembersView::confirm_first_student(Cx& cx) {
  auto first = std::ranges::find_if(
      members, [](const CourseMember& m) { return m.enrollment.role == "student"; });
  // With no student listed, any earlier confirmation is closed too, which check_confirmed_change
  // then reports as its error.
  if (first == members.end())
    pending_change.reset();
  else
    pending_change = *first;
  cx.notify();
}

std::size_t MembersView::students_in_course() const {
  return static_cast<std::size_t>(std::ranges::count_if(members, [](const CourseMember& m) {
    return m.enrollment.role == "student" && m.enrollment.status == "active";
  }));
}

std::size_t MembersView::removed_students() const {
  return static_cast<std::size_t>(std::ranges::count_if(members, [](const CourseMember& m) {
    return m.enrollment.role == "student" && m.enrollment.status == "removed";
  }));
}

std::expected<void, std::string> check_confirmed_change(gui::App& app, gui::AnyWindowHandle window,
                                                        const gui::Entity<MembersView>& view) {
  // Three separate steps: the confirmation must be set before the frame is drawn, and the view's
  // update must have ended before the window draws it.
  view.update(app, [](MembersView& v, MembersView::Cx& cx) { v.confirm_first_student(cx); });
  auto drawn = app.update_window(window, [](gui::Window& w, gui::App& a) { w.draw(a); });
  if (!drawn) return std::unexpected(drawn.error());
  return view.update(app,
                     [](MembersView& v, MembersView::Cx& cx) -> std::expected<void, std::string> {
                       if (!v.pending_change)
                         return std::unexpected("confirmation must be shown before change");
                       // The member is passed by value, so the stored one can be reset later. The
                       // empty success below means the change was handed on, not that the service
                       // has answered.
                       v.change_enrollment(*v.pending_change, cx);
                       return {};
                     });
}

}  // namespace workspace::members
