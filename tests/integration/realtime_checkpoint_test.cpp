// A teacher's class against the local service: checkpoint writes, the retry notice, the final
// write before leave, and access revocation by the probe.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "../core/control/temp_folder.hpp"
#include "core/control/classroom_access.hpp"
#include "core/control/control_client.hpp"
#include "core/control/dev_login.hpp"
#include "core/realtime/client/client.hpp"
#include "local_service.hpp"

using control::ControlClient;
using control::Json;
using testing_support::LocalService;

namespace {

class RealtimeCheckpointTest : public ::testing::Test {
 protected:
  void SetUp() override {
    service.reset();
    client.emplace(*ControlClient::create(service.address()));
    ASSERT_TRUE(control::dev_login(*client, "teacher"));
  }
  std::string session_path(const std::string& session) const {
    return "v1/tenants/" + service.tenant() + "/sessions/" + session;
  }
  realtime::client::RealtimeClient join(const std::string& session) {
    auto answer = client->request<Json>("POST", session_path(session) + "/realtime/join",
                                        Json{{"deviceId", "device-1"}, {"takeOver", false}});
    EXPECT_TRUE(answer.has_value());
    realtime::client::OpenOptions options;
    options.recovery_folder = folder.path();
    auto opened = realtime::client::RealtimeClient::open(
        *client, service.tenant(), session_path(session), *answer, nullptr, options);
    EXPECT_TRUE(opened.has_value()) << opened.error();
    return std::move(*opened);
  }
  // Waits (bounded) for the condition on the client's state.
  template <class Test>
  bool eventually(const realtime::client::RealtimeClient& rt, Test test, int seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
      if (test(rt.state())) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  static Json chat(int n) {
    char id[40];
    std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", n);
    return Json{{"messageId", id}, {"text", "line " + std::to_string(n)}};
  }

  LocalService& service = LocalService::get();
  std::optional<ControlClient> client;
  TempFolder folder;
};

TEST_F(RealtimeCheckpointTest, TenQuickCommitsAreWrittenOnceMoreAtCloseThenLeave) {
  auto rt = join("cp-1");
  for (int n = 1; n <= 10; ++n) {
    auto reply = rt.submit("control/chat.send", chat(n));
    ASSERT_TRUE(reply.has_value()) << reply.error();
  }
  const auto done = rt.threads_done();
  rt.close();
  done->wait();
  const Json counters = service.realtime_service("cp-1");
  EXPECT_LE(counters["puts"].get<int>(), 2);
  EXPECT_EQ(counters["lastSequence"], "10");
  ASSERT_FALSE(counters["writes"].empty());
  EXPECT_EQ(counters["writes"].back(), "leave");
  EXPECT_EQ(counters["writes"][counters["writes"].size() - 2], "put");
}

TEST_F(RealtimeCheckpointTest, AFailedWriteSetsTheRetryNoticeUntilAWriteSucceeds) {
  service.set_realtime_service(Json{{"session", "cp-2"}, {"failPut", true}});
  auto rt = join("cp-2");
  ASSERT_TRUE(rt.submit("control/chat.send", chat(1)).has_value());
  const auto notice = [](const realtime::client::RealtimeState& s) {
    return s.notice == "课堂实时连接正常，云端保存稍后重试";
  };
  ASSERT_TRUE(eventually(rt, notice, 10));
  service.set_realtime_service(Json{{"session", "cp-2"}, {"failPut", false}});
  EXPECT_TRUE(eventually(
      rt, [&](const auto& s) { return !notice(s); }, 10));
  EXPECT_EQ(service.realtime_service("cp-2")["lastSequence"], "1");
}

TEST_F(RealtimeCheckpointTest, OnlyAForbiddenProbeClosesTheClient) {
  EXPECT_FALSE(control::check_classroom_access(*client, session_path("cp-3")));
  EXPECT_FALSE(control::check_classroom_access(*client, "/" + session_path("cp-3")));
  EXPECT_FALSE(control::check_classroom_access(*client, session_path("..")));
  service.set_realtime_service(Json{{"session", "cp-3"}, {"forbidden", true}});
  EXPECT_TRUE(control::check_classroom_access(*client, session_path("cp-3")));
  auto rt = join("cp-3");
  ASSERT_TRUE(eventually(
      rt, [](const auto& s) { return s.is_closed; }, 10));
  EXPECT_EQ(rt.state().notice, "你的课程访问权限已被移除，请联系老师");
  rt.threads_done()->wait();
  EXPECT_EQ(service.realtime_service("cp-3")["writes"].back(), "leave");
}

}  // namespace
