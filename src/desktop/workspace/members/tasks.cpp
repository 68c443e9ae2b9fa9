/*
 * Performs the members view's service calls and turns each outcome into one MembersTaskResult. A
 * plain load and a change both end in a freshly listed set of members, while an invitation returns
 * just the address. The functions keep no state between calls, and errors come back as Failed.
 */
#include "desktop/workspace/members/tasks.hpp"

#include "core/control/studio_path.hpp"

namespace workspace::members {

bool is_restore(const CourseMember& member) {
  return member.enrollment.status == "removed";
}

const char* change_done_text(bool restore) {
  return restore ? "报名已恢复，可参加后续课堂" : "学生已移除，课堂访问已撤销";
}

MembersTaskResult load_course_members(const control::ControlClient& client,
                                      const std::string& tenant, const std::string& course) {
  auto listed = control::list_enrollments(client, tenant, course);
  if (!listed) return Failed{listed.error()};
  return Loaded{std::move(*listed), ""};
}

MembersTaskResult post_invitation(const control::ControlClient& client, const std::string& tenant,
                                  const std::string& course, const std::string& email) {
  // The path is built first, and if that fails its error is returned and no request is sent.
  auto path = control::studio_path(tenant, "invitations");
  if (!path) return Failed{path.error()};
  control::Json body = control::Json::object();
  body["role"] = "student";
  body["courseId"] = course;
  body["email"] = email;
  auto answer = client.request<control::Json>("POST", *path, body);
  if (!answer) return Failed{answer.error()};
  return Invited{email};
}

MembersTaskResult set_status_and_reload(const control::ControlClient& client,
                                        const std::string& tenant, const std::string& course,
                                        const CourseMember& member) {
  // The direction comes from the status the caller's copy holds, not from a new look at the
  // service.
  const bool restore = is_restore(member);
  auto changed = control::set_enrollment_status(client, tenant, course, member.enrollment, restore);
  // Nothing was changed as far as the service reported, so the error stands alone, without the
  // success text.
  if (!changed) return Failed{changed.error()};
  auto listed = control::list_enrollments(client, tenant, course);
  // After a removal this reads as the removal's success text, "；", then the list's error. The view
  // shows it as an error and keeps its old list.
  if (!listed) return Failed{std::string(change_done_text(restore)) + "；" + listed.error()};
  return Loaded{std::move(*listed), change_done_text(restore)};
}

}  // namespace workspace::members
