// The local classroom service answers from the hand-written fixtures in tests/fixtures/service:
// for each family the client reads the service's answer with its strict record, the record
// equals the fixture's own reading apart from the values the service fills in live, and the
// answer has exactly the fixture's keys.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include <httplib.h>

#include "../core/control/temp_folder.hpp"
#include "core/control/account.hpp"
#include "core/control/anonymous.hpp"
#include "core/control/auth/discovery.hpp"
#include "core/control/auth/email_auth.hpp"
#include "core/control/auth/pkce.hpp"
#include "core/control/auth/token.hpp"
#include "core/control/control_client.hpp"
#include "core/control/dev_login.hpp"
#include "core/control/paging.hpp"
#include "core/control/sign_in_config.hpp"
#include "core/model/service/page.hpp"
#include "core/model/service/preparation.hpp"
#include "core/model/service/profile.hpp"
#include "core/model/service/roster.hpp"
#include "local_service.hpp"
#include "support/fixture_text.hpp"

using control::ControlClient;
using control::Json;
using testing_support::fixture_text;
using testing_support::LocalService;
namespace service_records = model::service;

namespace {

// The fixture read by the client's own strict record.
template <class T>
T fixture(const std::string& name) {
  // A failed read is recorded as a test failure and a default T is returned, so the test runs on
  // and its comparisons fail as well. The error text is only fetched when the read failed, because
  // gtest evaluates the streamed part on failure alone.
  auto read = T::from_slice(fixture_text(name));
  EXPECT_TRUE(read) << name << ": " << read.error().text();
  return read.value_or(T{});
}

// Where the keys of `answer` differ from those of `sample`, recursively; list items are held
// against the sample list's first item. Empty when the keys agree.
std::string key_difference(const Json& answer, const Json& sample, const std::string& at = "") {
  // The sample decides what is checked. Where it holds a plain value the answer may hold anything:
  // {"a": 1} and {"a": "x"} agree.
  if (sample.is_object()) {
    if (!answer.is_object()) return at + ": not an object";
    // Sets make the order of the keys irrelevant and let a key too many count as much as one too
    // few.
    std::set<std::string> answer_keys, sample_keys;
    for (const auto& [key, value] : answer.items()) answer_keys.insert(key);
    for (const auto& [key, value] : sample.items()) sample_keys.insert(key);
    // With answer keys a, c and sample keys a, b under /user the text is "/user: keys a c instead
    // of a b".
    if (answer_keys != sample_keys) {
      std::string text = at + ": keys";
      for (const auto& key : answer_keys) text += " " + key;
      text += " instead of";
      for (const auto& key : sample_keys) text += " " + key;
      return text;
    }
    // The key sets are equal from here on, so each key looked up in the answer is there. The first
    // difference found ends the walk.
    for (const auto& [key, value] : sample.items())
      if (auto difference = key_difference(answer[key], value, at + "/" + key); !difference.empty())
        return difference;
  } else if (sample.is_array() && !sample.empty()) {
    // Each item of the answer is held against sample[0], so the lists may differ in length and an
    // empty answer list passes. An empty sample list has no item to compare with and never gets
    // here.
    if (!answer.is_array()) return at + ": not a list";
    for (std::size_t i = 0; i < answer.size(); ++i)
      if (auto difference = key_difference(answer[i], sample[0], at + "/" + std::to_string(i));
          !difference.empty())
        return difference;
  }
  return "";
}

// Keeps the keys as they are spelt in the file, which a record read through fixture<T> no longer
// shows; key_difference and the whole-answer comparisons need them.
Json fixture_json(const std::string& name) {
  return base::json::parse(fixture_text(name)).value_or(Json());
}

// The tests share one running service but each gets a client of its own. A test signs in or sets
// the sign-in mode itself, after SetUp has reset and seeded the service.
class FixtureAnswersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    service.reset();
    // The tests rely on these numbers: three courses and three lessons, handed out two to a page.
    service.seed_studio(3, 2);
    client.emplace(*ControlClient::create(service.address()));
  }
  // A failed ASSERT returns from this helper only, not from the test that called it.
  void sign_in_as_teacher() { ASSERT_TRUE(control::dev_login(*client, "teacher")); }
  // The path has no leading slash, as the client's requests expect; set_fault is given the same
  // path with "/" put in front.
  std::string tenant_path(const std::string& list) const {
    return "v1/tenants/" + service.tenant() + "/" + list;
  }
  // The body of the latest answer to `path`, as the client received it, read again as JSON.
  Json raw_answer(const std::string& method, const std::string& path, const Json& body = nullptr) {
    // The body counts only for methods other than GET, and those go out through the login
    // service's post, whatever the method's name.
    auto answer = method == "GET" ? client->request<Json>("GET", path)
                                  : control::login_service_post<Json>(*client, path, body);
    // After a failed request the null JSON returned here makes key_difference report ": not an
    // object" against an object sample, so the failure shows twice.
    EXPECT_TRUE(answer) << path << ": " << answer.error();
    return answer.value_or(Json());
  }

  // A reference to the shared service: what a test sets on it outlasts the test object, which is
  // why SetUp starts with a reset.
  LocalService& service = LocalService::get();
  std::optional<ControlClient> client;
};

