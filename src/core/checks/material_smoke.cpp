/*
 * Runs the materials check in two stages, with a teacher and a student client against one service.
 * The first stage uploads pictures, builds and publishes a preparation, and returns a Library with
 * the clients, ids and bytes that the second stage needs. The second stage enrols the student,
 * joins both clients to a new lesson and carries one picture through add, move and removal,
 * watching the shared scene at each revision. Steps depend on the ones before them, and the first
 * failure ends the run with its text. The final result lines are printed only after both stages
 * pass.
 */
#include "core/checks/material_smoke.hpp"

#include <chrono>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/base/rfc3339.hpp"
#include "core/base/uuid.hpp"
#include "core/checks/pictures.hpp"
#include "core/checks/pump.hpp"
#include "core/checks/refusal.hpp"
#include "core/checks/settings.hpp"
#include "core/checks/upload_together.hpp"
#include "core/control/account_data.hpp"
#include "core/control/dev_login.hpp"
#include "core/control/materials/library.hpp"
#include "core/control/materials/reads.hpp"
#include "core/control/scene/materials.hpp"
#include "core/control/scene/objects.hpp"
#include "core/control/service_address.hpp"

namespace checks {
using namespace control;
namespace {

using base::json::member_or_null;
using Failure = std::unexpected<std::string>;
using Done = std::expected<void, std::string>;

// The class's pictures through the realtime grant; control::materials::image_read_grant checks them
// against the manifest itself.
class GrantedFiles final : public control::scene::MaterialFiles {
 public:
  std::expected<std::vector<std::uint8_t>, std::string> image_read_grant(
      const ControlClient& control, std::string_view tenant, const Json& manifest,
      const Json& grant_source, control::scene::Progress&) override {
    return control::materials::image_read_grant(control, tenant, manifest, grant_source);
  }
  // Here an error, and in cached_folder below an empty answer, mean that this object offers
  // nothing from local storage. The only bytes it can supply are those of image_read_grant.
  std::expected<control::scene::Rendition, std::string> original_rendition(const Json&) override {
    return std::unexpected(std::string("no local rendition"));
  }
  std::expected<void, std::string> check_rendition(const Json&,
                                                   std::span<const std::uint8_t>) override {
    return {};
  }
  std::optional<std::filesystem::path> cached_folder(std::string_view, std::string_view) override {
    return std::nullopt;
  }
};

// Reads the whole file in binary mode, because the bytes are later compared one for one with what
// the service returns. An empty file gives an empty vector, not an error.
std::expected<std::vector<std::uint8_t>, std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Failure("fixture read failed");
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  if (in.bad()) return Failure("fixture read failed");
  return bytes;
}

// Accepts only a JSON string: a missing member, null or a number gives the error text in what. An
// empty string passes, so a caller that needs content has to test for it.
std::expected<std::string, std::string> text_member(const Json& value, const char* key,
                                                    const char* what) {
  const auto& member = member_or_null(value, key);
  if (!member.is_string()) return Failure(std::string(what));
  return member.get<std::string>();
}

// Fractions below a millisecond are cut off, not rounded: 1.2349 s after the epoch is formatted as
// 1234 ms.
std::string rfc3339_utc(std::chrono::system_clock::time_point at) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch());
  return base::rfc3339::format_utc(ms.count());
}

// Gives every bad id the same error text, so the message does not tell which of the ids failed to
// parse.
std::expected<base::Uuid, std::string> uuid_of(std::string_view text) {
  auto id = base::Uuid::parse(text);
  if (!id) return Failure("material source id is not a UUID");
  return *id;
}

// The same shape is sent to the service and later compared as a whole with the placement the
// student sees, so a key added here must also come back in the scene.
Json placement(int x, int y, int width, int height, int z) {
  return Json{{"x", x}, {"y", y}, {"width", width}, {"height", height}, {"zIndex", z}};
}

// Turns items into JSON so two lists can be compared in full. Order counts: the same two items
// swapped make unequal arrays, which is what lets the check notice a lost reorder.
Json wire_items(const std::vector<model::preparation::Item>& items) {
  Json list = Json::array();
  for (const auto& item : items) list.push_back(item.serialize());
  return list;
}

