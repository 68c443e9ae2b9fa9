#pragma once
// Who a lesson's held records are open to: its course's members, the course's teachers and
// its active enrolments.
#include <string>

#include "state.hpp"

namespace local_service {

// The forbidden answer for a caller outside the lesson's course.
inline constexpr const char* kNotAMember = "没有此操作权限";

// Whether `who` is a member of the lesson's course. A lesson the service holds no record of has
// no course: only a teacher of the studio reads it. Call with the state locked.
bool lesson_member(State& state, const std::string& lesson, const Identity& who);

}  // namespace local_service
