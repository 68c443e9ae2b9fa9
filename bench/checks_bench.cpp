// The service self-checks as the product runs them: each check is started as a child of its own
// against a fresh local classroom service, and timed from start to exit (median of 3). Beside
// them, in this process, the time from the teacher's placing of a material to the student's
// scene at revision "1" over the loopback pair (median of 3 classes).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "core/base/uuid.hpp"
#include "core/checks/live_parts.hpp"
#include "core/checks/pump.hpp"
#include "core/checks/refusal.hpp"
#include "core/checks/upload_together.hpp"
#include "core/control/account_data.hpp"
#include "core/control/dev_login.hpp"
#include "core/control/materials/library.hpp"
#include "core/control/scene/materials.hpp"
#include "goal.hpp"
#include "local_service.hpp"
#include "shell/run_program.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using control::Json;
using testing_support::LocalService;

// Used twice: handed to the child checks through WEXA_MATERIAL_FIXTURE, and uploaded directly by
// scene_commit_ms.
const std::string kFixture = std::string(PELU_SOURCE_DIR) + "/tests/fixtures/pictures/blue-4x4.png";
const std::string kViewSession = "6d1e2f3a-4b5c-4d6e-8f70-8192a3b4c5d6";
const std::string kViewInstance = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";

// Takes its own copy because sorting reorders it. Needs at least one value. With three runs the
// index is 3 / 2 = 1, so 9, 7, 8 sorts to 7, 8, 9 and gives 8; an even count would give the upper
// of the two middle values.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Unwraps a result or throws with the step's name in front of the error, so a long chain of set-up
// calls can be written without a check after each. For a void result there is nothing to return
// and only the check remains. The exception ends up in main.
template <class T>
T need(std::expected<T, std::string> value, const char* what) {
  if (!value) throw std::runtime_error(std::string(what) + ": " + value.error());
  if constexpr (!std::is_void_v<T>) return std::move(*value);
}

// Gives the service one view whose session and instance ids are the same constants run_check
// passes to the child as WEXA_VIEW_ROOM and WEXA_VIEW_INSTANCE. The two sides have to stay equal,
// or the child is told of a view that was not seeded.
void seed_view(LocalService& service) {
  service.set_pdf_views(
      {{"reset", true},
       {"systemClock", true},
       {"views", Json::array({Json{{"instanceId", kViewInstance},
                                   {"assetVersionId", "41a2b3c4-d5e6-4f70-8192-a3b4c5d6e7f8"},
                                   {"classSessionId", kViewSession},
                                   {"revision", "0"},
                                   {"controlEpoch", "0"},
                                   {"sequence", "0"},
                                   {"anchor",
                                    {{"pageId", "11111111-2222-4333-8444-555555555555"},
                                     {"point", {{"x", 0.5}, {"y", 0.5}}},
                                     {"viewport", {{"x", 0.5}, {"y", 0.5}}},
                                     {"zoom", 1.0}}}}})}});
}

// Seconds from the child's start to its exit; throws when the check fails.
double run_check(const std::string& option) {
  // A new service for each run, so nothing one run changes there can speed up or break the next.
  LocalService service{std::vector<std::string>{}};
  service.assets({{"switches", {{"states", Json::array({"ready"})}}}});
  service.seed_studio(0, 2);
  seed_view(service);
  // The random id keeps runs from sharing a directory, so no run starts with files left by an
  // earlier one.
  const auto root = std::filesystem::temp_directory_path() /
                    ("pelu-checks-bench-" + base::Uuid::new_v4().to_string());
  for (const char* sub : {"data", "logs", "home", "tmp"})
    std::filesystem::create_directories(root / sub);
  // Points the child at this run's service and at the directories just made, so that its data,
  // logs, home and temporary files land under root instead of in the user's own folders.
  const std::map<std::string, std::string> environment = {
      {"WEXA_CLASSROOM_URL", service.address()},  {"WEXA_MATERIAL_FIXTURE", kFixture},
      {"WEXA_VIEW_TENANT", service.tenant()},     {"WEXA_VIEW_ROOM", kViewSession},
      {"WEXA_VIEW_INSTANCE", kViewInstance},      {"LOCALAPPDATA", (root / "data").string()},
      {"WEXA_LOG_DIR", (root / "logs").string()}, {"HOME", (root / "home").string()},
      {"TMPDIR", (root / "tmp").string()},        {"PATH", std::getenv("PATH")}};
  // The clock covers the child process alone: starting and seeding the service and making the
  // directories come before it, and the clean-up comes after the second reading.
  const auto started = Clock::now();
  const Finished finished = run_program(PELUCLASS_PATH, {option}, environment);
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  // Removed before the exit code is looked at, so a failed check leaves no directory behind
  // either. Its logs go too, and what remains is the captured error text in the exception.
  std::filesystem::remove_all(root);
  // Throwing keeps a check that failed early from being counted as a fast one.
  if (finished.exit_code != 0) throw std::runtime_error(option + " failed: " + finished.err);
  return seconds;
}