TEST_F(FixtureAnswersTest, SignInConfigurationOfEveryMode) {
  struct Case {
    std::string mode;
    std::string fixture;
    bool development_only;
  };
  // Development and oidc share one fixture and differ in development_only alone; email has a
  // fixture of its own.
  for (const auto& c : {Case{"development", "auth-config.browser.configuration.json", true},
                        Case{"oidc", "auth-config.browser.configuration.json", false},
                        Case{"email", "auth-config.email.configuration.json", false}}) {
    SCOPED_TRACE(c.mode);
    service.set_sign_in(
        {{"mode", c.mode}, {"clientId", "desk-test"}, {"audience", "classroom-api"}});
    auto config = control::fetch_config(*client);
    ASSERT_TRUE(config) << config.error();
    // Starting from the fixture and replacing just the four live values means that any other
    // member must equal the fixture's.
    auto expected = fixture<control::Configuration>(c.fixture);
    expected.issuer = service.origin() + "/oidc";
    expected.client_id = "desk-test";
    expected.audience = "classroom-api";
    expected.development_only = c.development_only;
    EXPECT_EQ(*config, expected);
    // Fetched a second time as plain JSON, since equal records do not show how the keys of the
    // answer were spelt.
    auto raw = control::public_get<Json>(*client, "v1/auth/config");
    ASSERT_TRUE(raw) << raw.error();
    EXPECT_EQ(key_difference(*raw, fixture_json(c.fixture)), "");
  }
}

TEST_F(FixtureAnswersTest, Account) {
  sign_in_as_teacher();
  auto account = client->request<control::Account>("GET", "v1/account");
  ASSERT_TRUE(account) << account.error();
  auto expected = fixture<control::Account>("account.account.json");
  // The user is the one dev_login signs in as teacher; the same id comes back as the teacher of
  // the seeded courses.
  expected.user = {{}, "0d5e7a4c-1f2b-4a3c-8d9e-6b7a5c4d3e21", "本地老师"};
  expected.memberships = {service_records::Membership{{}, service.tenant(), "teacher"}};
  expected.invitations.clear();
  EXPECT_EQ(*account, expected);
  EXPECT_EQ(key_difference(raw_answer("GET", "v1/account"), fixture_json("account.account.json")),
            "");
}

TEST_F(FixtureAnswersTest, CourseAndLessonPages) {
  sign_in_as_teacher();
  const auto course_sample =
      fixture<service_records::CoursePage>("tenant-courses.page-course.json");
  auto first = client->request<service_records::CoursePage>("GET", tenant_path("courses"));
  ASSERT_TRUE(first) << first.error();
  // Three courses at two a page: the first page is full and its cursor "after 2" points to the
  // rest. Further down it is sent back as "cursor=after+2", the plus standing for the space.
  ASSERT_EQ(first->items.size(), 2u);
  EXPECT_EQ(first->next_cursor, "after 2");
  const auto& course = first->items[1];
  EXPECT_EQ(course.title, "中文课程 2");
  EXPECT_EQ(course.teacher_ids, (std::vector<std::string>{"0d5e7a4c-1f2b-4a3c-8d9e-6b7a5c4d3e21"}));
  EXPECT_EQ(course.status, course_sample.items[0].status);
  EXPECT_EQ(course.version, "1");
  // Follows the cursor through both pages, 2 + 1 = 3 courses.
  auto courses = client->get_all_pages<service_records::Course>(tenant_path("courses"));
  ASSERT_TRUE(courses) << courses.error();
  EXPECT_EQ(courses->size(), 3u);

  const auto lesson_sample =
      fixture<service_records::LessonPage>("tenant-lessons.page-lesson.json");
  auto lessons = client->get_all_pages<service_records::Lesson>(tenant_path("lessons"));
  ASSERT_TRUE(lessons) << lessons.error();
  ASSERT_EQ(lessons->size(), 3u);
  // The third lesson lies on the second page, so this also shows that paging kept the order. Its
  // course must be the third course, and members not replaced here must equal the sample's.
  auto expected = lesson_sample.items[0];
  expected.id = (*lessons)[2].id;
  expected.course_id = (*courses)[2].id;
  expected.title = "第 3 课";
  expected.version = "1";
  EXPECT_EQ((*lessons)[2], expected);

  // Every page, the last one too, has the keys of the course page; items those of their list.
  Json course_page = fixture_json("tenant-courses.page-course.json");
  // Lessons are held to the outer keys of the course page, with the item keys taken from the
  // lesson fixture.
  Json lesson_page = course_page;
  lesson_page["items"] = fixture_json("tenant-lessons.page-lesson.json")["items"];
  EXPECT_EQ(key_difference(raw_answer("GET", tenant_path("courses")), course_page), "");
  EXPECT_EQ(
      key_difference(raw_answer("GET", tenant_path("courses") + "?cursor=after+2"), course_page),
      "");
  EXPECT_EQ(key_difference(raw_answer("GET", tenant_path("lessons")), lesson_page), "");
}

