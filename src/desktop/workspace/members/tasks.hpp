#pragma once
// The members view's background work. Each task gets its own copies of the client and the ids,
// so nothing of the view is touched off the UI thread, and ends with one result.
#include <string>
#include <variant>
#include <vector>

#include "core/control/control_client.hpp"
#include "core/control/enrollments.hpp"

namespace workspace::members {

using control::CourseMember;

struct Failed {
  std::string text;
};
struct Invited {
  std::string email;
};
// A new list, with the notice to show (empty after a plain load).
struct Loaded {
  std::vector<CourseMember> members;
  std::string notice;
};
using MembersTaskResult = std::variant<Failed, Invited, Loaded>;

MembersTaskResult load_course_members(const control::ControlClient& client,
                                      const std::string& tenant, const std::string& course);
// POSTs {"role": "student", "courseId", "email"} to the studio's "invitations".
MembersTaskResult post_invitation(const control::ControlClient& client, const std::string& tenant,
                                  const std::string& course, const std::string& email);
// Removes an active student or restores a removed one, then lists the members again. When the
// change went through but the list did not come, the change's success text leads the failure,
// so the teacher does not repeat a change that was made.
MembersTaskResult set_status_and_reload(const control::ControlClient& client,
                                        const std::string& tenant, const std::string& course,
                                        const CourseMember& member);

// The change's success text, and whether a removed student is restored.
bool is_restore(const CourseMember& member);
const char* change_done_text(bool restore);

}  // namespace workspace::members