// One class: a published picture placed by the teacher, timed until the student's scene shows
// revision "1". Pumps without pausing, as fast as the two clients move their traffic.
double scene_commit_ms() {
  LocalService service{std::vector<std::string>{}};
  service.assets({{"switches", {{"states", Json::array({"ready"})}}}});
  auto teacher = need(control::ControlClient::create(service.address()), "client");
  need(control::dev_login(teacher, "teacher"), "teacher sign-in");
  auto student = need(control::ControlClient::create(service.address()), "client");
  need(control::dev_login(student, "student"), "student sign-in");
  const auto data = need(control::load_account_data(teacher, std::nullopt), "account");
  // Requires the teacher's account to have a studio; every request path and material call below is
  // built on its id.
  const std::string tenant = *data.studio;
  const std::string studio = "v1/tenants/" + tenant + "/";
  const auto course =
      need(teacher.request<Json>(
               "POST", studio + "courses",
               Json{{"title", "bench"}, {"teacherIds", Json::array({data.account.user.id})}}),
           "course");
  const std::string course_id = course["id"];
  const materials::CancelFlag cancel{false};
  const std::vector<std::filesystem::path> paths{kFixture};
  const auto assets =
      need(checks::upload_together(teacher, tenant, course_id, paths, cancel), "upload");
  auto preparation =
      need(control::materials::create_preparation(teacher, tenant, course_id, "bench"), "prep");
  preparation.items = {need(control::materials::get_manifest(teacher, tenant, assets[0]), "item")};
  // The saved result replaces the local copy, so publishing, and later the item's id, work from
  // what the service returned.
  preparation = need(control::materials::save_preparation(teacher, tenant, preparation), "save");
  const std::string snapshot =
      need(control::materials::publish_preparation(teacher, tenant, preparation), "publish");
  const auto student_data = need(control::load_account_data(student, std::nullopt), "account");
  need(teacher.request<Json>("PUT", studio + "courses/" + course_id + "/enrollments",
                             Json{{"userId", student_data.account.user.id},
                                  {"role", "student"},
                                  {"status", "active"},
                                  {"expectedVersion", "0"}}),
       "enrol");
  const auto lesson = need(teacher.request<Json>("POST", studio + "lessons",
                                                 Json{{"courseId", course_id},
                                                      {"title", "bench"},
                                                      {"startsAt", "2027-01-01T00:00:00Z"},
                                                      {"endsAt", "2027-01-01T00:45:00Z"},
                                                      {"timeZone", "Pacific/Auckland"}}),
                           "lesson");
  const auto live = checks::loopback_parts();
  // Both sides join the same lesson through the same loopback parts and differ in the flag: true
  // for the teacher, false for the student. Each gets a fresh id of its own.
  auto teacher_room =
      need(control::room::RoomClient::join(
               live.open, teacher, {tenant, lesson["id"], true, base::Uuid::new_v4().to_string()}),
           "teacher join");
  auto student_room =
      need(control::room::RoomClient::join(
               live.open, student, {tenant, lesson["id"], false, base::Uuid::new_v4().to_string()}),
           "student join");
  // Linking needs both rooms, so it follows the joins. The result owns the two ends while the pair
  // below only borrows their addresses, so it has to live until pumping is over.
  auto linked = need(live.link(teacher_room, student_room), "link");
  const checks::PumpPair pair{teacher_room, student_room, linked.first.get(), linked.second.get()};
  const auto& item = preparation.items[0];
  // Throws when the item's source is of another kind, which main reports like any other failure.
  const auto& version = std::get<model::preparation::Source::AssetVersion>(item.source.value);
  const model::board::Source source{model::board::Source::File{
      *base::Uuid::parse(version.asset_version_id), *base::Uuid::parse(version.manifest_id),
      *base::Uuid::parse(snapshot), *base::Uuid::parse(item.id)}};
  const auto handle = need(teacher_room.handle(), "handle");
  // Started only once both are joined and linked and the source is built, so none of the set-up is
  // in the figure.
  const auto started = Clock::now();
  // The add blocks for the teacher's own receipt; the student is pumped meanwhile.
  need(checks::run_while_pumping(
           pair,
           [&] {
             return control::scene::add_from_preparation(
                 handle, source, base::Uuid::new_v4(),
                 Json{{"x", 0}, {"y", 0}, {"width", 400}, {"height", 300}, {"zIndex", 0}}, "0");
           },
           [](std::chrono::milliseconds) {}),
       "add");
  const auto seen = checks::scene_revision("1");
  // Tested before the first pump, because the student was already being pumped during the add and
  // may have the revision by now.
  while (!seen(student_room.state())) {
    // The limit runs from the start of the add, not of this loop: if the add took 4 s, 11 s are
    // left here.
    if (Clock::now() - started > std::chrono::seconds(15))
      throw std::runtime_error("the student never saw revision 1");
    checks::pump(pair);
  }
  // Read before the rooms are left, so leaving is not timed.
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
  teacher_room.leave();
  student_room.leave();
  return ms;
}

}  // namespace

int main() {
  try {
    struct Check {
      const char* option;
      const char* goal;
      double target;
    };
    const Check checks[] = {{"--material-smoke", "material_smoke_s", 10},
                            {"--control-smoke", "control_smoke_s", 10},
                            {"--pdf-view-smoke", "pdf_view_smoke_s", 3}};
    // Points into the checks array, which outlives it within this block.
    std::vector<std::pair<const Check*, double>> results;
    for (const Check& check : checks) {
      std::vector<double> runs;
      for (int i = 0; i < 3; ++i) runs.push_back(run_check(check.option));
      results.emplace_back(&check, median(runs));
      std::printf("%-18s median %.3f s of 3\n", check.option, results.back().second);
    }
    std::vector<double> commits;
    for (int i = 0; i < 3; ++i) commits.push_back(scene_commit_ms());
    const double commit = median(commits);
    std::printf("%-18s median %.1f ms of 3\n", "scene commit", commit);
    // Goals are printed after everything has been measured, so a failure part way shows the
    // medians reached so far but no goal lines.
    for (const auto& [check, seconds] : results)
      bench::print_goal(check->goal, seconds, check->target, true);
    // This target is in milliseconds, unlike the three above, which are in seconds.
    bench::print_goal("scene_commit_seen_ms", commit, 400, true);
  } catch (const std::exception& e) {
    // Any failed step or check lands here and ends the whole bench with exit code 1; the remaining
    // runs are skipped.
    std::fprintf(stderr, "checks_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
