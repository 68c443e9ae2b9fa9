// The check fixtures against the local classroom service and the shot reporter on an offscreen
// product window: who a role text joins as, what is asked of the service before a missing
// setting ends the fixture, the enrolment's body, and a shot into a folder that is not there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/control/dev_login.hpp"
#include "desktop/check_support/failure.hpp"
#include "desktop/product/check/fixtures.hpp"
#include "desktop/product/check/shot_reporters.hpp"
#include "product_fixture.hpp"
#include "support/local_class.hpp"

namespace product::testing {
namespace {

namespace fs = std::filesystem;
using base::json::Json;
using check_support::CheckFailure;

// The sentence a fixture failed with; empty when it passed.
template <class F>
std::string failure_of(F&& fixture) {
  try {
    fixture();
  } catch (const CheckFailure& failure) {
    return failure.sentence;
  }
  return {};
}

class CheckFixtures : public ::testing::Test {
 protected:
  void SetUp() override {
    service.reset();
    service.set_classroom();
    ::setenv("WEXA_CLASSROOM_URL", service.address().c_str(), 1);
    auto teacher = *control::ControlClient::create(service.address());
    auto student = *control::ControlClient::create(service.address());
    ASSERT_TRUE(control::dev_login(teacher, "teacher"));
    ASSERT_TRUE(control::dev_login(student, "student"));
    auto made = testing_support::make_local_class(nullptr, teacher, student, "媒体课", {});
    ASSERT_TRUE(made) << made.error();
    local = *made;
    ::setenv("WEXA_MEDIA_TENANT", local.tenant.c_str(), 1);
    ::setenv("WEXA_MEDIA_LESSON", local.lesson_id.c_str(), 1);
  }
  void TearDown() override {
    for (const char* name :
         {"WEXA_CLASSROOM_URL", "WEXA_MEDIA_ROLE", "WEXA_MEDIA_TENANT", "WEXA_MEDIA_LESSON"})
      ::unsetenv(name);
  }
  std::size_t joins() {
    std::size_t count = 0;
    for (const auto& r : service.requests())
      if (r["path"].get<std::string>().ends_with("/join")) ++count;
    return count;
  }

