// The account load, course enrolments and the classroom access probe against the local
// classroom service.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/control/account_data.hpp"
#include "core/control/classroom_access.hpp"
#include "core/control/control_client.hpp"
#include "core/control/dev_login.hpp"
#include "core/control/enrollments.hpp"
#include "core/control/study/study.hpp"
#include "local_service.hpp"

using control::ControlClient;
using testing_support::LocalService;

namespace {

// Checks the control client's calls from both ends: what a call returns, and which requests the
// local service logged while answering it. The fixture holds a reference to the shared service and
// a client logged in as the teacher, and the aliases further down reuse it under a suite name per
// topic. A test seeds the service or scripts its answers, makes the call, then reads the log back.
// The log grows within a test, so expected counts add up from call to call; setup and teardown
// bring the service back to a known state between tests.
class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    service.reset();
    service.set_memberships(nullptr);
    // Three courses at two per page, so even the default data makes a list call follow a cursor.
    service.seed_studio(3, 2);
    client.emplace(*ControlClient::create(service.address()));
    ASSERT_TRUE(control::dev_login(*client, "teacher"));
    // Clears the log a second time, after the login, so that the exact request counts in the tests
    // start from zero.
    service.reset();
  }
  // The service outlives the fixture, so memberships and seed changed by a test are put back here
  // rather than left for whichever test runs next.
  void TearDown() override {
    service.set_memberships(nullptr);
    service.seed_studio(3, 2);
  }
  std::string tenant() const { return service.tenant(); }
  std::string tenant_path(const std::string& tail) const {
    return "/v1/tenants/" + tenant() + "/" + tail;
  }

  LocalService& service = LocalService::get();
  // Empty until SetUp, because a client can be made only once the service's address is known.
  std::optional<ControlClient> client;
};

using AccountLoad = ServiceTest;

// Five courses at two per page take three pages (2 + 2 + 1), and the lessons the same, which gives
// 1 + 3 + 3 = 7 requests. Titles and course ids are compared by index, so pages joined in the
// wrong order fail here.
TEST_F(AccountLoad, EveryCourseAndLessonOfTheStudioInPageOrder) {
  service.seed_studio(5, 2);
  auto data = control::load_account_data(*client, std::nullopt);
  ASSERT_TRUE(data) << data.error();
  EXPECT_EQ(data->studio, std::optional<std::string>(tenant()));
  ASSERT_EQ(data->courses.size(), 5u);
  ASSERT_EQ(data->lessons.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(data->courses[i].title, "中文课程 " + std::to_string(i + 1));
    EXPECT_EQ(data->lessons[i].course_id, data->courses[i].id);
  }
  // One account request, three pages of each list, nothing else.
  EXPECT_EQ(service.requests().size(), 7u);
  // The last page starts after the fourth item. The cursor holds a space, which the client must
  // write as "+" in the query.
  EXPECT_EQ(service.requests_to(tenant_path("lessons")).back()["target"],
            tenant_path("lessons") + "?cursor=after+4");
}

// A studio is asked for by id, yet with no membership to match it the load succeeds with no studio
// and empty lists. The single request shows that neither list was tried.
TEST_F(AccountLoad, WithoutMembershipsOnlyTheAccountIsAsked) {
  service.set_memberships(nlohmann::ordered_json::array());
  auto data = control::load_account_data(*client, tenant());
  ASSERT_TRUE(data) << data.error();
  EXPECT_EQ(data->studio, std::nullopt);
  EXPECT_TRUE(data->courses.empty());
  EXPECT_TRUE(data->lessons.empty());
  EXPECT_EQ(service.requests().size(), 1u);
}

// An asked studio that matches no membership falls back to the first membership instead of
// failing. The uppercase form of a real id counts as no match, just like no id or "x", so all
// three land on the other studio; only the exact text picks the second membership.
TEST_F(AccountLoad, StudioIdsCompareByteForByte) {
  const std::string other = "0e9d8c7b-6a5f-4e3d-8c2b-1a0f9e8d7c6b";
  service.set_memberships(
      {{{"tenantId", other}, {"role", "student"}}, {{"tenantId", tenant()}, {"role", "teacher"}}});
  std::string upper = tenant();
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::size_t asked_other = 0;
  for (const std::optional<std::string>& asked :
       {std::optional<std::string>(upper), std::optional<std::string>(),
        std::optional<std::string>("x")}) {
    // The first membership's studio is one this service does not have: its list fails.
    auto data = control::load_account_data(*client, asked);
    ASSERT_FALSE(data);
    EXPECT_EQ(data.error(), "机构不存在");
    // The log is not cleared between rounds, so the expected count goes 1, 2, 3: one more courses
    // request for each round.
    EXPECT_EQ(service.requests_to("/v1/tenants/" + other + "/courses").size(), ++asked_other);
  }
  auto exact = control::load_account_data(*client, tenant());
  ASSERT_TRUE(exact) << exact.error();
  EXPECT_EQ(exact->studio, std::optional<std::string>(tenant()));
  EXPECT_EQ(exact->account.memberships.size(), 2u);
}

