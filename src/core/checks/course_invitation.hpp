#pragma once
// The course and invitation self-check ("--control-smoke"): a teacher's course, an e-mail
// invitation the student accepts, a lesson rescheduled under version rules and cancelled, a
// second lesson run live (the live room check), the class closed and the course archived.
#include <expected>
#include <string>

#include "core/checks/live_parts.hpp"

namespace checks {

inline constexpr const char* kControlSmokeOk =
    "CONTROL_SMOKE_OK actual_postgresql=true teacher_student=true unicode=true enrollment=true "
    "schedule=true authorization=true version_conflict=true";

// The address the test student signs in with: WEXA_TEST_STUDENT_EMAIL, the same setting the
// local service reads, else its default.
std::string test_student_email();

std::expected<void, std::string> run_course_invitation_check(const LiveParts& live);

}  // namespace checks
