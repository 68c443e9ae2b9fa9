// Paging, answer limits over the wire, sign-in configuration, the local test identities and the
// session join, against the local classroom service.
#include <gtest/gtest.h>

#include "core/control/account.hpp"
#include "core/control/anonymous.hpp"
#include "core/control/control_client.hpp"
#include "core/control/dev_login.hpp"
#include "core/control/paging.hpp"
#include "core/control/session_join.hpp"
#include "core/control/sign_in_config.hpp"
#include "local_service.hpp"

using control::ControlClient;
using control::Json;
using testing_support::LocalService;

namespace {

class ServiceCallsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    service.reset();
    service.seed_studio(3, 2);
    client.emplace(*ControlClient::create(service.address()));
    ASSERT_TRUE(control::dev_login(*client, "teacher"));
    service.reset();
  }
  std::string courses_path() const { return "v1/tenants/" + service.tenant() + "/courses"; }
  std::vector<std::string> targets() {
    std::vector<std::string> out;
    for (const auto& r : service.requests()) out.push_back(r["target"]);
    return out;
  }

  LocalService& service = LocalService::get();
  std::optional<ControlClient> client;
};

TEST_F(ServiceCallsTest, ReadsEveryPageOfTheStudioLists) {
  auto courses = client->get_all_pages<Json>(courses_path());
  ASSERT_TRUE(courses) << courses.error();
  ASSERT_EQ(courses->size(), 3u);
  EXPECT_EQ((*courses)[2]["title"], "中文课程 3");
  EXPECT_EQ(targets(), (std::vector<std::string>{"/" + courses_path(),
                                                 "/" + courses_path() + "?cursor=after+2"}));
  auto lessons = client->get_all_pages<Json>("/v1/tenants/" + service.tenant() + "/lessons");
  ASSERT_TRUE(lessons) << lessons.error();
  EXPECT_EQ(lessons->size(), 3u);
}

TEST_F(ServiceCallsTest, CursorIsFormEncodedAfterAnExistingQuery) {
  const std::string path = "/v1/tenants/" + service.tenant() + "/assets";
  service.set_fault({{"path", path},
                     {"bodies", {R"({"items":[1],"nextCursor":"a b&c+d"})", R"({"items":[2]})"}}});
  auto items = client->get_all_pages<Json>(path.substr(1) + "?courseId=c1");
  ASSERT_TRUE(items) << items.error();
  EXPECT_EQ(items->size(), 2u);
  EXPECT_EQ(targets().back(), path + "?courseId=c1&cursor=a+b%26c%2Bd");
}

TEST_F(ServiceCallsTest, RepeatedCursorsFail) {
  const std::string path = "/v1/tenants/" + service.tenant() + "/assets";
  service.set_fault({{"path", path},
                     {"bodies",
                      {R"({"items":[1],"nextCursor":"A"})", R"({"items":[2],"nextCursor":"B"})",
                       R"({"items":[3],"nextCursor":"A"})"}}});
  auto repeated = client->get_all_pages<Json>(path.substr(1));
  ASSERT_FALSE(repeated);
  EXPECT_EQ(repeated.error(), "服务返回了重复分页");
  EXPECT_EQ(service.requests().size(), 3u);

  service.set_fault({{"path", path}, {"body", R"({"items":[],"nextCursor":""})"}});
  auto empty = client->get_all_pages<Json>(path.substr(1));
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error(), "服务返回了重复分页");
  EXPECT_EQ(targets().back(), path + "?cursor=");
}

TEST_F(ServiceCallsTest, StopsAtOneHundredPages) {
  service.seed_studio(100, 1);
  auto hundred = client->get_all_pages<Json>(courses_path());
  ASSERT_TRUE(hundred) << hundred.error();
  EXPECT_EQ(hundred->size(), 100u);
  service.reset();
  service.seed_studio(101, 1);
  auto too_many = client->get_all_pages<Json>(courses_path());
  ASSERT_FALSE(too_many);
  EXPECT_EQ(too_many.error(), "列表超过当前加载上限，请按课程查看");
  EXPECT_EQ(service.requests().size(), 100u);
}