// An id holding "/", "?" and "#" must not change which path is asked. Two requests go out, the
// account and the courses list, and the second carries the id percent-encoded as a single segment.
TEST_F(AccountLoad, AStudioIdFromTheServiceStaysOneSegment) {
  service.set_memberships({{{"tenantId", "x/account?y=1#"}, {"role", "teacher"}}});
  auto data = control::load_account_data(*client, std::nullopt);
  ASSERT_FALSE(data);
  EXPECT_EQ(service.requests().size(), 2u);
  EXPECT_EQ(service.requests().back()["target"], "/v1/tenants/x%2Faccount%3Fy%3D1%23/courses");
  // One with dot segments is refused before it is sent.
  service.set_memberships({{{"tenantId", "../../account"}, {"role", "teacher"}}});
  EXPECT_EQ(control::load_account_data(*client, std::nullopt).error(), "请求路径无效");
  // Two requests from the first load plus the account request of this one; the courses request was
  // never sent.
  EXPECT_EQ(service.requests().size(), 3u);
}

// The limit is one hundred pages. The cursors run from c1 to c100, all different, so the load does
// not stop over a repeated one; it stops because page 100 still names a next page. The result is
// an error, not a shortened list, and no 101st request is made.
TEST_F(AccountLoad, AHundredthLessonsPageWithACursorFailsTheLoad) {
  std::vector<std::string> pages;
  for (int i = 1; i <= 100; ++i)
    pages.push_back(R"({"items":[],"nextCursor":"c)" + std::to_string(i) + R"("})");
  service.set_fault({{"path", tenant_path("lessons")}, {"bodies", pages}});
  auto data = control::load_account_data(*client, std::nullopt);
  ASSERT_FALSE(data);
  EXPECT_EQ(data.error(), "列表超过当前加载上限，请按课程查看");
  EXPECT_EQ(service.requests_to(tenant_path("lessons")).size(), 100u);
}

// The account answer decides which studio to list, so a 401 there ends the load after one request,
// with the message that asks for a new login.
TEST_F(AccountLoad, AFailedAccountRequestAsksNothingElse) {
  service.set_fault({{"path", "/v1/account"}, {"status", 401}, {"body", "{}"}});
  auto data = control::load_account_data(*client, std::nullopt);
  ASSERT_FALSE(data);
  EXPECT_EQ(data.error(), "登录已过期，请重新登录");
  EXPECT_EQ(service.requests().size(), 1u);
}

// Stands outside the fixture because the fixture logs in. It therefore has to clear the log itself
// before it can expect an empty one.
TEST(AccessToken, WithoutALoginFailsAndSendsNothing) {
  auto& service = LocalService::get();
  service.reset();
  auto client = *ControlClient::create(service.address());
  EXPECT_EQ(client.access_token().error(), "请先登录");
  EXPECT_TRUE(service.requests().empty());
}

using Enrollments = ServiceTest;

