#pragma once
// The product check's steps on the check course's members view and on what a removal does to the
// student's live class: the roster as the view shows it, the student's realtime client stopped by
// the service's refusal, and the invitation typed into the view and sent as its button sends it.
// The window steps run inside one update of the window ("window not found" once it is gone) and
// draw a frame first where they read the view.
#include <expected>
#include <string>
#include <string_view>

#include "core/control/room/room_state.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/product/class_view.hpp"
#include "desktop/workspace/members/members_view.hpp"

namespace product::check {

using Members = gui::Entity<workspace::members::MembersView>;

// Loaded, idle and not failed, and the first member whose role is exactly "student" has
// `status` byte for byte; later students are not looked at.
bool roster_shows_status(const workspace::members::MembersView& view, std::string_view status);
std::expected<bool, std::string> roster_shows_status(gui::App& app, gui::AnyWindowHandle window,
                                                     const Members& members,
                                                     std::string_view status);

// The realtime client has stopped and the class shows why: the service refused this
// participant's access, or the last shared state no longer has the participant present. A
// connection that only dropped does not count.
bool live_access_revoked(const control::room::RoomState& state);
std::expected<bool, std::string> live_access_revoked(gui::App& app, gui::AnyWindowHandle window,
                                                     const gui::Entity<ClassView>& student);

// Loaded, idle and not failed, and the last invitation went exactly to `address`.
bool invitation_sent_to(const workspace::members::MembersView& view, std::string_view address);
std::expected<bool, std::string> invitation_sent_to_student(gui::App& app,
                                                            gui::AnyWindowHandle window,
                                                            const Members& members);

// The invitation field holds exactly the test student's address, the caret at its end, nothing
// selected or composed.
std::expected<void, std::string> type_invite_address(gui::App& app, gui::AnyWindowHandle window,
                                                     const Members& members);
// The address typed, then the view's own sending.
std::expected<void, std::string> send_course_invitation(gui::App& app, gui::AnyWindowHandle window,
                                                        const Members& members);

}  // namespace product::check
