// Free boards and quick classes against the local classroom service: creation, the anonymous
// lookup and guest join, the signed-in join, and what a guest's login may and may not do.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "../core/control/temp_folder.hpp"
#include "core/control/control_client.hpp"
#include "core/control/dev_login.hpp"
#include "core/control/free_board.hpp"
#include "core/control/quick/quick_class.hpp"
#include "core/control/site/site.hpp"
#include "local_service.hpp"

using control::ControlClient;
using testing_support::LocalService;
using Json = nlohmann::ordered_json;

namespace {

// Runs quick classes and free boards end to end against the local service. Before each test the
// fixture signs a teacher in, creates a class and takes the join code out of its link; the tests
// then look the class up or join it with that code, through the teacher's client or the one a
// guest join returns. What went over the wire is checked in the service's request record, so
// resets mark where the counting starts. Faults and quick settings make the service answer badly
// or with odd expiry times.
class QuickClassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    service.reset();
    control::ClientOptions options;
    options.login_folder = logins.path();
    teacher.emplace(*ControlClient::create(service.address(), options));
    ASSERT_TRUE(control::dev_login(*teacher, "teacher"));
    auto made = control::quick::create_quick_class(*teacher, service.tenant());
    ASSERT_TRUE(made) << made.error();
    auto read = control::site::parse_join_code(made->link);
    ASSERT_TRUE(read) << made->link;
    code = *read;
    // Empties the request record of the sign-in and the creation, so a test sees only its own
    // requests. The class itself outlasts this, as the tests go on to look it up.
    service.reset();
  }
  // Usable only once SetUp has read the code; a tail of "/guest" gives the path of the guest join.
  std::string class_path(const std::string& tail = "") const {
    return "/v1/quick-classes/" + code + tail;
  }

  LocalService& service = LocalService::get();
  // Declared before the client so that it is destroyed after it: the folder has to outlast the
  // client that was given its path.
  TempFolder logins;
  std::optional<ControlClient> teacher;
  std::string code;
};

TEST_F(QuickClassTest, CreationNeedsAStudioUuid) {
  EXPECT_EQ(control::create_free_board(*teacher, "studio").error(), "机构编号无效");
  EXPECT_EQ(control::quick::create_quick_class(*teacher, "").error(), "机构编号无效");
  // Both bad ids were refused on the client's side, before anything was sent.
  EXPECT_TRUE(service.requests().empty());
  auto board = control::create_free_board(*teacher, service.tenant());
  ASSERT_TRUE(board) << board.error();
  EXPECT_EQ(board->title, "自由白板");
  const auto sent = service.requests().back();
  EXPECT_EQ(sent["body"], "{}");
  EXPECT_FALSE(sent["idempotencyKey"].get<std::string>().empty());
}

TEST_F(QuickClassTest, LookupAndGuestJoinCarryNoTokenWhileSignedIn) {
  auto about = control::quick::get_quick_class(*teacher, code);
  ASSERT_TRUE(about) << about.error();
  EXPECT_EQ(about->teacher_name, "本地老师");
  EXPECT_FALSE(about->taken);
  auto guest = control::quick::join_as_guest(*teacher, code, "", "device-7");
  ASSERT_TRUE(guest) << guest.error();
  EXPECT_EQ(guest->entry.role, "student");
  EXPECT_EQ(guest->entry.tenant_id, service.tenant());
  // The teacher's client is signed in and would have a token to send, yet the lookup and the guest
  // join both go out without one.
  for (const auto& sent : service.requests()) EXPECT_EQ(sent["authorization"], "") << sent["path"];
  EXPECT_EQ(service.requests_to(class_path("/guest")).back()["body"],
            R"({"name":"","deviceId":"device-7"})");
  // The guest join is what turned this from false, as checked above, to true.
  EXPECT_TRUE(control::quick::get_quick_class(*teacher, code)->taken);
}

TEST_F(QuickClassTest, TheGuestLoginIsItsOwnAndNeverSaved) {
  auto guest = control::quick::join_as_guest(*teacher, code, "小红", "device-7");
  ASSERT_TRUE(guest) << guest.error();
  auto as_guest = guest->client.request<Json>("GET", "v1/account");
  ASSERT_TRUE(as_guest) << as_guest.error();
  EXPECT_EQ((*as_guest)["user"]["displayName"], "小红");
  auto as_teacher = teacher->request<Json>("GET", "v1/account");
  ASSERT_TRUE(as_teacher) << as_teacher.error();
  EXPECT_EQ((*as_teacher)["user"]["displayName"], "本地老师");
  EXPECT_EQ(guest->client.address_text(), teacher->address_text());
  EXPECT_FALSE(guest->client.session()->value().persist);
  EXPECT_FALSE(guest->client.session()->value().refresh);
  // Covers both logins: neither the teacher's nor the guest's has left a file in the folder given
  // to the teacher's client.
  EXPECT_TRUE(std::filesystem::is_empty(logins.path()));
  // A guest may join its class as the account it now is.
  auto entry = control::quick::join_quick_class(guest->client, code);
  ASSERT_TRUE(entry) << entry.error();
  EXPECT_EQ(entry->role, "student");
  EXPECT_EQ(control::quick::join_quick_class(*teacher, code)->role, "teacher");
}

TEST_F(QuickClassTest, AGuestLoginEndingWithinThirtySecondsIsNotUsed) {
  // A lifetime of 20 seconds lies inside the 30-second margin, so the join succeeds but the login
  // counts as expired from the start.
  service.set_quick({{"guestLifetime", 20}});
  auto guest = control::quick::join_as_guest(*teacher, code, "小红", "device-7");
  ASSERT_TRUE(guest) << guest.error();
  // Drops the join from the record, so that an empty record below proves the refusal came without
  // a request.
  service.reset();
  auto refused = guest->client.request<Json>("GET", "v1/account");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "登录已过期，请重新登录");
  EXPECT_TRUE(service.requests().empty());
  EXPECT_TRUE(teacher->request<Json>("GET", "v1/account"));
}

