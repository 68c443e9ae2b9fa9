#pragma once
// The route groups of the account, course and class operations, registered together.
#include "routes.hpp"

namespace local_service {

void add_enrollment_routes(Routes& routes, State& state);
void add_quick_routes(Routes& routes, State& state);
void add_menu_routes(Routes& routes, State& state);
void add_literacy_routes(Routes& routes, State& state);
// With test controls: memberships, quick-class settings and the literacy counters.
void add_class_control_routes(Routes& routes, State& state);

// The course's enrolments, made from the member fixture on first use: the teacher and the
// student, both active at version "1". Call with the state locked.
std::vector<Json>& course_enrollments(State& state, const std::string& course);

// Courses and lessons the self-checks create; /_control/checks with test controls.
void add_check_routes(Routes& routes, State& state, bool test_controls);
// With test controls: "/v1/_test/disconnect", which cuts the caller's classes' connections.
void add_disconnect_routes(Routes& routes, State& state);

}  // namespace local_service
