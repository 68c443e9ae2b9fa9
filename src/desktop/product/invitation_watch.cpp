/*
 * Finds out whether an invited student has come by comparing two readings of the member list.
 * active_student_ids gives the ids to keep at sending, newcomer compares a later list with them,
 * and invitation_line words the outcome.
 */
#include "desktop/product/invitation_watch.hpp"

#include <algorithm>

namespace product {

namespace {

bool active_student(const model::service::CourseMember& member) {
  return member.enrollment.role == "student" && member.enrollment.status == "active";
}

}  // namespace

std::vector<std::string> active_student_ids(std::span<const model::service::CourseMember> members) {
  std::vector<std::string> ids;
  for (const auto& member : members)
    if (active_student(member)) ids.push_back(member.enrollment.user_id);
  return ids;
}

// With `before` {a, b} and active students a, c, b the result is c. Someone listed earlier but not
// yet active counts as new once active.
std::optional<std::string> newcomer(std::span<const model::service::CourseMember> members,
                                    std::span<const std::string> before) {
  for (const auto& member : members) {
    if (!active_student(member) ||
        std::ranges::find(before, member.enrollment.user_id) != before.end())
      continue;
    return member.display_name.empty() ? member.enrollment.user_id : member.display_name;
  }
  return std::nullopt;
}

std::string invitation_line(const std::string& email, const std::optional<InvitationWatch>& watch) {
  if (watch && watch->joined) return *watch->joined + "（" + email + "）已接受邀请，加入了本课程。";
  return "已邀请 " + email + "，等待对方同意。";
}

}  // namespace product
