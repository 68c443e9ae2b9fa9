/*
 * Prepares and reads test state on the classroom service through blocking requests, with its
 * settings taken from the environment. Most failures end in unwrap or check_support::fail, so the
 * functions return plain values and later steps run only when the earlier ones held; the
 * diagnostics upload reports a bool instead. Joining takes a client that is already signed in as
 * the identity that is to enter the room, so sign-in comes before join throughout.
 */
#include "desktop/product/check/fixtures.hpp"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "core/base/utf8.hpp"
#include "core/base/uuid.hpp"
#include "core/control/account_data.hpp"
#include "core/control/dev_login.hpp"
#include "core/control/materials/library.hpp"
#include "core/control/scene/objects.hpp"
#include "core/control/service_address.hpp"
#include "core/media_diagnostics/sending/upload.hpp"
#include "core/realtime/room_link/room_link.hpp"
#include "desktop/check_support/failure.hpp"

namespace product::check {

namespace {

using check_support::unwrap;
using control::room::RoomClient;

// Gives failures that are found by hand the unwrap prefix followed by the reason.
[[noreturn]] void failed_result(std::string_view error) {
  check_support::fail(std::string(check_support::kErrUnwrapped) + ": " + std::string(error));
}

// may_open is passed straight on; the callers here give true only for the media teacher.
RoomClient join(const control::ControlClient& client, std::string_view studio,
                std::string_view lesson, bool may_open, std::string_view device) {
  return unwrap(RoomClient::join_default(realtime::room_link::opener(), client, studio, lesson,
                                         may_open, device));
}

}  // namespace

// The value is copied at once, because a later change to the environment may invalidate the
// pointer from getenv. A variable that is set but empty passes.
std::string check_setting(const char* name) {
  const char* value = std::getenv(name);
  if (!value) failed_result("environment variable not found");
  std::string text(value);
  if (!base::utf8::is_valid(text)) failed_result("environment variable was not valid unicode");
  return text;
}

// The ranges are written out because isalnum depends on the locale. "student-2" passes, while
// "a/b", "a.b" and an empty text fail; the empty text needs its own test because all_of is true
// for an empty range.
std::string media_role() {
  std::string role = check_setting("WEXA_MEDIA_ROLE");
  const bool plain = !role.empty() && std::all_of(role.begin(), role.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
  });
  if (!plain) check_support::fail("WEXA_MEDIA_ROLE may hold only letters, digits, '_' and '-'");
  return role;
}

// The match is exact: "Teacher" and "teacher-2" are valid role texts but count as students.
bool is_media_teacher(std::string_view role) {
  return role == "teacher";
}

// Every role text but the teacher's shares one sign-in word, so "student-1" and "student-2" both
// sign in as "student".
std::string_view sign_in_role(std::string_view role) {
  return is_media_teacher(role) ? "teacher" : "student";
}

control::ControlClient signed_in_client(std::string_view role_word) {
  auto client = unwrap(control::ControlClient::create(check_setting("WEXA_CLASSROOM_URL")));
  unwrap(control::dev_login(client, role_word));
  return client;
}

// The role decides both the sign-in word and whether the class may be opened: "student-1" signs in
// as "student" and passes may_open as false.
RoomClient join_media_class() {
  auto client = unwrap(control::ControlClient::create(check_setting("WEXA_CLASSROOM_URL")));
  const std::string role = media_role();
  unwrap(control::dev_login(client, sign_in_role(role)));
  const std::string studio = check_setting("WEXA_MEDIA_TENANT");
  const std::string lesson = check_setting("WEXA_MEDIA_LESSON");
  // A new id for each call keeps processes apart when they sign in with the same word.
  const std::string device = base::Uuid::new_v4().to_string();
  return join(client, studio, lesson, is_media_teacher(role), device);
}

// Signs in a client of its own for this one request. The reply is dropped, so only a failed
// request is noticed.
void create_lesson(std::string_view studio, const base::json::Json& body) {
  const auto client = signed_in_client("teacher");
  const auto path = unwrap(control::tenant_path(studio, "lessons"));
  unwrap(client.request<base::json::Json>("POST", path, body));
}

// Takes two requests: the library listing gives summaries, and the first one with the title
// supplies the id for fetching the full preparation, whose items hold the stages.
std::vector<model::preparation::LessonStage> imported_item_stages(
    const control::ControlClient& client, std::string_view studio, std::string_view course) {
  const auto library = unwrap(control::materials::list_course_library(client, studio, course));
  const auto found =
      std::find_if(library.preparations.begin(), library.preparations.end(),
                   [](const auto& summary) { return summary.title == kImportedPreparationTitle; });
  if (found == library.preparations.end())
    check_support::fail(std::string(check_support::kNoneUnwrapped));
  const auto preparation = unwrap(control::materials::get_preparation(client, studio, found->id));
  std::vector<model::preparation::LessonStage> stages;
  stages.reserve(preparation.items.size());
  for (const auto& item : preparation.items) stages.push_back(item.stage);
  return stages;
}

bool upload_diagnostics(const control::ControlClient& client, std::string_view studio,
                        std::string_view device) {
  return media_diagnostics::upload(client, studio, device);
}

// Asks through the room handle of a joined class and keeps only the stage from the reply.
model::preparation::LessonStage read_class_stage(const control::room::RoomHandle& handle) {
  return unwrap(control::scene::fetch_stage(handle)).stage;
}

// Signs in and joins but enrols nobody, unlike enroll_and_join_student.
RoomClient join_as_student(std::string_view studio, std::string_view lesson,
                           std::string_view device) {
  return join(signed_in_client("student"), studio, lesson, false, device);
}

// expectedVersion is the text "0", not a number; only userId changes between calls.
base::json::Json enrolment_body(std::string_view user_id) {
  base::json::Json body = base::json::Json::object();
  body["userId"] = std::string(user_id);
  body["role"] = "student";
  body["status"] = "active";
  body["expectedVersion"] = "0";
  return body;
}

// The order matters. The student signs in first because the user id for the enrolment is read from
// its own account data; the teacher's client then sends the enrolment, and only after that
// succeeds does the same student client join.
RoomClient enroll_and_join_student(const control::ControlClient& teacher, std::string_view studio,
                                   std::string_view course, std::string_view lesson,
                                   std::string_view device) {
  const auto student = signed_in_client("student");
  const auto own = unwrap(control::load_account_data(student, std::nullopt));
  const auto path = unwrap(control::tenant_path(
      studio, "courses/" + control::path_segment(std::string(course)) + "/enrollments"));
  unwrap(teacher.request<base::json::Json>("PUT", path, enrolment_body(own.account.user.id)));
  return join(student, studio, lesson, false, device);
}

}  // namespace product::check