// One row of the expiry table; an empty expires_ms means the join itself must fail with the format
// error.
struct ExpiryCase {
  const char* name;
  const char* text;
  std::optional<std::int64_t> expires_ms;
};

// The fixture already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class GuestExpiresAt : public QuickClassTest, public ::testing::WithParamInterface<ExpiryCase> {};

TEST_P(GuestExpiresAt, WholeSecondsOrAFormatError) {
  service.set_quick({{"guestExpiresAt", GetParam().text}});
  auto guest = control::quick::join_as_guest(*teacher, code, "小红", "device-7");
  if (!GetParam().expires_ms) {
    ASSERT_FALSE(guest);
    EXPECT_EQ(guest.error(), "服务返回的数据格式不正确");
    return;
  }
  ASSERT_TRUE(guest) << guest.error();
  EXPECT_EQ(guest->client.session()->value().expires_at_ms, *GetParam().expires_ms);
}

// 10:00 at +08:00 is 02:00 UTC, hence 28,800,000 ms less than the second row. That row's .900 is
// dropped, not rounded up, which would end in 801'000. A time before 1970 or without an offset is
// refused.
INSTANTIATE_TEST_SUITE_P(
    Table, GuestExpiresAt,
    ::testing::Values(ExpiryCase{"EastOffset", "2026-12-15T10:00:00+08:00", 1'797'300'000'000},
                      ExpiryCase{"Fraction", "2026-12-15T10:00:00.900Z", 1'797'328'800'000},
                      ExpiryCase{"Before1970", "1969-12-31T23:59:59Z", std::nullopt},
                      ExpiryCase{"NoOffset", "2026-12-15T10:00:00", std::nullopt}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(QuickClassTest, ATokenThatCannotBeAHeaderIsAFormatError) {
  // A space, a line break that would start another header, nothing at all, and one character over
  // the limit of 16,384.
  for (const std::string& token :
       {std::string("a b"), std::string("a\r\nX: 1"), std::string(), std::string(16'385, 'a')}) {
    // Everything but the token is acceptable, as the passing case at the end shows, so a refusal
    // can only be due to the token.
    Json answer = Json::parse(R"({"accessToken":"","expiresAt":"2030-01-01T00:00:00Z",
      "tenantId":"t","role":"student","lesson":{"id":"l","courseId":"c","title":"t",
      "startsAt":"s","endsAt":"e","timeZone":"UTC","status":"scheduled","version":"1"}})");
    answer["accessToken"] = token;
    service.set_fault({{"path", class_path("/guest")}, {"status", 200}, {"body", answer.dump()}});
    auto guest = control::quick::join_as_guest(*teacher, code, "小红", "device-7");
    ASSERT_FALSE(guest) << token.size();
    EXPECT_EQ(guest.error(), "服务返回的数据格式不正确");
  }
  // The longest token passes.
  Json answer = Json::parse(R"({"accessToken":"","expiresAt":"2030-01-01T00:00:00Z",
    "tenantId":"t","role":"student","lesson":{"id":"l","courseId":"c","title":"t",
    "startsAt":"s","endsAt":"e","timeZone":"UTC","status":"scheduled","version":"1"}})");
  answer["accessToken"] = std::string(16'384, 'a');
  service.set_fault({{"path", class_path("/guest")}, {"status", 200}, {"body", answer.dump()}});
  EXPECT_TRUE(control::quick::join_as_guest(*teacher, code, "小红", "device-7"));
}

// The status picks the text even when the body is no JSON, as with the 401. A message from the
// service is shown instead, cut from 250 to 200 characters here, and a dropped connection reads
// differently for a guest than for a lookup.
TEST_F(QuickClassTest, AnonymousFailuresHaveTheirOwnTexts) {
  for (const char* tail : {"", "/guest"}) {
    const bool guest = std::string(tail) == "/guest";
    const auto run = [&]() -> std::string {
      if (guest) return control::quick::join_as_guest(*teacher, code, "x", "d").error();
      return control::quick::get_quick_class(*teacher, code).error();
    };
    service.set_fault({{"path", class_path(tail)}, {"status", 404}, {"body", "{}"}});
    EXPECT_EQ(run(), "服务暂时无法完成请求");
    service.set_fault({{"path", class_path(tail)}, {"status", 401}, {"body", "not json"}});
    EXPECT_EQ(run(), "登录已过期，请重新登录");
    const std::string long_message(250, 'x');
    service.set_fault({{"path", class_path(tail)},
                       {"status", 410},
                       {"body", Json{{"message", long_message}}.dump()}});
    EXPECT_EQ(run(), std::string(200, 'x'));
    service.set_fault({{"path", class_path(tail)}, {"drop", true}});
    EXPECT_EQ(run(),
              guest ? "无法连接课堂服务，请检查网络" : "无法连接课堂服务，请检查服务地址和网络");
  }
  // A code cannot leave its segment.
  service.clear_faults();
  service.reset();
  EXPECT_FALSE(control::quick::get_quick_class(*teacher, "../../v1/account"));
  EXPECT_FALSE(control::quick::get_quick_class(*teacher, "X?y#z"));
  for (const auto& sent : service.requests()) EXPECT_NE(sent["path"], "/v1/account");
  // Unescaped, the ? would start a query and the # a fragment, and the lookup would ask for the
  // class X instead.
  EXPECT_EQ(service.requests().back()["target"], "/v1/quick-classes/X%3Fy%23z");
}

}  // namespace
