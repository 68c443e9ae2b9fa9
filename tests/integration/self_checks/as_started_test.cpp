// Each self-check the README lists, run twice against one fresh local service started as
// scripts/run starts it (with the test controls only where the check needs the test mailbox, the
// forced disconnect or the signed test feed), with the README's settings and nothing seeded.
#include <gtest/gtest.h>

#include <httplib.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "../../core/control/temp_folder.hpp"
#include "../shell/run_program.hpp"
#include "core/control/account_data.hpp"
#include "core/control/dev_login.hpp"
#include "local_service.hpp"

using testing_support::Json;
using testing_support::LocalService;

namespace {

const std::string kFixture = std::string(PELU_SOURCE_DIR) + "/tests/fixtures/pictures/blue-4x4.png";
const std::string kCredentials =
    R"({"owner":{"username":"teacher","password":"local-classroom-password"},)"
    R"("student":{"username":"student","password":"local-classroom-password"}})";

// One self-check with the service it needs and the result it must give. The name becomes the end
// of the test's name, so it may hold only letters, digits and underscores.
struct StartedCase {
  const char* name;
  std::vector<std::string> service_arguments;  // after "--port 0"
  bool test_controls;
  std::string option;
  std::map<std::string, std::string> settings;  // besides WEXA_CLASSROOM_URL
  std::string last_line;                        // of standard output; "" when it prints none
};

// Holds the folders that the checked program uses in place of the user's own. They last for the
// whole test, so the second run finds the data the first one left, just as the service does.
class AsStarted : public ::testing::TestWithParam<StartedCase> {
 protected:
  void SetUp() override {
    // The folders are made beforehand because the environment points the program at them, and the
    // later check that "tmp" is empty throws if the folder does not exist.
    for (const char* sub : {"data", "logs", "home", "tmp"})
      std::filesystem::create_directories(root.path() / sub);
  }
  std::map<std::string, std::string> environment(const LocalService& service) const {
    std::map<std::string, std::string> env = {{"WEXA_CLASSROOM_URL", service.address()},
                                              {"LOCALAPPDATA", (root.path() / "data").string()},
                                              {"WEXA_LOG_DIR", (root.path() / "logs").string()},
                                              {"HOME", (root.path() / "home").string()},
                                              {"TMPDIR", (root.path() / "tmp").string()},
                                              {"PATH", std::getenv("PATH")}};
    // A case's own settings are applied over the common ones and win when a name appears in both.
    for (const auto& [name, value] : GetParam().settings) env[name] = value;
    // The feed's address and public key depend on the running service, so they cannot stand in the
    // table of cases. If the key request gets no answer, the key is left empty.
    if (GetParam().option == "--windows-update-smoke") {
      httplib::Client client("127.0.0.1", service.port());
      auto key = client.Get("/_test/update-key");
      env["WEXA_UPDATE_TEST_URL"] = service.origin() + "/updates/test/appcast.xml";
      env["WEXA_UPDATE_TEST_PUBLIC_KEY"] =
          key ? Json::parse(key->body)["publicKey"].get<std::string>() : "";
    }
    return env;
  }
  // The titles and states of the teacher's courses, as the product window would list them.
  static std::map<std::string, std::string> teacher_courses(const LocalService& service) {
    // The result maps each course id to its status. A failure to connect, log in or load gives an
    // empty map, which the test reports through its check that courses existed beforehand.
    auto client = control::ControlClient::create(service.address());
    if (!client || !control::dev_login(*client, "teacher")) return {};
    auto data = control::load_account_data(*client, std::nullopt);
    std::map<std::string, std::string> courses;
    if (data)
      for (const auto& course : data->courses) courses[course.id] = course.status;
    return courses;
  }
  TempFolder root;
};

// Returns the last complete line without its newline. For "a\nbc\n" the search starts at index 3
// and finds the newline at 1, so two characters from index 2 give "bc". Text that does not end in
// a newline gives "", so a line cut short cannot pass for the expected one.
std::string last_line(const std::string& text) {
  if (!text.ends_with('\n')) return "";
  const auto start = text.rfind('\n', text.size() - 2);
  return text.substr(start == std::string::npos ? 0 : start + 1,
                     text.size() - 1 - (start == std::string::npos ? 0 : start + 1));
}

TEST_P(AsStarted, PassesTwiceOnOneFreshService) {
  const StartedCase& c = GetParam();
  // One service serves both runs, so the second meets whatever the first left behind. A check that
  // needs an untouched service would pass once and then fail.
  LocalService service(c.service_arguments, c.test_controls);
  // The development login is used only when the service was started without "--sign-in", so the
  // comparison of courses is limited to those cases.
  const bool development = std::find(c.service_arguments.begin(), c.service_arguments.end(),
                                     "--sign-in") == c.service_arguments.end();
  const auto courses_before =
      development ? teacher_courses(service) : std::map<std::string, std::string>{};
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    const auto finished = run_program(PELUCLASS_PATH, {c.option}, environment(service));
    EXPECT_EQ(finished.exit_code, 0) << finished.err;
    EXPECT_EQ(last_line(finished.out), c.last_line) << finished.out << finished.err;
    // A failure line in the error output counts even if the program exits with 0 and prints the
    // right last line.
    EXPECT_EQ(finished.err.find("_FAILED"), std::string::npos) << finished.err;
    // The program must remove its temporary files by the end of each run, not only after the
    // second.
    EXPECT_TRUE(std::filesystem::is_empty(root.path() / "tmp"));
  }
  // What the studio held before the checks is still there, unchanged: a check adds and archives
  // only its own courses.
  if (development) {
    const auto courses_after = teacher_courses(service);
    EXPECT_FALSE(courses_before.empty());
    // Only the courses from before are looked up, so courses added by the checks do not matter.
    // The ASSERT must come before at(), which throws for a missing id.
    for (const auto& [id, status] : courses_before) {
      ASSERT_TRUE(courses_after.contains(id)) << id;
      EXPECT_EQ(courses_after.at(id), status) << id;
    }
  }
}

