#pragma once
// A course's members, and taking a student out of a course or back in.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "core/control/control_client.hpp"
#include "core/model/service/account.hpp"

namespace control {

using CourseMember = model::service::CourseMember;
using Enrollment = model::service::Enrollment;

// Every page of "courses/{course}/enrollments" of the studio, in the service's order.
std::expected<std::vector<CourseMember>, std::string> list_enrollments(const ControlClient& client,
                                                                       std::string_view tenant,
                                                                       std::string_view course);

// The PUT body: "userId", "role" (always "student"), "status" and "expectedVersion" (the
// enrolment's version as last listed, unchanged), in that order.
Json enrollment_change(const Enrollment& enrollment, bool active);

// PUTs the change; the answer is read as any JSON value and dropped.
std::expected<void, std::string> set_enrollment_status(const ControlClient& client,
                                                       std::string_view tenant,
                                                       std::string_view course,
                                                       const Enrollment& enrollment, bool active);

}  // namespace control