TEST_F(FixtureAnswersTest, StudyRosterAndProfiles) {
  sign_in_as_teacher();
  const std::string roster_path = tenant_path("study/students?since=1766332800000");
  auto roster = client->request<service_records::Roster>("GET", roster_path);
  ASSERT_TRUE(roster) << roster.error();
  EXPECT_EQ(*roster, fixture<service_records::Roster>("study-students.roster.json"));
  // Sent as written: the answer is the fixture itself (its "since" is the request's).
  EXPECT_EQ(raw_answer("GET", roster_path), fixture_json("study-students.roster.json"));
  // The same answer sent in chunks, without a declared length, reads the same.
  service.set_fault({{"path", "/" + tenant_path("study/students")}, {"chunked", true}});
  // The first roster is known to hold a value, so a chunked read that failed could not compare
  // equal. The fault names the path without the query, though the request has one.
  EXPECT_EQ(client->request<service_records::Roster>("GET", roster_path), roster);
  // The next request goes to the same path and should be answered without the fault.
  service.clear_faults();

  // The empty roster still carries the request's "since", here a negative one, to show that the
  // sign survives the round trip.
  service.set_roster("empty");
  auto empty =
      client->request<service_records::Roster>("GET", tenant_path("study/students?since=-5"));
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_EQ(empty->since, -5);
  EXPECT_TRUE(empty->students.empty());

  for (const auto& name : {"study-student.profile.json", "study-student.minimal.profile.json",
                           "study-student.own.profile.json"}) {
    SCOPED_TRACE(name);
    // The fixture's own user id chooses which profile the service is asked for.
    const auto expected = fixture<service_records::Profile>(name);
    const std::string path =
        tenant_path("study/students/" + expected.student.user_id + "?since=1766332800000");
    // The comparison holds only if the request succeeded and the profile is equal, so no separate
    // check of success is needed.
    EXPECT_EQ(client->request<service_records::Profile>("GET", path), expected);
    service.set_fault({{"path", "/" + tenant_path("study/students/" + expected.student.user_id)},
                       {"chunked", true}});
    EXPECT_EQ(client->request<service_records::Profile>("GET", path), expected);
    // Cleared before the raw request below, and before the next profile.
    service.clear_faults();
    EXPECT_EQ(raw_answer("GET", path), fixture_json(name));
  }
  const auto unknown = client->request<service_records::Profile>(
      "GET", tenant_path("study/students/6e1f8d32-2d6b-4c74-8c3a-6ea5bf4a3b9c?since=0"));
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "学生不存在");
}

TEST_F(FixtureAnswersTest, PreparationsAndTheirList) {
  sign_in_as_teacher();
  const std::string base = "asset-api/v1/tenants/" + service.tenant() + "/";
  const auto sample = fixture<service_records::Preparation>("preparation.preparation.json");
  auto fetched =
      client->request<service_records::Preparation>("GET", base + "preparations/" + sample.id);
  ASSERT_TRUE(fetched) << fetched.error();
  // The preparation has no live values, so the whole record must equal the fixture's.
  EXPECT_EQ(*fetched, sample);

  const std::string list = base + "preparations?courseId=5e6f7a8b-9c0d-4e1f-8a2b-3c4d5e6f7a8b";
  auto summaries = client->get_all_pages<service_records::Summary>(list);
  ASSERT_TRUE(summaries) << summaries.error();
  ASSERT_EQ(summaries->size(), 3u);
  const auto page_sample = fixture<service_records::SummaryPage>("preparations.page-summary.json");
  // As with the lessons, the last of three entries is built from the sample item with its live
  // values replaced.
  auto expected = page_sample.items[0];
  expected.id = (*summaries)[2].id;
  expected.title = "第 3 课 · 备课";
  expected.revision = "1";
  expected.item_count = 2;
  EXPECT_EQ((*summaries)[2], expected);
  EXPECT_EQ(key_difference(raw_answer("GET", list), fixture_json("preparations.page-summary.json")),
            "");

  // A listed preparation fetches with its own id, title and revision.
  auto listed = client->request<service_records::Preparation>(
      "GET", base + "preparations/" + (*summaries)[0].id);
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(listed->title, (*summaries)[0].title);
  // Listed preparations differ in id and title but share the fixture's items.
  EXPECT_EQ(listed->items, sample.items);
  EXPECT_FALSE(client->request<service_records::Preparation>("GET", base + "preparations/unknown"));
}

