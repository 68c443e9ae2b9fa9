// The client program's service self-checks ("--material-smoke" and the others), each run as the
// product runs it against a local classroom service of its own, with every folder the client
// writes in a temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "../../core/control/temp_folder.hpp"
#include "../shell/run_program.hpp"
#include "local_service.hpp"

using testing_support::Json;
using testing_support::LocalService;

namespace {

// Reaches the client only through WEXA_MATERIAL_FIXTURE in environment(); a test that needs it
// missing or wrong passes a change to run() and leaves this constant alone.
const std::string kFixture = std::string(PELU_SOURCE_DIR) + "/tests/fixtures/pictures/blue-4x4.png";

// The tests compare standard output whole, so this and the other OK strings must match the
// client's text to the letter, flag order included. They hold no line end; each test adds "\n"
// after every string it joins.
const char* kSceneOk =
    "SCENE_SMOKE_OK two_vorn_clients=true event_transport=true pinned_image=true "
    "private_notes_excluded=true placement=true removal=true";
const char* kSceneReconnectOk =
    "SCENE_RECONNECT_OK unchanged_event_lease=true recovered_placement=true";
const char* kMaterialOk =
    "MATERIAL_SMOKE_OK actual_postgresql=true actual_worker=true upload=true "
    "sha256_readback=true preparation=true reorder=true private_notes=true conflict=true "
    "snapshot=true authorization=true";

// GoogleTest builds a new fixture object for each test, so a service and a folder tree never pass
// from one test to the next. Several runs inside one test do share them, which is why the case
// loops reset or seed the service again before each run. Derived fixtures call this SetUp() first
// and then add their own seed.
class ServiceCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    // These four names are the ones environment() hands out, so a folder added or renamed here
    // must change there too.
    for (const char* sub : {"data", "logs", "home", "tmp"})
      std::filesystem::create_directories(root.path() / sub);
    ready_pictures();
  }
  // Pictures are processed at once (reset() forgets it).
  void ready_pictures() { service.assets({{"switches", {{"states", Json::array({"ready"})}}}}); }
  // Built anew on each call, so run() can edit its copy without touching the next run's settings.
  std::map<std::string, std::string> environment() const {
    return {{"WEXA_CLASSROOM_URL", service.address()},
            {"WEXA_MATERIAL_FIXTURE", kFixture},
            {"LOCALAPPDATA", (root.path() / "data").string()},
            {"WEXA_LOG_DIR", (root.path() / "logs").string()},
            {"HOME", (root.path() / "home").string()},
            {"TMPDIR", (root.path() / "tmp").string()},
            {"PATH", std::getenv("PATH")}};
  }
  // Runs the client with one option and waits for its result. In changes, a value sets or replaces
  // a variable and std::nullopt removes it: {"WEXA_MATERIAL_FIXTURE", std::nullopt} starts the
  // client without that variable, while {"WEXA_CONTROL_DISCONNECT_TEST", "1"} adds one that
  // environment() does not have.
  Finished run(const std::string& option,
               std::map<std::string, std::optional<std::string>> changes = {}) const {
    auto env = environment();
    for (const auto& [name, value] : changes) {
      if (value)
        env[name] = *value;
      else
        env.erase(name);
    }
    return run_program(PELUCLASS_PATH, {option}, env);
  }
  // The check's own lines on standard error: those after the diagnostics log's name.
  // The devices of the realtime joins before the test disconnect and of those after it, in
  // order: a client that really reconnected joined again with its own device.
  std::pair<std::set<std::string>, std::vector<std::string>> joins_around_the_cut() {
    // A set before the cut, because only which devices joined matters there; a vector after it, so
    // that repeated joins still count and keep their order.
    std::set<std::string> before;
    std::vector<std::string> after;
    bool cut = false;
    for (const Json& request : service.requests()) {
      const std::string path = request.value("path", std::string());
      // Must stand before the join filter: the disconnect request is not a join, so the continue
      // below would skip it and every join would count as before the cut.
      if (path == "/v1/_test/disconnect") cut = true;
      if (!path.ends_with("/realtime/join")) continue;
      const Json body = Json::parse(request["body"].get<std::string>());
      // Checked on both sides of the cut: a client that comes back by taking over fails here, even
      // if its device is the right one.
      EXPECT_EQ(body["takeOver"], false);
      if (cut)
        after.push_back(body["deviceId"]);
      else
        before.insert(body["deviceId"].get<std::string>());
    }
    return {before, after};
  }
  // Finds the first "_FAILED: ", steps back to the start of its line and returns everything from
  // there to the end, later lines and the final newline included. "log
  // name\nMATERIAL_SMOKE_FAILED: missing test image\n" gives "MATERIAL_SMOKE_FAILED: missing test
  // image\n". Without the marker the result is empty, which the passing tests rely on.
  static std::string failure_of(const std::string& err) {
    const auto at = err.find("_FAILED: ");
    if (at == std::string::npos) return "";
    // Searches backwards from the marker. With no newline before it the failure is on the first
    // line, and the text is returned from position 0.
    const auto start = err.rfind('\n', at);
    return err.substr(start == std::string::npos ? 0 : start + 1);
  }

  LocalService service{std::vector<std::string>{}};
  TempFolder root;
};