// What the first stage hands to the second. It is filled by position at the end of library_steps,
// and several neighbours are plain strings, so swapping two fields here would compile and silently
// mix up the ids.
struct Library {
  ControlClient teacher;
  std::string tenant;
  std::string course;
  std::vector<std::uint8_t> readback;
  control::materials::Preparation preparation;
  std::string snapshot;
  ControlClient student;
  std::string student_id;
  std::string teacher_id;
};

// Steps up to the student's sign-in.
std::expected<Library, std::string> library_steps(const std::string& address,
                                                  const std::string& fixture,
                                                  const control::materials::CancelFlag& cancel) {
  auto teacher = ControlClient::create(address, observed_options());
  if (!teacher) return Failure(teacher.error());
  if (auto in = dev_login(*teacher, "teacher"); !in) return Failure(in.error());
  // No studio is named, so the account data has to supply one. Without it the run stops here,
  // since the later paths are built from the tenant.
  auto account = load_account_data(*teacher, std::nullopt);
  if (!account) return Failure(account.error());
  if (!account->studio) return Failure("missing tenant");
  const std::string tenant = *account->studio;
  const std::string teacher_id = account->account.user.id;

  auto courses = tenant_path(tenant, "courses");
  if (!courses) return Failure(courses.error());
  // Each run creates its own course, with the signed-in teacher as its only listed teacher, and
  // takes the id from the answer.
  auto course_answer = teacher->request<Json>(
      "POST", *courses,
      Json{{"title", "Vorn 云端素材验收"}, {"teacherIds", Json::array({teacher_id})}});
  if (!course_answer) return Failure(course_answer.error());
  auto course = text_member(*course_answer, "id", "course answer has no id");
  if (!course) return Failure(course.error());

  control::materials::TransferProgress progress;
  auto ready = upload_quietly({.client = *teacher,
                               .tenant = tenant,
                               .course_id = *course,
                               .path = fixture,
                               .cancel = cancel,
                               .progress = progress});
  if (!ready) return Failure(ready.error());
  // An upload that returns an asset is not enough; the asset must also have a current version
  // selected.
  if (!ready->current_version_id) return Failure("ready image not selected");

  {
    auto pictures = write_same_name_pictures();
    if (!pictures) return Failure(pictures.error());
    // Two files with the same name must become two assets. Merging them into one asset, or giving
    // both the same id, fails the test below, as does either one without a current version. The
    // pictures object stays in scope until the upload has returned, because paths() comes from it.
    auto together = upload_together(*teacher, tenant, *course, pictures->paths(), cancel);
    if (!together) return Failure(together.error());
    if (together->size() != 2 || (*together)[0].id == (*together)[1].id ||
        !(*together)[0].current_version_id || !(*together)[1].current_version_id)
      return Failure("pictures sent together not kept apart");
  }

  // The downloaded bytes must equal the fixture on disk. They are also kept in the Library, so the
  // later comparison with the student's image reaches back to the same file.
  auto readback = control::materials::read_image_asset(*teacher, tenant, *course, *ready);
  if (!readback) return Failure(readback.error());
  auto original = read_file(fixture);
  if (!original) return Failure(original.error());
  if (*readback != *original) return Failure("readback bytes differ");

  auto preparation =
      control::materials::create_preparation(*teacher, tenant, *course, "植物观察 · 备课");
  if (!preparation) return Failure(preparation.error());
  // The manifest is fetched twice to place one asset in the preparation as two items. The note
  // tells them apart: the first gets one and the second has its note cleared.
  auto first = control::materials::get_manifest(*teacher, tenant, *ready);
  if (!first) return Failure(first.error());
  auto second = control::materials::get_manifest(*teacher, tenant, *ready);
  if (!second) return Failure(second.error());
  first->teacher_note = "仅老师：先提问，再展示答案";
  second->teacher_note.reset();
  preparation->items = {*first, *second};
  // A real copy, taken before the first save. By the time it is sent, two saves have gone through,
  // so it stands for a draft that missed both.
  const control::materials::Preparation stale = *preparation;

  // The service's answer replaces the local preparation after each save. Saving again from the old
  // object would make the next save as outdated as the stale copy.
  auto saved = control::materials::save_preparation(*teacher, tenant, *preparation);
  if (!saved) return Failure(saved.error());
  *preparation = std::move(*saved);
  // Guards the two indexes used by the swap, as the items now come from the service's answer.
  if (preparation->items.size() < 2) return Failure("saved preparation lost its items");
  std::swap(preparation->items[0], preparation->items[1]);
  auto reordered = control::materials::save_preparation(*teacher, tenant, *preparation);
  if (!reordered) return Failure(reordered.error());
  *preparation = std::move(*reordered);

  // Clears the recorded status right before a call that must be refused; keep other requests from
  // slipping in between. Here success would be the failure, because the stale draft would have
  // replaced the reordered one.
  forget_status();
  auto conflict = control::materials::save_preparation(*teacher, tenant, stale);
  if (auto refused = expect_http_refusal(conflict, "stale draft overwrote preparation"); !refused)
    return Failure(refused.error());

  // Reading the preparation back after the refused save shows that the stale draft left no trace:
  // items and order must match the last accepted save.
  auto fetched = control::materials::get_preparation(*teacher, tenant, preparation->id);
  if (!fetched) return Failure(fetched.error());
  if (wire_items(fetched->items) != wire_items(preparation->items))
    return Failure("preparation content differs");

  // The snapshot id must not be empty here, and it has to parse as a UUID when the scene stage
  // builds its source from it.
  auto snapshot = control::materials::publish_preparation(*teacher, tenant, *preparation);
  if (!snapshot) return Failure(snapshot.error());
  if (snapshot->empty()) return Failure("missing snapshot");

  auto student = ControlClient::create(address, observed_options());
  if (!student) return Failure(student.error());
  if (auto in = dev_login(*student, "student"); !in) return Failure(in.error());
  forget_status();
  // The student is signed in but not yet enrolled, so this request has to be refused. Enrolment
  // happens only in scene_steps; moving it ahead of this call would change what is being tested.
  auto private_library = control::materials::list_course_library(*student, tenant, *course);
  if (auto refused = expect_http_refusal(private_library, "student can read private preparation");
      !refused)
    return Failure(refused.error());
  auto student_account = load_account_data(*student, std::nullopt);
  if (!student_account) return Failure(student_account.error());

  return Library{*teacher,     tenant,    *course,  *readback,
                 *preparation, *snapshot, *student, student_account->account.user.id,
                 teacher_id};
}

