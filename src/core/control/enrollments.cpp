/*
 * Lists a course's members and changes a student's status in the course. Both calls take their
 * path from enrollments_path and return its error before sending anything when it gives none. A
 * change is built from the enrolment the caller holds, so its version is the one the caller last
 * saw.
 */
#include "core/control/enrollments.hpp"

#include "core/control/paging.hpp"
#include "core/control/studio_path.hpp"

namespace control {
namespace {

std::expected<std::string, std::string> enrollments_path(std::string_view tenant,
                                                         std::string_view course) {
  return studio_path(tenant, "courses/{}/enrollments", {course});
}

}  // namespace

std::expected<std::vector<CourseMember>, std::string> list_enrollments(const ControlClient& client,
                                                                       std::string_view tenant,
                                                                       std::string_view course) {
  auto path = enrollments_path(tenant, course);
  if (!path) return std::unexpected(path.error());
  return client.get_all_pages<CourseMember>(*path);
}

Json enrollment_change(const Enrollment& enrollment, bool active) {
  Json body = Json::object();
  body["userId"] = enrollment.user_id;
  body["role"] = "student";
  // Removal is a status, not a deletion: for an enrolment at version 3, false sends "removed" with
  // expectedVersion 3, and true sends "active" the same way.
  body["status"] = active ? "active" : "removed";
  body["expectedVersion"] = enrollment.version;
  return body;
}

std::expected<void, std::string> set_enrollment_status(const ControlClient& client,
                                                       std::string_view tenant,
                                                       std::string_view course,
                                                       const Enrollment& enrollment, bool active) {
  auto path = enrollments_path(tenant, course);
  if (!path) return std::unexpected(path.error());
  // request leaves the key mode at its default, so this PUT goes out with an Idempotency-Key.
  auto answer = client.request<Json>("PUT", *path, enrollment_change(enrollment, active));
  if (!answer) return std::unexpected(answer.error());
  return {};
}

}  // namespace control