// Two runs against one service, one without the disconnect variable and one with it set to "true".
// Both must behave alike, since only "1" asks for the cut.
TEST_F(ServiceCheck, MaterialCheckPassesAndLeavesNoPictures) {
  for (const char* disconnect : {"", "true"}) {
    SCOPED_TRACE(disconnect);
    std::map<std::string, std::optional<std::string>> changes;
    // Adds the variable only when there is text to give it, so the other pass runs with it absent,
    // not set to nothing.
    if (*disconnect != '\0') changes["WEXA_CONTROL_DISCONNECT_TEST"] = disconnect;
    auto finished = run("--material-smoke", changes);
    EXPECT_EQ(finished.exit_code, 0) << finished.err;
    EXPECT_EQ(finished.out, std::string(kSceneOk) + "\n" + kMaterialOk + "\n");
    EXPECT_EQ(failure_of(finished.err), "") << finished.err;
    // TMPDIR points the client at this folder, so a picture it failed to remove would still be
    // here.
    EXPECT_TRUE(std::filesystem::is_empty(root.path() / "tmp"));
  }
  // Nothing resets the service between the two passes, so this one look at its log covers both.
  EXPECT_TRUE(service.requests_to("/v1/_test/disconnect").empty());
}

// With "1" the check cuts the class's connections once and comes back on the same leases.
TEST_F(ServiceCheck, MaterialCheckReconnectsOnTheSameLeases) {
  auto finished = run("--material-smoke", {{"WEXA_CONTROL_DISCONNECT_TEST", "1"}});
  EXPECT_EQ(finished.exit_code, 0) << finished.err;
  // The reconnect line comes first: the client reports the recovery before the scene and material
  // results.
  EXPECT_EQ(finished.out,
            std::string(kSceneReconnectOk) + "\n" + kSceneOk + "\n" + kMaterialOk + "\n");
  EXPECT_EQ(failure_of(finished.err), "") << finished.err;
  EXPECT_EQ(service.requests_to("/v1/_test/disconnect").size(), 1u);
  // The teacher and the student came back on their own devices.
  const auto [before, after] = joins_around_the_cut();
  EXPECT_EQ(before.size(), 2u);
  // ASSERT, not EXPECT, because the next line indexes both elements.
  ASSERT_EQ(after.size(), 2u);
  // Compared as sets, since either client may come back first. One device joining twice would make
  // a set of one and fail against the two in before. The extra parentheses keep the macro from
  // splitting its arguments at the comma inside the braces.
  EXPECT_EQ((std::set<std::string>{after[0], after[1]}), before);
}

