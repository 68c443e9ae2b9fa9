/*
 * Answers the product check's questions about course membership and performs its invitation steps.
 * Each question is a plain predicate over a view or a room state, with a window version that
 * fetches the live object inside one update and applies the predicate. The actions fill in the
 * view's own address field and use its own sending; their outcome is read back later with
 * invitation_sent_to_student. A false answer means "not so at this moment", while an error means
 * the window step itself failed.
 */
#include "desktop/product/check/members_steps.hpp"

#include <algorithm>

#include "core/checks/course_invitation.hpp"
#include "core/realtime/client/checkpoints.hpp"
#include "desktop/check_support/waits.hpp"
#include "desktop/product/check/in_window.hpp"

namespace product::check {

namespace {

using workspace::members::MembersView;

// An empty value for window steps that have nothing to report; done() drops it again.
struct Done {};

// Keeps the error text and discards the empty value, so callers see a plain success or failure.
std::expected<void, std::string> done(std::expected<Done, std::string> answer) {
  if (!answer) return std::unexpected(answer.error());
  return {};
}

// Guards the predicates below: while the view loads, works or shows an error, its contents are not
// taken as an answer.
bool idle(const MembersView& view) {
  return view.loaded && !view.busy && !view.notice_is_error;
}

// False for a missing key and for a value that is not a string. The type is checked before
// get_ref, which needs a string.
bool is_text(const base::json::Json& record, const char* key, std::string_view text) {
  const base::json::Json* value = base::json::member(record, key);
  return value && value->is_string() && value->get_ref<const std::string&>() == text;
}

void set_invite_address(const Members& members, gui::App& app) {
  const auto input = app.read(members).email_input;
  // The handle is copied out of the view first, so the update below works on the input without
  // holding on to the view.
  const std::string address = checks::test_student_email();
  app.update(input, [&](workspace::input::TextInput& t, workspace::input::TextInput::Cx& cx) {
    t.set_text(address, cx);
  });
}

}  // namespace

bool roster_shows_status(const MembersView& view, std::string_view status) {
  if (!idle(view)) return false;
  const auto student =
      std::ranges::find(view.members, std::string_view("student"),
                        [](const auto& m) { return std::string_view(m.enrollment.role); });
  // A roster without a student answers false; the end test must come before the status is read.
  return student != view.members.end() && student->enrollment.status == status;
}

std::expected<bool, std::string> roster_shows_status(gui::App& app, gui::AnyWindowHandle window,
                                                     const Members& members,
                                                     std::string_view status) {
  return in_update<bool>(app, window, [&](gui::Window& w, gui::App& a) {
    check_support::force_frame(w, a);
    return roster_shows_status(a.read(members), status);
  });
}

// `left` is required first, so a client still running gives false whatever its notice says. After
// that, either sign is enough: a stopped client with status "removed" gives true, while one with
// status "present" and some other notice gives false.
bool live_access_revoked(const control::room::RoomState& state) {
  if (!state.left) return false;
  const bool refused = state.sync_notice == realtime::client::kAccessRevokedNotice;
  // A participant record without a status says nothing either way.
  const base::json::Json* status = base::json::member(state.participant, "status");
  // The string test is needed beside is_text, which is also false for a non-string; without it a
  // numeric status would count as gone.
  const bool gone =
      status && status->is_string() && !is_text(state.participant, "status", "present");
  return refused || gone;
}

std::expected<bool, std::string> live_access_revoked(gui::App& app, gui::AnyWindowHandle window,
                                                     const gui::Entity<ClassView>& student) {
  return in_update<bool>(app, window, [&](gui::Window&, gui::App& a) {
    return live_access_revoked(a.read(student).room.state());
  });
}

bool invitation_sent_to(const MembersView& view, std::string_view address) {
  return idle(view) && view.last_invited_email && *view.last_invited_email == address;
}

std::expected<bool, std::string> invitation_sent_to_student(gui::App& app,
                                                            gui::AnyWindowHandle window,
                                                            const Members& members) {
  return in_update<bool>(app, window, [&](gui::Window& w, gui::App& a) {
    check_support::force_frame(w, a);
    return invitation_sent_to(a.read(members), checks::test_student_email());
  });
}

std::expected<void, std::string> type_invite_address(gui::App& app, gui::AnyWindowHandle window,
                                                     const Members& members) {
  return done(in_update<Done>(app, window, [&](gui::Window&, gui::App& a) {
    set_invite_address(members, a);
    return Done{};
  }));
}

// Fills in the address itself, so it does not depend on type_invite_address having run, and sends
// in the same update, so nothing can change the field in between. Success here means that sending
// was asked for, not that the invitation went out.
std::expected<void, std::string> send_course_invitation(gui::App& app, gui::AnyWindowHandle window,
                                                        const Members& members) {
  return done(in_update<Done>(app, window, [&](gui::Window&, gui::App& a) {
    set_invite_address(members, a);
    a.update(members, [](MembersView& v, MembersView::Cx& cx) { v.send_invitation(cx); });
    return Done{};
  }));
}

}  // namespace product::check