TEST_F(FixtureAnswersTest, IdentityProviderDiscoveryAndToken) {
  // The mode must be set before the configuration is fetched, as discovery starts from that
  // configuration.
  service.set_sign_in({{"mode", "oidc"}});
  auto config = control::fetch_config(*client);
  ASSERT_TRUE(config) << config.error();
  auto discovery = control::auth::discover(*client, *config);
  ASSERT_TRUE(discovery) << discovery.error();
  const std::string issuer = service.origin() + "/oidc";
  EXPECT_EQ(*discovery, (control::auth::Discovery{
                            {},
                            issuer,
                            issuer + "/authorize",
                            issuer + "/token",
                            issuer + "/revoke",
                            std::nullopt,
                            std::vector<std::string>{"openid", "profile", "offline_access"}}));
  // httplib does not follow redirects unless told to, so the login below yields the 302 itself
  // with its Location.
  httplib::Client direct("127.0.0.1", service.port());
  auto document = direct.Get("/oidc/.well-known/openid-configuration");
  ASSERT_TRUE(document);
  EXPECT_EQ(
      key_difference(Json::parse(document->body), fixture_json("oidc-discovery.discovery.json")),
      "");

  // An authorization code from the provider's login form, exchanged by the client.
  const std::string verifier = control::auth::code_verifier();
  // Nothing has to listen at this address, as the redirect is read and not followed. The token
  // request repeats it unchanged.
  const std::string redirect = "http://127.0.0.1:9/callback";
  auto login =
      direct.Post("/oidc/authorize",
                  httplib::Params{{"response_type", "code"},
                                  {"client_id", config->client_id},
                                  {"redirect_uri", redirect},
                                  {"scope", "openid profile offline_access"},
                                  {"state", "s"},
                                  {"code_challenge", control::auth::code_challenge(verifier)},
                                  {"code_challenge_method", "S256"},
                                  {"username", "teacher"},
                                  {"password", "local-classroom-password"},
                                  {"action", "login"}});
  ASSERT_TRUE(login);
  ASSERT_EQ(login->status, 302) << login->body;
  const std::string location = login->get_header_value("Location");
  // Skips the five characters of "code=" and reads up to the next "&": "?code=abc&state=s" gives
  // "abc". Without an "&" the rest of the text is taken.
  const auto code_at = location.find("code=") + 5;
  const std::string code = location.substr(code_at, location.find('&', code_at) - code_at);
  auto token = control::auth::exchange_token(*client, discovery->token_endpoint,
                                             {{"grant_type", "authorization_code"},
                                              {"client_id", config->client_id},
                                              {"code", code},
                                              {"redirect_uri", redirect},
                                              {"code_verifier", verifier}});
  ASSERT_TRUE(token) << token.error();
  const auto sample = fixture<control::auth::Token>("oidc-token.token.json");
  EXPECT_EQ(token->token_type, sample.token_type);
  EXPECT_EQ(token->expires_in, 300u);
  EXPECT_FALSE(token->access_token.empty());
  EXPECT_NE(token->access_token, sample.access_token);
  // Stops the test if the token is missing, because the refresh request below dereferences it.
  ASSERT_TRUE(token->refresh_token);
  EXPECT_NE(token->refresh_token, sample.refresh_token);

  // A provider set to leave out the lifetime and the refresh token drops just those members.
  service.set_sign_in({{"oidcExpiresIn", nullptr}, {"oidcRefresh", false}});
  // Spends the refresh token of the first exchange at the endpoint discovered earlier.
  auto refreshed = control::auth::exchange_token(*client, discovery->token_endpoint,
                                                 {{"grant_type", "refresh_token"},
                                                  {"client_id", config->client_id},
                                                  {"refresh_token", *token->refresh_token}});
  ASSERT_TRUE(refreshed) << refreshed.error();
  EXPECT_EQ(refreshed->expires_in, std::nullopt);
  EXPECT_EQ(refreshed->refresh_token, std::nullopt);
  EXPECT_EQ(refreshed->token_type, sample.token_type);
}