// Shared by the cases with and without the forced disconnect: the check must recover and print
// exactly the same line.
const std::string kMaterialOk =
    "MATERIAL_SMOKE_OK actual_postgresql=true actual_worker=true upload=true "
    "sha256_readback=true preparation=true reorder=true private_notes=true conflict=true "
    "snapshot=true authorization=true";
const std::string kControlOk =
    "CONTROL_SMOKE_OK actual_postgresql=true teacher_student=true unicode=true enrollment=true "
    "schedule=true authorization=true version_conflict=true";

// The cases with "--sign-in" skip the comparison of courses. The update feed case expects "",
// which last_line also gives for empty output, so it rests on the exit code and the absence of a
// failure line.
INSTANTIATE_TEST_SUITE_P(
    SelfChecks, AsStarted,
    ::testing::Values(
        StartedCase{"email_sign_in",
                    {"--sign-in", "email"},
                    true,
                    "--email-auth-smoke",
                    {},
                    "EMAIL_AUTH_SMOKE_OK registration=true code_login=true password_login=true "
                    "refresh=true logout=true disk_restore=true revoked_cleanup=true "
                    "no_keystore=true"},
        StartedCase{"browser_sign_in",
                    {"--sign-in", "oidc"},
                    false,
                    "--oidc-provider-smoke",
                    {{"WEXA_OIDC_TEST_CREDENTIALS", kCredentials}},
                    "OIDC_PROVIDER_SMOKE_OK real_keycloak=true pkce=true refresh=true "
                    "api_jwt_verification=true invitation=true room_websocket=true "
                    "keychain_tested=false"},
        StartedCase{"materials",
                    {},
                    false,
                    "--material-smoke",
                    {{"WEXA_MATERIAL_FIXTURE", kFixture}},
                    kMaterialOk},
        StartedCase{"materials_with_disconnect",
                    {},
                    true,
                    "--material-smoke",
                    {{"WEXA_MATERIAL_FIXTURE", kFixture}, {"WEXA_CONTROL_DISCONNECT_TEST", "1"}},
                    kMaterialOk},
        // The service starts with the sample class's PDF.
        StartedCase{"pdf_view",
                    {},
                    false,
                    "--pdf-view-smoke",
                    {{"WEXA_VIEW_TENANT", "5f0c2a8e-3b1d-4c6e-9a7f-2d4b6e8c0a11"},
                     {"WEXA_VIEW_ROOM", "6d1e2f3a-4b5c-4d6e-8f70-8192a3b4c5d6"},
                     {"WEXA_VIEW_INSTANCE", "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"}},
                    "PDF_VIEW_SMOKE_OK: grant, optimistic scroll, commit, retry, renew, transfer, "
                    "release, restore"},
        StartedCase{"course_and_invitation", {}, false, "--control-smoke", {}, kControlOk},
        StartedCase{"course_and_invitation_with_disconnect",
                    {},
                    true,
                    "--control-smoke",
                    {{"WEXA_CONTROL_DISCONNECT_TEST", "1"}},
                    kControlOk},
        StartedCase{"update_feed", {}, true, "--windows-update-smoke", {}, ""}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