TEST_F(ServiceCheck, MaterialCheckSettings) {
  struct Case {
    std::string name;
    std::map<std::string, std::optional<std::string>> changes;
    // The whole expected failure text, or empty where only the prefix is fixed and the rest of the
    // message is left open.
    std::string line;
  };
  // The first case removes both settings yet expects the address message, which fixes the order in
  // which the client looks at them.
  const std::vector<Case> cases = {
      {"no_address",
       {{"WEXA_CLASSROOM_URL", std::nullopt}, {"WEXA_MATERIAL_FIXTURE", std::nullopt}},
       "MATERIAL_SMOKE_FAILED: missing test endpoint\n"},
      {"no_fixture",
       {{"WEXA_MATERIAL_FIXTURE", std::nullopt}},
       "MATERIAL_SMOKE_FAILED: missing test image\n"},
      {"missing_fixture_file", {{"WEXA_MATERIAL_FIXTURE", "/nonexistent/picture.png"}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.reset();
    ready_pictures();
    auto finished = run("--material-smoke", c.changes);
    EXPECT_EQ(finished.exit_code, 1);
    EXPECT_EQ(finished.out, "");
    // A missing setting must be noticed before the client sends anything, so the service's log has
    // to be empty. An unreadable picture file carries no such demand.
    if (!c.line.empty()) {
      EXPECT_EQ(failure_of(finished.err), c.line) << finished.err;
      EXPECT_TRUE(service.requests().empty());
    } else {
      EXPECT_TRUE(failure_of(finished.err).starts_with("MATERIAL_SMOKE_FAILED: ")) << finished.err;
    }
  }
}

// Each wrong-on-purpose service gives its own line.
TEST_F(ServiceCheck, MaterialCheckFaults) {
  // checks switches on wrong behaviour inside the service, while fault replaces chosen answers on
  // one path; a null fault means none. changes comes last with a default, so that most cases can
  // leave it out.
  struct Case {
    std::string name;
    Json checks;
    Json fault;
    std::string line;
    std::map<std::string, std::optional<std::string>> changes = {};
  };
  const std::vector<Case> cases = {
      {"stale_save_accepted",
       {{"staleSaveAccepted", true}},
       nullptr,
       "MATERIAL_SMOKE_FAILED: stale draft overwrote preparation\n"},
      // The clients come back, but on a new lease.
      {"new_lease_after_the_disconnect",
       {{"newLeaseAfterDisconnect", true}},
       nullptr,
       "MATERIAL_SMOKE_FAILED: 课堂测试超时: live / \n",
       {{"WEXA_CONTROL_DISCONNECT_TEST", "1"}}},
      {"library_open_before_enrolment",
       {{"openLibrary", true}},
       nullptr,
       "MATERIAL_SMOKE_FAILED: student can read private preparation\n"},
      // A 503 where the refusal is expected is a failure, not a refusal: the student's library
      // read follows the teacher's three asset creations on the same path.
      {"unavailable_instead_of_refusal",
       Json::object(),
       {{"path", "/asset-api/v1/tenants/5f0c2a8e-3b1d-4c6e-9a7f-2d4b6e8c0a11/assets"},
        {"status", 503},
        {"skip", 3},
        {"times", 1},
        {"body", R"({"message":"服务维护中"})"}},
       "MATERIAL_SMOKE_FAILED: 服务维护中\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The order matters: reset() forgets that pictures are ready, so ready_pictures() has to
    // follow it, and the case's checks and fault are put on top of that fresh state.
    service.reset();
    ready_pictures();
    service.set_checks(c.checks);
    if (!c.fault.is_null()) service.set_fault(c.fault);
    auto finished = run("--material-smoke", c.changes);
    EXPECT_EQ(finished.exit_code, 1);
    // A failed run may print no OK line at all, not even the scene's or the reconnect's, which a
    // passing run prints ahead of the material line.
    EXPECT_EQ(finished.out, "");
    EXPECT_EQ(failure_of(finished.err), c.line) << finished.err;
  }
  service.set_checks(Json::object());
}

}  // namespace

namespace {

// Used both to seed the view and to tell the client which one to open, and again in the path of
// the fault in Faults; all three must name the same view.
const std::string kViewSession = "6d1e2f3a-4b5c-4d6e-8f70-8192a3b4c5d6";
const std::string kViewInstance = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
const char* kPdfViewOk =
    "PDF_VIEW_SMOKE_OK: grant, optimistic scroll, commit, retry, renew, transfer, release, restore";

class PdfViewCheck : public ServiceCheck {
 protected:
  void SetUp() override {
    ServiceCheck::SetUp();
    seed_view();
  }
  // A running class with one PDF, read from its first page's middle.
  void seed_view() {
    // The view starts at y 0.5 with no controller, so the 0.9 the passing test looks for can only
    // come from the client's run.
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
  Finished run_view(std::map<std::string, std::optional<std::string>> changes = {}) const {
    std::map<std::string, std::optional<std::string>> all = {{"WEXA_VIEW_TENANT", service.tenant()},
                                                             {"WEXA_VIEW_ROOM", kViewSession},
                                                             {"WEXA_VIEW_INSTANCE", kViewInstance}};
    // A std::nullopt is copied in, not dropped, so that run() sees it. WEXA_CLASSROOM_URL is not
    // in this map but comes from environment(), and only a forwarded std::nullopt can remove it.
    for (auto& [name, value] : changes) all[name] = value;
    return run("--pdf-view-smoke", all);
  }
};

TEST_F(PdfViewCheck, PassesAndLeavesTheViewReleasedAtTheLastPosition) {
  auto finished = run_view();
  EXPECT_EQ(finished.exit_code, 0) << finished.err;
  EXPECT_EQ(finished.out, std::string(kPdfViewOk) + "\n");
  EXPECT_EQ(failure_of(finished.err), "") << finished.err;
  const Json views = service.pdf_views()["views"];
  ASSERT_EQ(views.size(), 1u);
  // The run's steps include a grant and a transfer, so a controller still present here would mean
  // the last one was not released.
  EXPECT_FALSE(views[0].contains("controller"));
  EXPECT_EQ(views[0]["anchor"]["point"]["y"], 0.9);
}

TEST_F(PdfViewCheck, Settings) {
  struct Case {
    std::string name;
    std::map<std::string, std::optional<std::string>> changes;
    std::string line;
  };
  // As in the material check, the first case lacks two settings and expects the address to be the
  // one named. The last shows that an identifier of the wrong form is refused as well, not only a
  // missing one.
  const std::vector<Case> cases = {
      {"no_address",
       {{"WEXA_CLASSROOM_URL", std::nullopt}, {"WEXA_VIEW_INSTANCE", std::nullopt}},
       "PDF_VIEW_SMOKE_FAILED: 缺少测试参数 WEXA_CLASSROOM_URL\n"},
      {"only_instance_missing",
       {{"WEXA_VIEW_INSTANCE", std::nullopt}},
       "PDF_VIEW_SMOKE_FAILED: 缺少测试参数 WEXA_VIEW_INSTANCE\n"},
      {"instance_not_a_uuid",
       {{"WEXA_VIEW_INSTANCE", "pdf-1"}},
       "PDF_VIEW_SMOKE_FAILED: 素材编号无效\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // No seed_view() after the reset: each of these runs must stop before its first request, so
    // the view is never read.
    service.reset();
    auto finished = run_view(c.changes);
    EXPECT_EQ(finished.exit_code, 1);
    EXPECT_EQ(finished.out, "");
    EXPECT_EQ(failure_of(finished.err), c.line) << finished.err;
    EXPECT_TRUE(service.requests().empty());
  }
}

TEST_F(PdfViewCheck, Faults) {
  struct Case {
    std::string name;
    Json checks;
    std::string line;
    // Last and null by default, so only the case that needs a fault spells one out. With skip 5
    // and times 1, requests one to five to the path are answered as usual and the sixth gets the
    // 503.
    Json fault = nullptr;
  };
  // The former controller's write is the sixth request to the view's own path.
  const std::string view_path = "/asset-api/v1/tenants/" + service.tenant() + "/classrooms/" +
                                kViewSession + "/materials/" + kViewInstance + "/view";
  const std::vector<Case> cases = {
      {"former_controller_writes",
       {{"formerControllerWrites", true}},
       "PDF_VIEW_SMOKE_FAILED: 旧控制者仍可写入\n"},
      {"resend_makes_a_new_revision",
       {{"resendNewRevision", true}},
       "PDF_VIEW_SMOKE_FAILED: 重复提交创建了新版本\n"},
      {"unavailable_instead_of_refusal",
       Json::object(),
       "PDF_VIEW_SMOKE_FAILED: 视野服务维护中\n",
       {{"path", view_path},
        {"status", 503},
        {"skip", 5},
        {"times", 1},
        {"body", R"({"message":"视野服务维护中"})"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.reset();
    // A run moves the view and its revision, so every case needs the view put back to its starting
    // position before the client opens it.
    seed_view();
    service.set_checks(c.checks);
    if (!c.fault.is_null()) service.set_fault(c.fault);
    auto finished = run_view();
    EXPECT_EQ(finished.exit_code, 1);
    EXPECT_EQ(failure_of(finished.err), c.line) << finished.err;
  }
  service.set_checks(Json::object());
}

}  // namespace

namespace {

const char* kRoomRecoveryOk =
    "ROOM_NETWORK_RECOVERY_OK forced_tcp_close=true unchanged_event_lease=true "
    "history_preserved=true";
const char* kRoomOk =
    "ROOM_SMOKE_OK event_transport=true teacher_student=true chat=true hands=true "
    "leave_rejoin=true ended=true";
const char* kControlOk =
    "CONTROL_SMOKE_OK actual_postgresql=true teacher_student=true unicode=true enrollment=true "
    "schedule=true authorization=true version_conflict=true";

// The studio starts without sample courses, in pages of two; the same check against the studio
// the service starts with is in as_started_test.cpp.
class ControlCheck : public ServiceCheck {
 protected:
  // The base SetUp() has to come first, as it makes the folders every run needs; the studio seed
  // is this fixture's own addition.
  void SetUp() override {
    ServiceCheck::SetUp();
    service.seed_studio(0, 2);
  }
};

TEST_F(ControlCheck, PassesWithTheLiveRoomCheckAndNoDisconnect) {
  for (const char* disconnect : {"", "true"}) {
    SCOPED_TRACE(disconnect);
    std::map<std::string, std::optional<std::string>> changes;
    if (*disconnect != '\0') changes["WEXA_CONTROL_DISCONNECT_TEST"] = disconnect;
    // Seeded again for each pass, so the second run does not meet the courses the first one
    // created.
    service.seed_studio(0, 2);
    auto finished = run("--control-smoke", changes);
    EXPECT_EQ(finished.exit_code, 0) << finished.err;
    EXPECT_EQ(finished.out, std::string(kRoomOk) + "\n" + kControlOk + "\n");
    EXPECT_EQ(failure_of(finished.err), "") << finished.err;
  }
  EXPECT_TRUE(service.requests_to("/v1/_test/disconnect").empty());
}

TEST_F(ControlCheck, PassesWithTheDisconnectStep) {
  auto finished = run("--control-smoke", {{"WEXA_CONTROL_DISCONNECT_TEST", "1"}});
  EXPECT_EQ(finished.exit_code, 0) << finished.err;
  // Three results in the order the client reaches them: recovery after the cut, the live room,
  // then the control check itself.
  EXPECT_EQ(finished.out, std::string(kRoomRecoveryOk) + "\n" + kRoomOk + "\n" + kControlOk + "\n");
  EXPECT_EQ(failure_of(finished.err), "") << finished.err;
  EXPECT_EQ(service.requests_to("/v1/_test/disconnect").size(), 1u);
  // The teacher and the student came back on their own devices; then the student's own rejoin.
  const auto [before, after] = joins_around_the_cut();
  EXPECT_EQ(before.size(), 2u);
  ASSERT_EQ(after.size(), 3u);
  // Only the first two joins after the cut are compared. With devices A and B before it, the order
  // B, A, B passes, while A, A, B fails because one client never came back before the rejoin.
  EXPECT_EQ((std::set<std::string>{after[0], after[1]}), before);
}

// Each case turns on one wrong behaviour or changes one setting, so the line expected can be put
// down to that alone.
TEST_F(ControlCheck, FailureLines) {
  struct Case {
    std::string name;
    Json checks;
    std::map<std::string, std::optional<std::string>> changes;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"no_address",
       Json::object(),
       {{"WEXA_CLASSROOM_URL", std::nullopt}},
       "CONTROL_SMOKE_FAILED: 测试需要 WEXA_CLASSROOM_URL\n"},
      {"lesson_version_unchanged",
       {{"lessonVersionUnchanged", true}},
       {},
       "CONTROL_SMOKE_FAILED: 版本没有变化\n"},
      {"stale_lesson_write_accepted",
       {{"staleLessonAccepted", true}},
       {},
       "CONTROL_SMOKE_FAILED: 覆盖了过期版本\n"},
      {"student_opens_the_class",
       {{"studentOpensClass", true}},
       {},
       "CONTROL_SMOKE_FAILED: 学生创建了课堂\n"},
      // The clients come back, but on a new lease.
      {"new_lease_after_the_disconnect",
       {{"newLeaseAfterDisconnect", true}},
       {{"WEXA_CONTROL_DISCONNECT_TEST", "1"}},
       "CONTROL_SMOKE_FAILED: 课堂测试超时: live / \n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.seed_studio(0, 2);
    // Called for every case, with an empty object where nothing is to go wrong, so the previous
    // case's switches do not carry over.
    service.set_checks(c.checks);
    auto finished = run("--control-smoke", c.changes);
    EXPECT_EQ(finished.exit_code, 1);
    EXPECT_EQ(finished.out, "");
    EXPECT_EQ(failure_of(finished.err), c.line) << finished.err;
  }
  service.set_checks(Json::object());
}

}  // namespace
