#pragma once
// What the product check and the two-process media check prepare on the test classroom
// service: a joined class as the development teacher or student, a lesson, the stages of the
// imported preparation, the diagnostics upload, the class's stage and the test student enrolled.
// Each blocks on the service (run it on the background executor, inside check_support::caught)
// and fails the check with the unwrap sentence of the expectation that did not hold.
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json.hpp"
#include "core/control/control_client.hpp"
#include "core/control/room/room_client.hpp"
#include "core/model/preparation.hpp"

namespace product::check {

// The variable's value; a missing or non-UTF-8 one fails with the unwrap sentence.
std::string check_setting(const char* name);

// "WEXA_MEDIA_ROLE": the process is the teacher only for exactly "teacher". The text names
// files, so one holding anything but [A-Za-z0-9_-] (or nothing) fails the check here.
std::string media_role();
bool is_media_teacher(std::string_view role);
// The word the development sign-in takes for a role text.
std::string_view sign_in_role(std::string_view role);

// A fresh client of "WEXA_CLASSROOM_URL" signed in as the development "teacher" or "student".
control::ControlClient signed_in_client(std::string_view role_word);

// Joins "WEXA_MEDIA_LESSON" of "WEXA_MEDIA_TENANT" as the role's identity with a fresh device
// id; only the teacher may open the class.
control::room::RoomClient join_media_class();

// POSTs the lesson body under the studio as the teacher.
void create_lesson(std::string_view studio, const base::json::Json& body);

inline constexpr std::string_view kImportedPreparationTitle = "课堂导入";
// The stage of every item of the course's preparation titled "课堂导入", in item order.
std::vector<model::preparation::LessonStage> imported_item_stages(
    const control::ControlClient& client, std::string_view studio, std::string_view course);

// Sends the diagnostics logs; whether the service took every one that was due.
bool upload_diagnostics(const control::ControlClient& client, std::string_view studio,
                        std::string_view device);

model::preparation::LessonStage read_class_stage(const control::room::RoomHandle& handle);

control::room::RoomClient join_as_student(std::string_view studio, std::string_view lesson,
                                          std::string_view device);

// {"userId", "role": "student", "status": "active", "expectedVersion": "0"}, in that order.
base::json::Json enrolment_body(std::string_view user_id);
// The teacher enrols the test student in the course as active; then the student joins.
control::room::RoomClient enroll_and_join_student(const control::ControlClient& teacher,
                                                  std::string_view studio, std::string_view course,
                                                  std::string_view lesson, std::string_view device);

}  // namespace product::check
