/*
 * Builds the class through the teacher's client in dependent steps, where each answer supplies ids
 * for the next. The two accounts give the tenant and the user ids, the new course's id goes into
 * the enrollment, the pictures and the lesson, and the published preparation yields the board
 * sources. The first failing step ends the work with an error that says what failed, and what
 * earlier steps created stays on the service. The two shorter overloads only choose whether a
 * service is passed along.
 */
#pragma once
// A class on the local classroom service for tests and bench programs: a course the signed-in
// teacher teaches with the student enrolled, optionally a preparation of pictures published for
// it, and a lesson ten hours ahead.
#include <chrono>
#include <expected>
#include <string>
#include <vector>

#include "core/base/rfc3339.hpp"
#include "core/control/account_data.hpp"
#include "core/control/materials/library.hpp"
#include "core/control/service_address.hpp"
#include "desktop/cloud_scene/operations.hpp"
#include "local_service.hpp"

namespace testing_support {

// Handed to the caller only when all steps succeeded, so its ids are filled in; `pictures` is
// empty when no names were given.
struct LocalClass {
  std::string tenant;
  std::string course_id;
  std::string lesson_id;
  // One per picture, in the preparation's order: what the board inserts.
  std::vector<model::board::Source> pictures;
};

// `service` is needed only for pictures (it stores their files); a class of a service this
// process did not start has none. `picture_hex`: the pictures' bytes as hexadecimal digits, for
// a class whose boards decode them; the service's placeholder bytes without.
inline std::expected<LocalClass, std::string> make_local_class(
    LocalService* service, const control::ControlClient& teacher,
    const control::ControlClient& student, const std::string& title,
    const std::vector<std::string>& picture_names, const std::string& picture_hex = {}) {
  using base::json::Json;
  namespace mat = control::materials;
  auto teacher_account = control::load_account_data(teacher, std::nullopt);
  auto student_account = control::load_account_data(student, std::nullopt);
  // The teacher's studio becomes the tenant of every later request, so an account without one
  // cannot be used; of the student only the user id is needed.
  if (!teacher_account || !teacher_account->studio)
    return std::unexpected(std::string("no teacher account"));
  if (!student_account) return std::unexpected(std::string("no student account"));
  LocalClass out;
  out.tenant = *teacher_account->studio;
  // The empty rest gives the tenant's common prefix, to which "courses" and "lessons" are joined
  // without a slash of their own.
  const std::string studio = *control::tenant_path(out.tenant, "");
  auto course = teacher.request<Json>(
      "POST", studio + "courses",
      Json{{"title", title}, {"teacherIds", Json::array({teacher_account->account.user.id})}});
  if (!course) return std::unexpected("course: " + course.error());
  out.course_id = (*course)["id"];
  auto enrolled = teacher.request<Json>("PUT", studio + "courses/" + out.course_id + "/enrollments",
                                        Json{{"userId", student_account->account.user.id},
                                             {"role", "student"},
                                             {"status", "active"},
                                             {"expectedVersion", "0"}});
  if (!enrolled) return std::unexpected("enrollment: " + enrolled.error());

  // Without names this whole part is skipped: no preparation is made and `service` may be null.
  if (!picture_names.empty()) {
    if (service == nullptr)
      return std::unexpected(std::string("pictures need the service's own files"));
    Json add = Json::array();
    for (const std::string& name : picture_names) {
      Json asset{{"courseId", out.course_id}, {"name", name}};
      // The same bytes serve as original and thumbnail, so both decode to the same picture.
      if (!picture_hex.empty()) asset["originalHex"] = asset["thumbnailHex"] = picture_hex;
      add.push_back(std::move(asset));
    }
    // The files must be on the service before the library is fetched below, since the preparation
    // is filled from that listing.
    service->assets(Json{{"add", add}});
    auto prep = mat::create_preparation(teacher, out.tenant, out.course_id, title);
    if (!prep) return std::unexpected("preparation: " + prep.error());
    auto library = cloud_scene::fetch_course_library(teacher, out.tenant, out.course_id);
    if (!library) return std::unexpected("library: " + library.error());
    // Takes every asset without comparing names, which relies on the course having just been
    // created. The items follow the library's order, which need not be that of `picture_names`.
    for (const auto& asset : library->assets) {
      auto manifest = mat::get_manifest(teacher, out.tenant, asset);
      if (!manifest) return std::unexpected("manifest: " + manifest.error());
      prep->items.push_back(*manifest);
    }
    if (auto saved = mat::save_preparation(teacher, out.tenant, *prep); !saved)
      return std::unexpected("save: " + saved.error());
    // Publishing works from the preparation as the service stored it, not from the local copy
    // edited above.
    auto stored = mat::get_preparation(teacher, out.tenant, prep->id);
    if (!stored) return std::unexpected("read back: " + stored.error());
    auto published = mat::publish_preparation(teacher, out.tenant, *stored);
    if (!published) return std::unexpected("publish: " + published.error());
    // The sources are built from the published snapshot, because each one names the snapshot's id
    // and an item's id within it besides the asset version and manifest.
    auto version = cloud_scene::fetch_preparation_snapshot(teacher, out.tenant, *published);
    if (!version) return std::unexpected("version: " + version.error());
    for (const auto& item : version->items) {
      out.pictures.push_back(model::board::Source{model::board::Source::File{
          item.asset_version_id, item.manifest_id, *base::Uuid::parse(*published), item.id}});
    }
  }

  // Counted from the present, so the lesson lies ahead whenever the test runs: made at 08:00 UTC,
  // it starts at 18:00 and ends at 18:45 UTC.
  const auto starts = std::chrono::system_clock::now() + std::chrono::hours(10);
  const auto ms = [](auto t) {
    // Cuts the clock's finer ticks down to whole milliseconds since the epoch, the unit passed to
    // format_utc.
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
  };
  auto lesson = teacher.request<Json>(
      "POST", studio + "lessons",
      Json{{"courseId", out.course_id},
           {"title", title + "课"},
           {"startsAt", base::rfc3339::format_utc(ms(starts))},
           {"endsAt", base::rfc3339::format_utc(ms(starts + std::chrono::minutes(45)))},
           {"timeZone", "Asia/Shanghai"}});
  if (!lesson) return std::unexpected("lesson: " + lesson.error());
  out.lesson_id = (*lesson)["id"];
  return out;
}

// For callers that hold the service: it passes the address on, so the null check for pictures
// cannot fail here.
inline std::expected<LocalClass, std::string> make_local_class(
    LocalService& service, const control::ControlClient& teacher,
    const control::ControlClient& student, const std::string& title,
    const std::vector<std::string>& picture_names = {}, const std::string& picture_hex = {}) {
  return make_local_class(&service, teacher, student, title, picture_names, picture_hex);
}
// For a service started elsewhere: the null pointer is acceptable because the list of names is
// empty, so the picture steps never run.
inline std::expected<LocalClass, std::string> make_local_class(
    const control::ControlClient& teacher, const control::ControlClient& student,
    const std::string& title) {
  return make_local_class(nullptr, teacher, student, title, {});
}

}  // namespace testing_support
