// A teacher's class whose connection the service closes (the test disconnect): the client's
// access probe learns it, the client is not connected while it joins again with its device,
// then takes the connection and lease term it is handed and goes on with its document.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <latch>
#include <memory>
#include <thread>

#include "../core/control/temp_folder.hpp"
#include "core/base/clock.hpp"
#include "core/base/uuid.hpp"
#include "core/control/classroom_access.hpp"
#include "core/control/control_client.hpp"
#include "core/control/dev_login.hpp"
#include "core/realtime/client/client.hpp"
#include "local_service.hpp"

using control::ControlClient;
using control::Json;
using testing_support::LocalService;

namespace {

std::int64_t now_unix_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

class RealtimeReconnect : public ::testing::Test {
 protected:
  void SetUp() override {
    service.reset();
    service.set_checks(Json::object());
    client.emplace(*ControlClient::create(service.address()));
    ASSERT_TRUE(control::dev_login(*client, "teacher"));
  }
  void TearDown() override {
    service.set_checks(Json::object());
    // The clients' threads read the clock: they end (their clients are gone) before it does.
    for (const auto& done : threads_done) done->wait();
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
    options.clock = &clock;
    options.device_id = "device-1";
    auto opened = realtime::client::RealtimeClient::open(
        *client, service.tenant(), session_path(session), *answer, nullptr, options);
    EXPECT_TRUE(opened.has_value()) << opened.error();
    threads_done.push_back(opened->threads_done());
    return std::move(*opened);
  }
  // Waits (bounded) for another thread of the client to reach the condition.
  template <class Test>
  static bool eventually(const realtime::client::RealtimeClient& rt, Test test,
                         std::chrono::milliseconds within = std::chrono::seconds(10)) {
    const auto until = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < until) {
      if (test(rt.state())) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  // Until the service has closed the connection, as the client's next probe will find.
  bool closed(const std::string& session, const std::string& connection) const {
    for (int attempt = 0; attempt < 5'000; ++attempt)
      if (control::probe_classroom_access(*client, session_path(session), connection) ==
          control::ClassroomAccess::connection_closed)
        return true;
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
  base::ManualClock clock{now_unix_ms(), 0};
  std::vector<std::shared_ptr<std::latch>> threads_done;
};

// With and without the switch that hands a cut device the next term; the first join made
// again fails (503), so the client stays not connected until the probe after it.
TEST_F(RealtimeReconnect, AClosedConnectionJoinsAgainKeepingItsDocument) {
  struct Case {
    std::string name;
    bool new_lease;
    std::string lease_term;
    std::string session = base::Uuid::new_v4().to_string();
  };
  for (const Case& c : {Case{"same_term", false, "1"}, Case{"next_term", true, "2"}}) {
    SCOPED_TRACE(c.name);
    service.reset();
    service.set_checks({{"newLeaseAfterDisconnect", c.new_lease}});
    auto rt = join(c.session);
    ASSERT_TRUE(rt.submit("control/chat.send", chat(1)).has_value());
    const auto before = rt.state();
    ASSERT_TRUE(before.connected);
    ASSERT_EQ(before.lease_term, "1");
    service.set_fault({{"path", "/" + session_path(c.session) + "/realtime/join"},
                       {"status", 503},
                       {"times", 1}});

    auto cut = std::async(std::launch::async, [&] {
      return client->request<Json>("POST", "v1/_test/disconnect", Json::object());
    });
    ASSERT_TRUE(closed(c.session, before.connection_id));
    clock.advance_ms(5'000);  // the next access probe
    ASSERT_TRUE(eventually(rt, [](const auto& s) { return !s.connected; }));
    const Json joins_path = "/" + session_path(c.session) + "/realtime/join";
    ASSERT_TRUE(eventually(rt, [&](const auto&) {
      return service.requests_to(joins_path).size() == 2;  // the first join and the failed one
    }));
    EXPECT_FALSE(rt.state().connected);
    EXPECT_EQ(rt.state().connection_id, before.connection_id);

    // A probe after it finds the connection still closed. The failed attempt's thread may take
    // the time of its last probe after a move of the clock, so move it until one is due.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!rt.state().connected && std::chrono::steady_clock::now() < until) {
      clock.advance_ms(5'000);
      eventually(
          rt, [](const auto& s) { return s.connected; }, std::chrono::milliseconds(500));
    }
    ASSERT_TRUE(rt.state().connected);
    auto answer = cut.get();
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ((*answer)["closed"], 1);
    EXPECT_GE(service.realtime_service(c.session)["rejoins"], 1);

    const auto after = rt.state();
    EXPECT_NE(after.connection_id, before.connection_id);
    EXPECT_EQ(after.lease_term, c.lease_term);
    EXPECT_GT(after.revision, before.revision);
    EXPECT_EQ(after.messages, before.messages);
    const auto joins = service.requests_to(joins_path);
    ASSERT_GE(joins.size(), 3u);
    for (const auto& join : joins)
      EXPECT_EQ(join["body"].get<std::string>(), R"({"deviceId":"device-1","takeOver":false})");

    // The class goes on from the same document under the new connection.
    ASSERT_TRUE(rt.submit("control/chat.send", chat(2)).has_value());
    ASSERT_TRUE(eventually(rt, [](const auto& s) { return s.messages.size() == 2; }));
    EXPECT_EQ(rt.state().messages.front(), before.messages.front());
    EXPECT_EQ(
        control::probe_classroom_access(*client, session_path(c.session), after.connection_id),
        control::ClassroomAccess::kept);
    const auto done = rt.threads_done();
    rt.close();
    done->wait();
    const auto leaves = service.requests_to("/" + session_path(c.session) + "/realtime/leave");
    ASSERT_EQ(leaves.size(), 1u);
    const Json left = Json::parse(leaves[0]["body"].get<std::string>());
    EXPECT_EQ(left["connectionId"], after.connection_id);
    EXPECT_EQ(left["leaseTerm"], c.lease_term);
    EXPECT_EQ(service.realtime_service(c.session)["lastSequence"], "2");
  }
}

}  // namespace