// Walks one student through removed and back to active. Each change carries the version last read,
// and a successful change moves it on, here from "1" to "2", so a caller must list again before
// the next change.
TEST_F(Enrollments, ListRemoveAndRestoreWithTheVersionsSeen) {
  service.seed_studio(1, 1);
  const std::string course = control::load_account_data(*client, std::nullopt)->courses[0].id;
  auto members = control::list_enrollments(*client, tenant(), course);
  ASSERT_TRUE(members) << members.error();
  ASSERT_EQ(members->size(), 2u);  // one per page: both pages read
  const auto student = (*members)[1].enrollment;
  EXPECT_EQ(student.role, "student");
  // The last argument is the wanted state: false sends "removed", true sends "active".
  ASSERT_TRUE(control::set_enrollment_status(*client, tenant(), course, student, false));
  const auto put = service.requests_to(tenant_path("courses/" + course + "/enrollments")).back();
  EXPECT_EQ(put["method"], "PUT");
  EXPECT_EQ(put["body"], R"({"userId":")" + student.user_id +
                             R"(","role":"student","status":"removed","expectedVersion":"1"})");
  EXPECT_FALSE(put["idempotencyKey"].get<std::string>().empty());

  // The version seen is stale now.
  auto stale = control::set_enrollment_status(*client, tenant(), course, student, true);
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error(), "数据已改变，请刷新后重试");
  const auto again = control::list_enrollments(*client, tenant(), course);
  EXPECT_EQ((*again)[1].enrollment.status, "removed");
  EXPECT_EQ((*again)[1].enrollment.version, "2");
  // The same change that was refused above goes through once it carries the version just read.
  ASSERT_TRUE(
      control::set_enrollment_status(*client, tenant(), course, (*again)[1].enrollment, true));
  EXPECT_EQ((*control::list_enrollments(*client, tenant(), course))[1].enrollment.status, "active");
}

// Two separate calls with the same enrolment and the same target state must send the same
// idempotency key and the same body. That lets the service recognise the second as a repeat; with
// a new key it would look like another change carrying an old version.
TEST_F(Enrollments, ARepeatAfterALostAnswerGetsTheFirstAnswer) {
  const std::string course = control::load_account_data(*client, std::nullopt)->courses[0].id;
  const auto student = (*control::list_enrollments(*client, tenant(), course))[1].enrollment;
  const std::string path = tenant_path("courses/" + course + "/enrollments");
  // The first answer is lost after the change was made: a 503 in place of it, then the repeat.
  service.set_fault({{"path", path}, {"status", 503}, {"body", "{}"}, {"times", 1}, {"skip", 0}});
  EXPECT_FALSE(control::set_enrollment_status(*client, tenant(), course, student, false));
  ASSERT_TRUE(control::set_enrollment_status(*client, tenant(), course, student, false));
  const auto puts = service.requests_to(path);
  ASSERT_GE(puts.size(), 2u);
  // List reads go to this path too, so the log holds more than the two changes. They are the last
  // two entries, hence the indexing from the back.
  EXPECT_EQ(puts[puts.size() - 2]["idempotencyKey"], puts.back()["idempotencyKey"]);
  EXPECT_EQ(puts[puts.size() - 2]["body"], puts.back()["body"]);
}

// The version is far above the largest 64-bit integer, about 1.8e19, so passing it through a
// number would change its digits. It has to stay text all the way. The body also says "student"
// although the enrolment given says "teacher".
TEST_F(Enrollments, TheVersionTextGoesBackUnchanged) {
  control::Enrollment enrollment{{}, "u1", "teacher", "active", "18446744073709551616000"};
  const auto body = control::enrollment_change(enrollment, true);
  EXPECT_EQ(
      base::json::dump(body),
      R"({"userId":"u1","role":"student","status":"active","expectedVersion":"18446744073709551616000"})");
  EXPECT_EQ(
      base::json::dump(control::enrollment_change(enrollment, false)),
      R"({"userId":"u1","role":"student","status":"removed","expectedVersion":"18446744073709551616000"})");
}

// The tenant is checked before anything is sent, for reading and for changing alike. The course id
// gets no such check here: it is sent, encoded so that it stays one segment.
TEST_F(Enrollments, ANonUuidTenantSendsNothing) {
  control::Enrollment enrollment{{}, "u1", "student", "active", "1"};
  EXPECT_EQ(control::list_enrollments(*client, "studio-1", "c1").error(), "机构编号无效");
  EXPECT_EQ(control::set_enrollment_status(*client, "studio-1", "c1", enrollment, true).error(),
            "机构编号无效");
  EXPECT_TRUE(service.requests().empty());
  // A course id cannot reach another path.
  (void)control::list_enrollments(*client, tenant(), "x/account?y#");
  ASSERT_EQ(service.requests().size(), 1u);
  EXPECT_EQ(service.requests()[0]["target"], tenant_path("courses/x%2Faccount%3Fy%23/enrollments"));
}

using ClassroomAccess = ServiceTest;

