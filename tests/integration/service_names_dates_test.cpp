// What the local service hands a client to show reads as real: what it creates carries the moment
// it was made, and an invitation names its course and the teacher who sent it.
#include <gtest/gtest.h>

#include <ctime>

#include "core/base/rfc3339.hpp"
#include "core/control/control_client.hpp"
#include "core/control/dev_login.hpp"
#include "local_service.hpp"

namespace {

using control::ControlClient;
using control::Json;
using testing_support::LocalService;

// Both creation bodies carry this id, though the test never creates a course under it. The
// invitation test uses the id its own course creation returned.
constexpr const char* kCourse = "0b6f8a3e-1c2d-4e5f-8a9b-0c1d2e3f4a5b";

// Brackets each creation between two clock readings and expects createdAt to fall within them,
// which holds only while the test and the service read the same clock.
TEST(ServiceDates, NewAssetsAndWebLinksCarryTheMomentTheyWereMade) {
  LocalService& service = LocalService::get();
  service.reset();
  auto client = *ControlClient::create(service.address());
  ASSERT_TRUE(control::dev_login(client, "teacher"));
  const std::string base = "asset-api/v1/tenants/" + service.tenant() + "/";
  const std::pair<const char*, Json> made[] = {
      {"assets", Json{{"courseId", kCourse}, {"name", "第一课.pdf"}, {"kind", "pdf"}}},
      {"web-links", Json{{"courseId", kCourse}, {"name", "词典"}, {"url", "https://example.com/"}}},
  };
  for (const auto& [path, body] : made) {
    // time() counts whole seconds, so the bounds below are inclusive: a request that starts and
    // ends within second 1000 passes only with 1000.
    const std::int64_t before = std::time(nullptr);
    auto answer = client.request<Json>("POST", base + path, body);
    const std::int64_t after = std::time(nullptr);
    ASSERT_TRUE(answer) << path << ": " << answer.error();
    const auto created = base::rfc3339::parse((*answer)["createdAt"].get<std::string>());
    ASSERT_TRUE(created) << answer->dump();
    EXPECT_GE(created->seconds, before) << path;
    EXPECT_LE(created->seconds, after) << path;
  }
}

// The teacher creates the course and sends the invitation; the names are then read through the
// student's own session, as the recipient gets them.
TEST(ServiceNames, AnInvitationNamesItsCourseAndTheInvitingTeacher) {
  LocalService& service = LocalService::get();
  service.reset();
  auto teacher = *ControlClient::create(service.address());
  ASSERT_TRUE(control::dev_login(teacher, "teacher"));
  const std::string studio = "v1/tenants/" + service.tenant() + "/";
  auto course = teacher.request<Json>("POST", studio + "courses",
                                      Json{{"title", "周末中文班"}, {"teacherIds", Json::array()}});
  ASSERT_TRUE(course) << course.error();
  // The body refers to the course by id alone, with no title or teacher name, so the service has
  // to supply both names checked below.
  auto sent = teacher.request<Json>(
      "POST", studio + "invitations",
      Json{
          {"email", "student@peluclass.test"}, {"role", "student"}, {"courseId", (*course)["id"]}});
  ASSERT_TRUE(sent) << sent.error();
  auto student = *ControlClient::create(service.address());
  ASSERT_TRUE(control::dev_login(student, "student"));
  auto account = student.request<Json>("GET", "v1/account");
  ASSERT_TRUE(account) << account.error();
  // Stays null when no listed invitation has the sent id, so the is_object check stops the test
  // and prints the whole account.
  Json shown;
  for (const Json& invitation : (*account)["invitations"])
    if (invitation["id"] == (*sent)["id"]) shown = invitation;
  ASSERT_TRUE(shown.is_object()) << account->dump();
  EXPECT_EQ(shown["title"], "周末中文班");
  EXPECT_EQ(shown["inviterName"], "本地老师");
}

}  // namespace