TEST_F(ServiceCallsTest, PagingPathRules) {
  auto outside = client->get_all_pages<Json>("api/v1/courses");
  EXPECT_EQ(outside.error(), "请求路径无效");
  auto elsewhere = client->get_all_pages<Json>("https://other.example/v1/courses");
  EXPECT_EQ(elsewhere.error(), "列表来源无效");
  EXPECT_TRUE(service.requests().empty());
  // Pages 1 and 2 come from the studio, page 3 fails: only that failure is returned.
  service.seed_studio(6, 2);
  service.set_fault({{"path", "/" + courses_path()}, {"status", 503}, {"skip", 2}});
  auto failed = client->get_all_pages<Json>(courses_path());
  EXPECT_EQ(failed.error(), "服务暂时无法完成请求");
  EXPECT_EQ(service.requests().size(), 3u);
}

TEST_F(ServiceCallsTest, BodyLimitsOverTheWire) {
  service.set_fault({{"path", "/v1/_test/echo"}, {"bodySize", 9 * 1024 * 1024}, {"times", 1}});
  EXPECT_TRUE(client->request<Json>("GET", "v1/_test/echo"));
  service.set_fault({{"path", "/v1/_test/echo"}, {"bodySize", 9 * 1024 * 1024 + 1}, {"times", 1}});
  EXPECT_EQ(client->request<Json>("GET", "v1/_test/echo").error(), "服务返回的数据格式不正确");
  service.set_fault(
      {{"path", "/v1/_test/echo"}, {"status", 403}, {"bodySize", 20 * 1024}, {"times", 1}});
  EXPECT_EQ(client->request<Json>("GET", "v1/_test/echo").error(), "没有此操作权限");
  service.set_fault({{"path", "/v1/_test/echo"},
                     {"status", 404},
                     {"body", "<html>missing</html>"},
                     {"contentType", "text/html"},
                     {"times", 1}});
  EXPECT_EQ(client->request<Json>("GET", "v1/_test/echo").error(), "服务暂时无法完成请求");
}

TEST_F(ServiceCallsTest, SignInConfiguration) {
  auto config = control::fetch_config(*client);
  ASSERT_TRUE(config) << config.error();
  EXPECT_TRUE(config->development_only);
  EXPECT_EQ(config->method, "");
  EXPECT_EQ(config->client_id, "peluclass-desktop");
  EXPECT_EQ(service.requests().back()["authorization"], "");
  service.set_fault({{"path", "/v1/auth/config"},
                     {"body", R"({"developmentOnly":true,"issuer":"i","clientId":"c"})"},
                     {"times", 1}});
  EXPECT_EQ(control::fetch_config(*client).error(), "服务返回的数据格式不正确");
  service.set_fault({{"path", "/v1/auth/config"}, {"status", 500}, {"times", 1}});
  EXPECT_EQ(control::fetch_config(*client).error(), "服务暂时无法完成请求");
}