// The probe answers "is this refused?", so false means the classroom stays open. The student's
// answer turns from false to true when the enrolment is removed, while the same path keeps giving
// false for the teacher.
TEST_F(ClassroomAccess, RefusedOnceTheEnrolmentIsRemoved) {
  service.seed_studio(1, 5);
  auto data = control::load_account_data(*client, std::nullopt);
  const std::string course = data->courses[0].id;
  const std::string probe = "v1/tenants/" + tenant() + "/sessions/" + data->lessons[0].id;
  auto student = *ControlClient::create(service.address());
  ASSERT_TRUE(control::dev_login(student, "student"));
  EXPECT_FALSE(control::check_classroom_access(student, probe));
  const auto enrollment = (*control::list_enrollments(*client, tenant(), course))[1].enrollment;
  ASSERT_TRUE(control::set_enrollment_status(*client, tenant(), course, enrollment, false));
  EXPECT_TRUE(control::check_classroom_access(student, probe));
  EXPECT_FALSE(control::check_classroom_access(*client, probe));  // the teacher stays
}

// A wrong prefix, a dot segment, an empty path and a leading slash all count as "not refused", as
// does a client without a login. False is also what an ordinary answer from the service gives, so
// the empty log is what proves that nothing was sent.
TEST_F(ClassroomAccess, BadPathsAndNoLoginSendNothing) {
  const std::string good = "v1/tenants/" + tenant() + "/sessions/s1";
  for (const std::string& path :
       {std::string("v1/tenant/") + tenant() + "/sessions/s1",
        "v1/tenants/" + tenant() + "/../sessions/s1", std::string(), "/" + good}) {
    EXPECT_FALSE(control::check_classroom_access(*client, path)) << path;
  }
  auto signed_out = *ControlClient::create(service.address());
  EXPECT_FALSE(control::check_classroom_access(signed_out, good));
  EXPECT_TRUE(service.requests().empty());
}

// One scripted answer and what both probes should make of it. The name becomes part of the test's
// name, so it may hold only letters and digits.
struct ProbeCase {
  const char* name;
  int status;
  std::string body;
  bool refused;
  // What the probe naming its connection makes of the answer; none: as `refused` says.
  std::optional<control::ClassroomAccess> named = std::nullopt;
};

class AccessAnswer : public ServiceTest, public ::testing::WithParamInterface<ProbeCase> {};

// Runs the same answer through both probes: the plain one gives yes or no, the other also names a
// connection and can tell a closed connection apart. The plain probe must send neither a query nor
// an idempotency key.
TEST_P(AccessAnswer, OnlyAnExactTopLevelForbiddenCounts) {
  const std::string path = "/v1/tenants/" + tenant() + "/sessions/s1";
  service.set_fault({{"path", path}, {"status", GetParam().status}, {"body", GetParam().body}});
  EXPECT_EQ(control::check_classroom_access(*client, path.substr(1)), GetParam().refused);
  service.set_fault({{"path", path}, {"status", GetParam().status}, {"body", GetParam().body}});
  // Without a `named` value the second probe follows `refused`: true becomes forbidden, false
  // becomes kept. The connection id is chosen to need encoding: "c 1/?" goes out as "c+1%2F%3F".
  EXPECT_EQ(control::probe_classroom_access(*client, path.substr(1), "c 1/?"),
            GetParam().named.value_or(GetParam().refused ? control::ClassroomAccess::forbidden
                                                         : control::ClassroomAccess::kept));
  const auto sent = service.requests_to(path);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_TRUE(sent[0]["idempotencyKey"].get<std::string>().empty());
  EXPECT_EQ(sent[0]["target"], path);
  EXPECT_EQ(sent[1]["target"], path + "?connectionId=c+1%2F%3F");
}