  testing_support::LocalService& service = testing_support::LocalService::get();
  testing_support::LocalClass local;
};

// Only exactly "teacher" may open the class: a role that differs in case joins as the student,
// who finds no class open; a role text with a blank or a slash names no file and ends at once.
TEST_F(CheckFixtures, OnlyExactlyTeacherOpensTheClass) {
  const std::string not_opened =
      std::string(check_support::kErrUnwrapped) + ": " + std::string(control::room::kNotOpenedText);
  const std::string bad_role = "WEXA_MEDIA_ROLE may hold only letters, digits, '_' and '-'";
  const std::pair<const char*, std::string> cases[] = {
      {"Teacher", not_opened}, {"TEACHER", not_opened},  {"student", not_opened},
      {"teacher ", bad_role},  {"../teacher", bad_role}, {"", bad_role},
  };
  for (const auto& [role, expected] : cases) {
    ::setenv("WEXA_MEDIA_ROLE", role, 1);
    EXPECT_EQ(failure_of([] { (void)check::join_media_class(); }), expected) << role;
  }
  ::setenv("WEXA_MEDIA_ROLE", "teacher", 1);
  EXPECT_EQ(failure_of([] { check::join_media_class().leave(); }), "");
  ::setenv("WEXA_MEDIA_ROLE", "Teacher", 1);
  EXPECT_EQ(failure_of([] { check::join_media_class().leave(); }), "");
}

TEST_F(CheckFixtures, AMissingSettingEndsTheJoinBeforeAnyJoinIsSent) {
  const std::string missing =
      std::string(check_support::kErrUnwrapped) + ": environment variable not found";
  ::setenv("WEXA_MEDIA_ROLE", "teacher", 1);
  for (const char* name : {"WEXA_MEDIA_TENANT", "WEXA_MEDIA_LESSON", "WEXA_MEDIA_ROLE"}) {
    const std::string kept = std::getenv(name);
    ::unsetenv(name);
    EXPECT_EQ(failure_of([] { (void)check::join_media_class(); }), missing) << name;
    ::setenv(name, kept.c_str(), 1);
  }
  EXPECT_EQ(joins(), 0u);
}

// The development identities stay on this machine: a service not on a loopback address is
// refused before anything is asked of it.
TEST_F(CheckFixtures, TheTestIdentitiesOnlySignInOnThisMachine) {
  ::setenv("WEXA_MEDIA_ROLE", "teacher", 1);
  ::setenv("WEXA_CLASSROOM_URL", "https://classroom.example/", 1);
  EXPECT_EQ(failure_of([] { (void)check::join_media_class(); }),
            std::string(check_support::kErrUnwrapped) + ": 此服务不允许本机测试身份");
}

TEST_F(CheckFixtures, TheTeacherEnrolsTheStudentWithTheVersionAsText) {
  EXPECT_EQ(check::enrolment_body("u-1").dump(),
            R"({"userId":"u-1","role":"student","status":"active","expectedVersion":"0"})");
  const auto teacher = check::signed_in_client("teacher");
  // A course of its own, where the student is not enrolled yet.
  const auto teacher_id = control::load_account_data(teacher, std::nullopt)->account.user.id;
  const auto course =
      teacher.request<Json>("POST", "v1/tenants/" + local.tenant + "/courses",
                            Json{{"title", "新课"}, {"teacherIds", Json::array({teacher_id})}});
  ASSERT_TRUE(course) << course.error();
  const std::string course_id = (*course)["id"];
  service.reset();
  std::string failure = failure_of([&] {
    check::enroll_and_join_student(teacher, local.tenant, course_id, local.lesson_id, "d-1");
  });
  // The class is not open yet, so the student's join is refused after the enrolment went out.
  EXPECT_EQ(failure, std::string(check_support::kErrUnwrapped) + ": " +
                         std::string(control::room::kNotOpenedText));
  const auto puts =
      service.requests_to("/v1/tenants/" + local.tenant + "/courses/" + course_id + "/enrollments");
  ASSERT_EQ(puts.size(), 1u);
  const Json body = Json::parse(puts[0]["body"].get<std::string>());
  EXPECT_EQ(body["expectedVersion"], "0");
  EXPECT_EQ(body["status"], "active");
}

TEST(ShotPaths, TheFolderTextIsKeptAndASlashAlwaysAdded) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"/tmp/shots", "media-strip-teacher", "/tmp/shots/media-strip-teacher.png"},
      {"/tmp/shots/", "a", "/tmp/shots//a.png"},
      {"C:\\shots\\", "a", "C:\\shots\\/a.png"},
  };
  for (const auto& [dir, name, path] : cases) EXPECT_EQ(check::shot_path(dir, name), path);
}

class ShotReporter : public ProductFixture {};

TEST_F(ShotReporter, AMissingFolderIsReportedAndTheCheckGoesOn) {
  open();
  const fs::path missing = home.folder / "no-such-folder";
  ::testing::internal::CaptureStdout();
  check::save_ui_shot(missing.string(), "media-strip-teacher", window, app);
  check::save_ui_shot(home.folder.string(), "media-strip-student", window, app);
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string first = (missing / "media-strip-teacher.png").string();
  const std::string second = (home.folder / "media-strip-student.png").string();
  EXPECT_EQ(out, "UI_SHOT failed " + first + "\nUI_SHOT ok " + second + "\n");
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_GT(fs::file_size(second), 0u);
  app.close_window(window);
  ASSERT_TRUE(app.run_until_idle());
  EXPECT_EQ(failure_of([&] { check::save_ui_shot(home.folder.string(), "gone", window, app); }),
            std::string(check_support::kErrUnwrapped) + ": window not found");
}

}  // namespace
}  // namespace product::testing