// Callers ask for a handle again at each new step instead of keeping one through the waits and the
// forced cut. A room that cannot give one ends the step with its error text.
std::expected<room::RoomHandle, std::string> handle_of(const room::RoomClient& room) {
  return room.handle();
}

// Enrolment, the lesson and its class, and the scene steps over the loopback pair.
Done scene_steps(const LiveParts& live, Library& lib) {
  const std::string studio = "v1/tenants/" + path_segment(lib.tenant) + "/";
  auto enrolled = lib.teacher.request<Json>(
      "PUT", studio + "courses/" + path_segment(lib.course) + "/enrollments",
      Json{{"userId", lib.student_id},
           {"role", "student"},
           {"status", "active"},
           {"expectedVersion", "0"}});
  if (!enrolled) return Failure(enrolled.error());

  // Both times come from one clock reading, so the lesson lasts exactly 45 minutes. A run at 08:00
  // UTC asks for 18:00 to 18:45.
  const auto starts = std::chrono::system_clock::now() + std::chrono::hours(10);
  auto lesson =
      lib.teacher.request<Json>("POST", studio + "lessons",
                                Json{{"courseId", lib.course},
                                     {"title", "图片协同课堂"},
                                     {"startsAt", rfc3339_utc(starts)},
                                     {"endsAt", rfc3339_utc(starts + std::chrono::minutes(45))},
                                     {"timeZone", "Pacific/Auckland"}});
  if (!lesson) return Failure(lesson.error());
  auto lesson_id = text_member(*lesson, "id", "lesson answer has no id");
  if (!lesson_id) return Failure(lesson_id.error());

  // The two joins name the same lesson and differ in the client, in a fresh UUID for each, and in
  // the third value, which is true for the teacher and false for the student.
  auto teacher_room = room::RoomClient::join(
      live.open, lib.teacher,
      {lib.tenant, *lesson_id, true, base::Uuid::new_v4().to_string(), false, false});
  if (!teacher_room) return Failure(teacher_room.error());
  auto student_room = room::RoomClient::join(
      live.open, lib.student,
      {lib.tenant, *lesson_id, false, base::Uuid::new_v4().to_string(), false, false});
  if (!student_room) return Failure(student_room.error());

  // Linking needs both rooms joined. The pair below only borrows the transports, so linked must
  // stay in scope for every wait that uses the pair.
  auto linked = live.link(*teacher_room, *student_room);
  if (!linked) return Failure(linked.error());
  const PumpPair pair{*teacher_room, *student_room, linked->first.get(), linked->second.get()};

  auto teacher = handle_of(*teacher_room);
  if (!teacher) return Failure(teacher.error());
  // The scene has to start at revision "0", because the waits below count from there: the add
  // gives "1", the move "2" and the removal "3".
  auto scene = teacher->realtime->read_resource("scene");
  if (!scene) return Failure(scene.error());
  const auto& revision = member_or_null(*scene, "revision");
  if (!revision.is_string() || revision.get<std::string>() != "0")
    return Failure("new classroom scene not empty");

  // Takes the first item as it stands after the reorder. Only a source that is a published file
  // version has the ids needed below.
  const auto& item = lib.preparation.items.at(0);
  const auto* version = std::get_if<model::preparation::Source::AssetVersion>(&item.source.value);
  if (version == nullptr) return Failure("published file version missing");
  auto version_id = uuid_of(version->asset_version_id);
  auto manifest_id = uuid_of(version->manifest_id);
  auto snapshot_id = uuid_of(lib.snapshot);
  auto item_id = uuid_of(item.id);
  // All four ids are tested before any of them is dereferenced for the source; the first bad one
  // is reported.
  for (const auto* id : {&version_id, &manifest_id, &snapshot_id, &item_id})
    if (!*id) return Failure(id->error());
  const model::board::Source source{
      model::board::Source::File{*version_id, *manifest_id, *snapshot_id, *item_id}};
  // The id is chosen here, not by the service, and names the picture in every later scene call.
  const base::Uuid material = base::Uuid::new_v4();

  auto added = control::scene::add_from_preparation(*teacher, source, material,
                                                    placement(30, 60, 400, 300, 0), "0");
  if (!added) return Failure(added.error());
  // Both clients must see the new revision before the student asks for the picture, since the
  // student learns of it through the scene.
  for (const room::RoomClient* watched : {&*student_room, &*teacher_room})
    if (auto seen = wait_until(pair, *watched, scene_revision("1")); !seen)
      return Failure(seen.error());

  GrantedFiles files;
  {
    auto student = handle_of(*student_room);
    if (!student) return Failure(student.error());
    control::scene::Progress progress;
    auto image = control::scene::material_bytes(*student, files, material.to_string(), progress);
    if (!image) return Failure(image.error());
    if (*image != lib.readback) return Failure("student scene image differs");
  }

  const Json moved_to = placement(180, 90, 500, 375, 2);
  {
    auto student = handle_of(*student_room);
    if (!student) return Failure(student.error());
    // The student names the current revision "1", so an outdated revision cannot explain the
    // refusal. The teacher's move below sends the same placement and must still produce revision
    // "2".
    auto attempt = run_while_pumping(pair, [&] {
      return control::scene::set_placement(*student, control::scene::ObjectKind::material, material,
                                           "1", moved_to);
    });
    if (auto refused = expect_realtime_reject(attempt, "学生改动了老师控制的素材"); !refused)
      return Failure(refused.error());
  }

  auto added_revision = text_member(*added, "sceneRevision", "add answer has no scene revision");
  if (!added_revision) return Failure(added_revision.error());
  auto teacher_move = handle_of(*teacher_room);
  if (!teacher_move) return Failure(teacher_move.error());
  auto moved = control::scene::set_placement(*teacher_move, control::scene::ObjectKind::material,
                                             material, *added_revision, moved_to);
  if (!moved) return Failure(moved.error());
  auto after_move = wait_until(pair, *student_room, scene_revision("2"));
  if (!after_move) return Failure(after_move.error());
  {
    const auto& materials = member_or_null(after_move->scene_value(), "materials");
    // The array is tested first because at(0) throws on an empty one. One material was added, so
    // index 0 is the moved picture, and its whole placement must match, zIndex included.
    if (!materials.is_array() || materials.empty() ||
        member_or_null(materials.at(0), "placement") != moved_to)
      return Failure("remote placement differs");
  }

  if (disconnect_test_on()) {
    // Both leases are noted before the cut, as there is nothing to compare with afterwards. Each
    // room must come back with its own earlier lease.
    const std::string teacher_lease = teacher_room->state().leaseTerm;
    const std::string student_lease = student_room->state().leaseTerm;
    auto cut = lib.teacher.request<Json>("POST", "v1/_test/disconnect",
                                         cut_request(teacher_room->state()));
    if (!cut) return Failure(cut.error());
    if (auto back = wait_until(pair, *teacher_room, back_with_lease(teacher_lease)); !back)
      return Failure(back.error());
    if (auto back = wait_until(pair, *student_room, back_with_lease(student_lease)); !back)
      return Failure(back.error());
    print_line(kSceneReconnectOk);
  }

  // The removal names the revision from the move's answer, even when a cut came between, so a
  // reconnect must not advance the scene.
  auto moved_revision = text_member(*moved, "sceneRevision", "move answer has no scene revision");
  if (!moved_revision) return Failure(moved_revision.error());
  auto teacher_remove = handle_of(*teacher_room);
  if (!teacher_remove) return Failure(teacher_remove.error());
  if (auto removed = control::scene::remove_object(
          *teacher_remove, control::scene::ObjectKind::material, material, *moved_revision);
      !removed)
    return Failure(removed.error());
  auto after_remove = wait_until(pair, *student_room, scene_revision("3"));
  if (!after_remove) return Failure(after_remove.error());
  {
    const auto& materials = member_or_null(after_remove->scene_value(), "materials");
    // The list must still be an array and be empty. A scene without the member reads as null and
    // fails, instead of passing as removed.
    if (!materials.is_array() || !materials.empty()) return Failure("removed material retained");
  }
  {
    auto student = handle_of(*student_room);
    if (!student) return Failure(student.error());
    control::scene::Progress progress;
    // The test is reversed: getting bytes for the removed picture is the failure.
    if (control::scene::material_bytes(*student, files, material.to_string(), progress))
      return Failure("deleted classroom material downloaded");
  }
  // A link may leave the counter unset, so it is tested before the call. One oversized message
  // from either side fails the run.
  if (linked->oversized_sends && linked->oversized_sends() != 0)
    return Failure("event transport carried messages above its limit");
  teacher_room->leave();
  student_room->leave();
  return {};
}

}  // namespace

std::expected<void, std::string> run_material_smoke(const LiveParts& live) {
  const auto address = setting("WEXA_CLASSROOM_URL");
  if (!address) return Failure("missing test endpoint");
  const auto fixture = setting("WEXA_MATERIAL_FIXTURE");
  if (!fixture) return Failure("missing test image");
  // Stays false for the whole run, so no upload here is ever cancelled through it.
  const control::materials::CancelFlag cancel{false};
  auto library = library_steps(*address, *fixture, cancel);
  if (!library) return Failure(library.error());
  if (auto live_steps = scene_steps(live, *library); !live_steps) return live_steps;
  print_line(kSceneSmokeOk);
  print_line(kMaterialSmokeOk);
  return {};
}

}  // namespace checks