// Status and code count only as a pair: 403 with FORBIDDEN, or 410 with CONNECTION_CLOSED.
// Swapping either half, changing the case or nesting the code leaves access as it was. The padded
// body has the right pair but is over 16,384 bytes, so it does not count either.
INSTANTIATE_TEST_SUITE_P(
    Table, AccessAnswer,
    ::testing::Values(ProbeCase{"Forbidden", 403, R"({"code":"FORBIDDEN","message":"x"})", true},
                      ProbeCase{"LowerCase", 403, R"({"code":"forbidden"})", false},
                      ProbeCase{"LongerCode", 403, R"({"code":"FORBIDDENX"})", false},
                      ProbeCase{"Nested", 403, R"({"error":{"code":"FORBIDDEN"}})", false},
                      ProbeCase{"NotAText", 403, R"({"code":403})", false},
                      ProbeCase{"EmptyBody", 403, "", false},
                      ProbeCase{"OverSixteenKiB", 403,
                                R"({"code":"FORBIDDEN","pad":")" + std::string(17'000, 'x') + "\"}",
                                false},
                      ProbeCase{"Unauthorized", 401, R"({"code":"FORBIDDEN"})", false},
                      ProbeCase{"NotFound", 404, R"({"code":"FORBIDDEN"})", false},
                      ProbeCase{"ServerError", 500, R"({"code":"FORBIDDEN"})", false},
                      ProbeCase{"Fine", 200, R"({"code":"FORBIDDEN"})", false},
                      ProbeCase{"ConnectionClosed", 410, R"({"code":"CONNECTION_CLOSED"})", false,
                                control::ClassroomAccess::connection_closed},
                      ProbeCase{"GoneForbidden", 410, R"({"code":"FORBIDDEN"})", false},
                      ProbeCase{"ClosedAsForbidden", 403, R"({"code":"CONNECTION_CLOSED"})", false},
                      ProbeCase{"ClosedLowerCase", 410, R"({"code":"connection_closed"})", false}),
    [](const auto& p) { return std::string(p.param.name); });

// A dropped connection says nothing about access, so a network failure must not put anyone out of
// the classroom.
TEST_F(ClassroomAccess, NoAnswerIsNoRefusal) {
  const std::string path = "/v1/tenants/" + tenant() + "/sessions/s1";
  service.set_fault({{"path", path}, {"drop", true}});
  EXPECT_FALSE(control::check_classroom_access(*client, path.substr(1)));
}

using StudyRecords = ServiceTest;

// The since time goes into the query as given, including -1 and 0; neither is treated as "not set"
// and left out.
TEST_F(StudyRecords, RosterAndOneStudentWithTheSinceTime) {
  auto roster = control::study::load_roster(*client, tenant(), -1);
  ASSERT_TRUE(roster) << roster.error();
  EXPECT_EQ(service.requests().back()["target"], tenant_path("study/students?since=-1"));
  const std::string student = "3c9e5b10-0b4f-4a52-8a1e-4c839d2e1f7a";
  auto profile = control::study::load_student(*client, tenant(), student, 0);
  ASSERT_TRUE(profile) << profile.error();
  EXPECT_EQ(service.requests().back()["target"],
            tenant_path("study/students/" + student + "?since=0"));
  ASSERT_FALSE(profile->courses.empty());
  EXPECT_TRUE(
      control::study::has_teacher(profile->courses[0], "0b4f5a52-6a1e-4c83-9d2e-1f7a3c9e5b10"));
  // The same id in capitals is not found: teacher ids compare as text, not as UUID values.
  EXPECT_FALSE(
      control::study::has_teacher(profile->courses[0], "0B4F5A52-6A1E-4C83-9D2E-1F7A3C9E5B10"));
}

// The ids are checked on the client, the tenant's as well as the student's, and the empty log
// shows that a bad one costs no request. A UUID without hyphens or in capitals passes the check
// but is not rewritten, so finding the student is left to the service.
TEST_F(StudyRecords, StudentIdsMustReadAsUuidsAndGoUnchanged) {
  EXPECT_EQ(control::study::load_student(*client, tenant(), "s1", 0).error(), "学生编号无效");
  EXPECT_EQ(control::study::load_student(*client, tenant(), "", 0).error(), "学生编号无效");
  EXPECT_EQ(
      control::study::load_student(*client, "t", "3c9e5b10-0b4f-4a52-8a1e-4c839d2e1f7a", 0).error(),
      "机构编号无效");
  EXPECT_EQ(control::study::load_roster(*client, "t", 0).error(), "机构编号无效");
  EXPECT_TRUE(service.requests().empty());
  for (const std::string id :
       {"3C9E5B100B4F4A528A1E4C839D2E1F7A", "3C9E5B10-0B4F-4A52-8A1E-4C839D2E1F7A"}) {
    // Accepted, sent as written; this service knows the student only by the canonical text.
    EXPECT_EQ(control::study::load_student(*client, tenant(), id, 5).error(), "学生不存在");
    EXPECT_EQ(service.requests().back()["target"],
              tenant_path("study/students/" + id + "?since=5"));
  }
}

}  // namespace