TEST_F(ServiceCallsTest, LocalTestIdentity) {
  auto fresh = *ControlClient::create(service.address());
  EXPECT_EQ(control::dev_login(fresh, "Teacher").error(), "此服务不允许本机测试身份");
  EXPECT_FALSE(*fresh.session());
  service.set_fault({{"path", "/dev/login"}, {"body", R"({"accessToken":42})"}, {"times", 1}});
  EXPECT_EQ(control::dev_login(fresh, "student").error(), "登录响应缺少凭证");
  service.set_fault({{"path", "/dev/login"}, {"body", R"({"accessToken":""})"}, {"times", 1}});
  EXPECT_EQ(control::dev_login(fresh, "student").error(), "登录响应缺少凭证");
  service.set_fault({{"path", "/dev/login"}, {"drop", true}});
  EXPECT_EQ(control::dev_login(fresh, "student").error(), "登录服务不可用");
  service.clear_faults();
  EXPECT_FALSE(*fresh.session());

  const auto before = service.requests().size();
  ASSERT_TRUE(control::dev_login(fresh, "student"));
  const auto requests = service.requests();
  ASSERT_EQ(requests.size(), before + 2);
  EXPECT_EQ(requests.back()["body"], R"({"role":"student"})");
  EXPECT_EQ(requests.back()["idempotencyKey"], "");
  auto session = *fresh.session();
  EXPECT_TRUE(session->issuer.empty());
  EXPECT_FALSE(session->refresh);
  EXPECT_FALSE(session->persist);
  auto account = fresh.request<control::Account>("GET", "v1/account");
  ASSERT_TRUE(account) << account.error();
  EXPECT_EQ(account->user.display_name, "本地学生");

  service.set_fault(
      {{"path", "/v1/auth/config"},
       {"body", R"({"developmentOnly":false,"issuer":"i","clientId":"c","audience":"a"})"},
       {"times", 1}});
  EXPECT_EQ(control::dev_login(fresh, "teacher").error(), "此服务不允许本机测试身份");
}

TEST(LocalTestIdentityRemote, RefusedBeforeAnyRequest) {
  auto remote = ControlClient::create("https://classroom.invalid");
  ASSERT_TRUE(remote);
  EXPECT_EQ(control::dev_login(*remote, "teacher").error(), "此服务不允许本机测试身份");
}

TEST_F(ServiceCallsTest, SignInPostsStayOnTheServiceOrigin) {
  auto elsewhere = control::login_service_post<Json>(
      *client, "http://127.0.0.1:1/v1/auth/email/start", Json{{"email", "a@b.c"}});
  EXPECT_EQ(elsewhere.error(), "登录地址无效");
  auto here = control::login_service_post<Json>(*client, "v1/_test/echo", Json{{"email", "a@b.c"}});
  ASSERT_TRUE(here) << here.error();
  EXPECT_EQ(service.requests().back()["authorization"], "");
  EXPECT_EQ(service.requests().back()["idempotencyKey"], "");
  auto get = control::public_get<Json>(*client, "v1/auth/config");
  EXPECT_TRUE(get);
}

TEST_F(ServiceCallsTest, JoinsASessionAsATestIdentity) {
  auto join = control::join_session({service.address(), service.tenant(), "lesson-42"}, "teacher");
  ASSERT_TRUE(join) << join.error();
  EXPECT_EQ(join->participant_id.to_string(), "0d5e7a4c-1f2b-4a3c-8d9e-6b7a5c4d3e21");
  EXPECT_EQ(join->participant_version, 1u);
  EXPECT_EQ(join->lease_term_text, "1");
  EXPECT_EQ(join->connection_id.to_string(), join->connection_id_text);
  const auto joins =
      service.requests_to("/v1/tenants/" + service.tenant() + "/sessions/lesson-42/join");
  ASSERT_EQ(joins.size(), 1u);
  EXPECT_EQ(std::string(joins[0]["idempotencyKey"]).size(), 36u);

  auto odd = control::join_session({service.address(), service.tenant(), "a b?c"}, "student");
  ASSERT_TRUE(odd) << odd.error();
  EXPECT_EQ(service.requests().back()["target"],
            "/v1/tenants/" + service.tenant() + "/sessions/a%20b%3Fc/join");

  EXPECT_EQ(control::join_session({service.address(), "studio", "s"}, "teacher").error(),
            "机构编号无效");
  service.set_fault(
      {{"path", "/v1/tenants/" + service.tenant() + "/sessions/s/join"},
       {"body", R"({"participant":{"id":"0d5e7a4c-1f2b-4a3c-8d9e-6b7a5c4d3e21","version":"3"}})"}});
  EXPECT_EQ(control::join_session({service.address(), service.tenant(), "s"}, "teacher").error(),
            "测试响应缺少字段");
}

}  // namespace
