#pragma once
// The studio's study records: every student with their figures, and one student's full record.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "core/control/control_client.hpp"
#include "core/model/service/profile.hpp"
#include "core/model/service/roster.hpp"

namespace control::study {

using Profile = model::service::Profile;
using Roster = model::service::Roster;
using StudyCourse = model::service::StudyCourse;

// GET "study/students?since={since}" of the studio; `since` in Unix milliseconds.
std::expected<Roster, std::string> load_roster(const ControlClient& client, std::string_view tenant,
                                               std::int64_t since);
// GET "study/students/{student}?since={since}"; "学生编号无效" for an id that is no UUID.
std::expected<Profile, std::string> load_student(const ControlClient& client,
                                                 std::string_view tenant, std::string_view student,
                                                 std::int64_t since);

// Whether one of the course's teachers has exactly this user id.
bool has_teacher(const StudyCourse& course, std::string_view user_id);

}  // namespace control::study
