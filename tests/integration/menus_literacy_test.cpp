// The role menu from the service with its cache, and the literacy upload, against the local
// classroom service.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../core/control/temp_folder.hpp"
#include "core/base/uuid.hpp"
#include "core/control/control_client.hpp"
#include "core/control/dev_login.hpp"
#include "core/control/menus/cache.hpp"
#include "core/control/menus/load.hpp"
#include "core/literacy/upload.hpp"
#include "local_service.hpp"

using control::ControlClient;
using testing_support::LocalService;
using Json = nlohmann::ordered_json;

namespace {

// Gives a test a client signed in as the teacher. The service is one shared object, so faults and
// recorded requests left by an earlier test must be cleared here first.
class SignedIn : public ::testing::Test {
 protected:
  void SetUp() override {
    service.reset();
    client.emplace(*ControlClient::create(service.address()));
    ASSERT_TRUE(control::dev_login(*client, "teacher"));
    // The second reset drops the sign-in from the recorded requests, so a test can expect an empty
    // list or read the last entry as its own. The client stays signed in across it.
    service.reset();
  }
  std::string tenant() const { return service.tenant(); }

  LocalService& service = LocalService::get();
  std::optional<ControlClient> client;
  TempFolder folder;
};

using MenuLoad = SignedIn;

std::vector<std::string> ids(const control::menus::Menu& menu) {
  std::vector<std::string> out;
  for (const auto& item : menu.items) out.push_back(item.id);
  return out;
}

// Walks load through its three sources: the service's answer, the cache that answer left, and the
// built-in menu for a user the cache does not belong to. The first load writes the file that the
// second one reads.
TEST_F(MenuLoad, ServiceThenSameUsersCacheThenBuiltIn) {
  const auto menus = folder.path() / "menus";
  auto menu = control::menus::load(*client, menus, tenant(), "u1", "teacher", "desktop");
  EXPECT_EQ(menu.version, 3u);
  EXPECT_EQ(ids(menu), (std::vector<std::string>{"home", "courses", "bank"}));
  EXPECT_EQ(service.requests().back()["target"],
            "/v1/tenants/" + tenant() + "/menu?client=desktop");
  // The name is made from folder, address and client kind, with no user in it. u1 and u2 share
  // this file, so telling them apart has to rest on what it holds.
  const auto cache = control::menus::cache_file_name(menus, client->address_text(), "desktop");
  ASSERT_TRUE(std::filesystem::exists(cache));

  service.set_fault(
      {{"path", "/v1/tenants/" + tenant() + "/menu"}, {"status", 503}, {"body", "{}"}});
  // u1 now asks as a student and still gets version 3, saved above, so the cached menu wins over
  // the role passed in.
  EXPECT_EQ(control::menus::load(*client, menus, tenant(), "u1", "student", "desktop").version, 3u);
  // The fourth entry tells the sources apart: the built-in student menu ends in freeboard, the
  // service's own in practice.
  const auto other = control::menus::load(*client, menus, tenant(), "u2", "student", "desktop");
  EXPECT_EQ(ids(other), (std::vector<std::string>{"lessons", "homework", "record", "freeboard"}));
  // Another client kind has a cache file of its own.
  EXPECT_EQ(control::menus::load(*client, menus, tenant(), "u1", "teacher", "ios").items.size(),
            3u);
}

TEST_F(MenuLoad, AStudentGetsTheStudentMenu) {
  auto student = *ControlClient::create(service.address());
  ASSERT_TRUE(control::dev_login(student, "student"));
  auto menu = control::menus::load(student, folder.path(), tenant(), "s1", "student", "android");
  EXPECT_EQ(menu.role, "student");
  ASSERT_EQ(ids(menu), (std::vector<std::string>{"lessons", "homework", "record", "practice"}));
  EXPECT_EQ(control::menus::web_target_address(menu.items[3].target, "s1", "t1"),
            std::optional<std::string>("https://example.com/s/s1?t=t1&u=s1"));
}

class LiteracyUpload : public SignedIn {
 protected:
  literacy::MarksFile file() const {
    return literacy::MarksFile(folder.path() / "literacy-marks.json");
  }
  // Builds one mark whose fields follow from the arguments, so a loaded entry can be compared with
  // one built again. An empty studio means the service's own tenant.
  literacy::Pending entry(std::uint32_t seq, std::int64_t started_at, std::string student,
                          std::string studio = "") const {
    literacy::Pending p;
    p.tenant = studio.empty() ? tenant() : std::move(studio);
    p.student = std::move(student);
    p.started_at = started_at;
    // Parity makes entries of one test disagree: seq 1 gives false, seq 2 true. The creation
    // bodies expected below carry the first entry's value.
    p.shuffled = seq % 2 == 0;
    p.mark = literacy::Mark{{}, seq, "山", seq % 3 != 0, 800, 1, false, started_at + seq};
    return p;
  }
  // Appends to what the file already holds and saves the whole list. The marks share student and
  // start, which makes them one test for the upload.
  void record_test(std::uint32_t marks, std::int64_t started_at, const std::string& student) {
    std::vector<literacy::Pending> list = literacy::load_marks(file());
    for (std::uint32_t seq = 1; seq <= marks; ++seq)
      list.push_back(entry(seq, started_at, student));
    ASSERT_TRUE(literacy::save_marks(file(), list));
  }
  std::vector<Json> tests_of(const std::string& student) {
    std::vector<Json> found;
    for (auto& test : service.literacy_tests())
      if (test["student"] == student) found.push_back(test);
    return found;
  }
  std::string marks_path_of(const Json& test) const {
    return "/v1/tenants/" + tenant() + "/literacy/tests/" + test["id"].get<std::string>() +
           "/marks";
  }
  std::string tests_path(const std::string& student) const {
    return "/v1/tenants/" + tenant() + "/literacy/students/" + student + "/tests";
  }
  // An id no other test has used, so tests_of returns only what the running test created.
  static std::string fresh_student() { return base::Uuid::new_v4().to_string(); }
};

// 1201 marks split as 500 + 500 + 201, so full chunks and a partial last one are both sent.
TEST_F(LiteracyUpload, ATestOfTwelveHundredMarksGoesInThreeChunks) {
  const std::string student = fresh_student();
  record_test(1201, 1'700'000'000'000, student);
  const auto summary = literacy::upload_pending(file(), *client, tenant());
  EXPECT_EQ(summary.error, std::nullopt);
  EXPECT_EQ(summary.uploaded, 1201u);
  EXPECT_EQ(summary.remaining, 0u);
  const auto tests = tests_of(student);
  ASSERT_EQ(tests.size(), 1u);
  EXPECT_EQ(tests[0]["markRequests"], 3);
  EXPECT_EQ(tests[0]["marks"], 1201);
  EXPECT_EQ(tests[0]["body"].dump(),
            R"({"startedAt":1700000000000,"shuffled":false,"source":"app"})");
  std::vector<std::size_t> sizes;
  for (const auto& sent : service.requests_to(marks_path_of(tests[0])))
    sizes.push_back(Json::parse(sent["body"].get<std::string>())["marks"].size());
  EXPECT_EQ(sizes, (std::vector<std::size_t>{500, 500, 201}));
  EXPECT_TRUE(literacy::load_marks(file()).empty());
}

TEST_F(LiteracyUpload, ARefusedCreationDropsTheTest) {
  const std::string student = fresh_student();
  record_test(3, 1'700'000'000'000, student);
  service.set_fault({{"path", tests_path(student)}, {"status", 404}, {"body", "{}"}});
  const auto summary = literacy::upload_pending(file(), *client, tenant());
  // A refusal is an answer, not an error: the three marks count as dropped and leave the file, so
  // a later upload does not try them again.
  EXPECT_EQ(summary.dropped, 3u);
  EXPECT_EQ(summary.uploaded, 0u);
  EXPECT_EQ(summary.error, std::nullopt);
  EXPECT_TRUE(literacy::load_marks(file()).empty());
  for (const auto& sent : service.requests())
    EXPECT_EQ(sent["path"].get<std::string>().find("/marks"), std::string::npos);
}

TEST_F(LiteracyUpload, ANetworkErrorKeepsItAllAndTheRepeatCreatesNoSecondTest) {
  const std::string student = fresh_student();
  record_test(1201, 1'700'000'000'000, student);
  // Chunk two of the one test finds no answer. The test's id is known once it exists: made here
  // with the key the upload uses, the service hands the upload the same test.
  literacy::UploadSummary first;
  {
    auto created = literacy::post_json(
        *client, tests_path(student).substr(1),
        Json{{"startedAt", 1'700'000'000'000}, {"shuffled", false}, {"source", "app"}},
        literacy::test_key(tenant(), student, 1'700'000'000'000));
    ASSERT_TRUE(created && *created);
    const std::string marks = "/v1/tenants/" + tenant() + "/literacy/tests/" +
                              (**created)["id"].get<std::string>() + "/marks";
    // skip lets the first chunk of 500 through; the second is then left without an answer.
    service.set_fault({{"path", marks}, {"drop", true}, {"skip", 1}});
    first = literacy::upload_pending(file(), *client, tenant());
    service.clear_faults();
  }
  EXPECT_EQ(first.error, std::optional<std::string>("网络请求未完成"));
  // The 500 marks that did arrive are not counted. A test counts as uploaded once all its chunks
  // are in, and until then the file keeps all 1201.
  EXPECT_EQ(first.uploaded, 0u);
  EXPECT_EQ(first.remaining, 1201u);
  EXPECT_EQ(literacy::load_marks(file()).size(), 1201u);

  const auto second = literacy::upload_pending(file(), *client, tenant());
  EXPECT_EQ(second.error, std::nullopt);
  EXPECT_EQ(second.uploaded, 1201u);
  const auto tests = tests_of(student);
  ASSERT_EQ(tests.size(), 1u);  // the same start is the same test, however often it is sent
  EXPECT_EQ(tests[0]["marks"], 1201);
  // The first chunk was sent in both uploads, four marks requests in all, yet three are counted:
  // the repeated chunk adds neither a request nor marks.
  EXPECT_EQ(tests[0]["markRequests"], 3);
}

TEST_F(LiteracyUpload, TestsInOrderOfFirstEntryAndOtherStudiosLeftAlone) {
  const std::string a = fresh_student(), b = fresh_student();
  // In list order the tests are b at 2000, a at 1000 and a at 3000; the third entry joins the
  // first test. The last entry belongs to another tenant.
  std::vector<literacy::Pending> list = {entry(1, 2000, b), entry(1, 1000, a), entry(2, 2000, b),
                                         entry(1, 3000, a), entry(1, 1000, a, "other-studio")};
  // Edited by hand: breaks the rules (seq 0), so it is dropped unsent.
  list.push_back(entry(0, 1000, a));
  ASSERT_TRUE(literacy::save_marks(file(), list));
  const auto summary = literacy::upload_pending(file(), *client, tenant());
  EXPECT_EQ(summary.uploaded, 4u);
  EXPECT_EQ(summary.dropped, 1u);
  // The other studio's entry is still in the file, so remaining counts just the given tenant's
  // marks.
  EXPECT_EQ(summary.remaining, 0u);
  std::vector<std::string> created;
  for (const auto& sent : service.requests()) {
    if (!sent["path"].get<std::string>().ends_with("/tests")) continue;
    created.push_back(sent["path"].get<std::string>() + " " + sent["body"].get<std::string>());
  }
  ASSERT_EQ(created.size(), 3u);
  // Tests are created in the order their first entry appears, not by start time, so 2000 comes
  // before 1000.
  EXPECT_TRUE(created[0].starts_with(tests_path(b) + R"( {"startedAt":2000,"shuffled":false)"));
  EXPECT_TRUE(created[1].starts_with(tests_path(a) + R"( {"startedAt":1000)"));
  EXPECT_TRUE(created[2].starts_with(tests_path(a) + R"( {"startedAt":3000)"));
  EXPECT_EQ(literacy::load_marks(file()), (std::vector<literacy::Pending>{list[4]}));
}

TEST_F(LiteracyUpload, MarksRecordedDuringAnUploadSurvive) {
  const std::string student = fresh_student();
  record_test(2, 1'700'000'000'000, student);
  // The creation is held back while a new mark arrives.
  service.set_fault({{"path", tests_path(student)}, {"delayMs", 500}, {"times", 1}});
  // Written by the upload thread and read after join, so it needs no lock.
  literacy::UploadSummary summary;
  std::thread upload([&] { summary = literacy::upload_pending(file(), *client, tenant()); });
  while (service.requests_to(tests_path(student)).empty()) std::this_thread::yield();
  // By now the creation request has been recorded, so upload_pending has already read the file and
  // its list lacks this third mark.
  ASSERT_TRUE(literacy::record_mark(file(), entry(3, 1'700'000'000'000, student)));
  upload.join();
  EXPECT_EQ(summary.uploaded, 2u);
  // The upload has to take its sent marks out of the file as it stands at the end. Writing back
  // its earlier list would lose the third mark.
  EXPECT_EQ(literacy::load_marks(file()),
            (std::vector<literacy::Pending>{entry(3, 1'700'000'000'000, student)}));
  EXPECT_EQ(summary.remaining, 1u);
}

TEST_F(LiteracyUpload, TheLiteracyRequestsOwnRules) {
  const Json body = Json::object();
  // A name that merely begins like tenants, dot segments that climb out, and a path outside
  // tenants are refused before a request is sent.
  for (const char* path : {"v1/tenantsx/a", "v1/tenants/a/../../account", "v1/account"}) {
    auto refused = literacy::post_json(*client, path, body, "k");
    ASSERT_FALSE(refused) << path;
    EXPECT_EQ(refused.error(), "请求路径无效");
  }
  EXPECT_TRUE(service.requests().empty());
  auto signed_out = *ControlClient::create(service.address());
  EXPECT_EQ(literacy::post_json(signed_out, "v1/tenants/a/x", body, "k").error(), "请先登录");
  const std::string path = "/v1/tenants/" + tenant() + "/literacy/tests/none/marks";
  // 404, 400, 403 and 422 are refusals; another status an error.
  auto refused = literacy::post_json(*client, path.substr(1), Json{{"marks", Json::array()}}, "k");
  ASSERT_TRUE(refused) << refused.error();
  // A refusal is a result that holds no value, which keeps it apart from an error with its text.
  EXPECT_FALSE(refused->has_value());
  service.set_fault({{"path", path}, {"status", 500}, {"body", "{}"}});
  EXPECT_EQ(literacy::post_json(*client, path.substr(1), body, "k").error(),
            "服务暂时无法完成请求");
  EXPECT_EQ(service.requests().back()["idempotencyKey"], "k");
}

}  // namespace
