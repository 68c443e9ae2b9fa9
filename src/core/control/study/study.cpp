/*
 * Fetches study records through a client the caller supplies: each load builds a tenant path, adds
 * the start time as a query and lets the client read the typed answer. Nothing is cached here, so
 * every call sends a request once its ids pass.
 */
#include "core/control/study/study.hpp"

#include <algorithm>

#include "core/base/uuid.hpp"
#include "core/control/studio_path.hpp"

namespace control::study {

std::expected<Roster, std::string> load_roster(const ControlClient& client, std::string_view tenant,
                                               std::int64_t since) {
  auto path = studio_path(tenant, "study/students");
  if (!path) return std::unexpected(path.error());
  return client.request<Roster>("GET", *path + "?since=" + std::to_string(since));
}

std::expected<Profile, std::string> load_student(const ControlClient& client,
                                                 std::string_view tenant, std::string_view student,
                                                 std::int64_t since) {
  // The student id is checked before the tenant id, so its error wins when both are bad.
  if (!base::Uuid::parse(student)) return std::unexpected("学生编号无效");
  auto path = studio_path(tenant, "study/students/{}", {student});
  if (!path) return std::unexpected(path.error());
  return client.request<Profile>("GET", *path + "?since=" + std::to_string(since));
}

// A course without teachers gives false.
bool has_teacher(const StudyCourse& course, std::string_view user_id) {
  return std::ranges::any_of(course.teachers,
                             [&](const auto& person) { return person.user_id == user_id; });
}

}  // namespace control::study