TEST_F(FixtureAnswersTest, EmailCodeAndTokens) {
  service.set_sign_in({{"mode", "email"}, {"emailExpiresIn", 600}});
  const std::string email = "reader@peluclass.test";
  auto challenge = control::auth::email_auth::request_code(*client, email);
  ASSERT_TRUE(challenge) << challenge.error();
  auto expected = fixture<control::auth::email_auth::Challenge>("auth-email-code.challenge.json");
  // The challenge is new for each request, so it is copied from the answer and the comparison
  // covers the other members. That it is not empty needs its own check below.
  expected.challenge = challenge->challenge;
  EXPECT_EQ(*challenge, expected);
  EXPECT_FALSE(challenge->challenge.empty());

  // The test route stands in for the mailbox, so it is asked only after a code was requested.
  auto code = control::public_get<Json>(*client, "_test/email-code");
  ASSERT_TRUE(code) << code.error();
  // Address, challenge and code belong together: all three come from the one request above.
  auto tokens = control::login_service_post<control::auth::email_auth::Tokens>(
      *client, "v1/auth/email/verify",
      Json{{"email", email}, {"challenge", challenge->challenge}, {"code", (*code)["code"]}});
  ASSERT_TRUE(tokens) << tokens.error();
  const auto sample = fixture<control::auth::email_auth::Tokens>("auth-email-verify.tokens.json");
  EXPECT_EQ(tokens->expires_in, 600u);
  // Live tokens differ from the sample's in text but have the same length.
  EXPECT_EQ(tokens->access_token.size(), sample.access_token.size());
  EXPECT_EQ(tokens->refresh_token.size(), sample.refresh_token.size());
  EXPECT_NE(tokens->access_token, sample.access_token);

  EXPECT_EQ(key_difference(raw_answer("POST", "v1/auth/email/code", Json{{"email", email}}),
                           fixture_json("auth-email-code.challenge.json")),
            "");
  // Refreshing answers with the same keys as verifying, so one fixture serves both. It needs the
  // refresh token that the verification returned.
  EXPECT_EQ(key_difference(raw_answer("POST", "v1/auth/email/refresh",
                                      Json{{"refreshToken", tokens->refresh_token}}),
                           fixture_json("auth-email-verify.tokens.json")),
            "");
}

// A fixture folder that lacks a fixture stops the start; one with a key spelt wrong (here given
// by the environment) makes the answer that needs the key fail instead of sending it.
TEST(FixtureFolder, AMissingFixtureStopsTheStartAndAMisspeltKeyFailsItsAnswer) {
  // The fixtures are changed in a copy, so the source folder stays as it is for the other tests.
  TempFolder folder;
  const std::filesystem::path source = std::string(PELU_SOURCE_DIR) + "/tests/fixtures/service";
  for (const auto& entry : std::filesystem::directory_iterator(source))
    std::filesystem::copy_file(entry.path(), folder.path() / entry.path().filename());
  std::string account = fixture_text("account.account.json");
  // 13 is the length of "displayName" with its two quotes. Only the case of one letter changes, so
  // the file stays valid JSON.
  account.replace(account.find("\"displayName\""), 13, "\"displayname\"");
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // service below reads it.
  std::ofstream(folder.path() / "account.account.json", std::ios::binary) << account;
  {
    // Must be set before the service starts. At the end of the block the service goes first and
    // the variable after it, so the second start below gets its folder from the argument alone.
    ScopedEnv fixtures("LOCAL_SERVICE_FIXTURES", folder.path().string());
    LocalService own(std::vector<std::string>{});
    auto client = *ControlClient::create(own.address());
    // Signing in still works: the misspelt key fails only the answer that needs it, not the start
    // or other requests.
    ASSERT_TRUE(control::dev_login(client, "teacher"));
    auto refused = client.request<control::Account>("GET", "v1/account");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "fixture mismatch: fixture has no member /user/displayName");
  }
  std::filesystem::remove(folder.path() / "tenant-lessons.page-lesson.json");
  // The misspelt account file is still in the folder, but the block above started with it, so it
  // is the removed file that makes this start throw.
  EXPECT_THROW(LocalService({"--fixtures", folder.path().string()}), std::runtime_error);
}

}  // namespace
