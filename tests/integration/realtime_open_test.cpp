// Opening a realtime client from the local service's signed join answer and its checkpoint.
#include <gtest/gtest.h>

#include "../core/control/temp_folder.hpp"
#include "core/control/control_client.hpp"
#include "core/control/dev_login.hpp"
#include "core/realtime/client/client.hpp"
#include "local_service.hpp"

using control::ControlClient;
using control::Json;
using testing_support::LocalService;

namespace {

class RealtimeOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    service.reset();
    client.emplace(*ControlClient::create(service.address()));
    ASSERT_TRUE(control::dev_login(*client, "teacher"));
  }
  std::string session_path(const std::string& session) const {
    return "v1/tenants/" + service.tenant() + "/sessions/" + session;
  }
  // Joins, reads the checkpoint and opens, as the room client does.
  std::expected<realtime::client::RealtimeClient, std::string> join(const std::string& session) {
    auto answer = client->request<Json>("POST", session_path(session) + "/realtime/join",
                                        Json{{"deviceId", "device-1"}, {"takeOver", false}});
    if (!answer) return std::unexpected("join: " + answer.error());
    auto checkpoint = client->request<Json>("GET", session_path(session) + "/realtime/checkpoint");
    if (!checkpoint) return std::unexpected("checkpoint: " + checkpoint.error());
    realtime::client::OpenOptions options;
    options.recovery_folder = folder.path();
    return realtime::client::RealtimeClient::open(*client, service.tenant(), session_path(session),
                                                  *answer, checkpoint->value("checkpoint", Json()),
                                                  options);
  }

  LocalService& service = LocalService::get();
  std::optional<ControlClient> client;
  TempFolder folder;
};

TEST_F(RealtimeOpenTest, OpensFromTheSignedJoinAnswer) {
  auto opened = join("class-1");
  ASSERT_TRUE(opened) << opened.error();
  const realtime::client::RealtimeState state = opened->state();
  EXPECT_EQ(state.participant["id"], "0d5e7a4c-1f2b-4a3c-8d9e-6b7a5c4d3e21");
  EXPECT_EQ(state.participant["role"], "teacher");
  EXPECT_EQ(state.lease_term, "1");
  EXPECT_EQ(state.connection_id.size(), 36u);
  auto scene = opened->read_resource("scene");
  ASSERT_TRUE(scene) << scene.error();
  EXPECT_EQ((*scene)["materials"], Json::array());
  const auto done = opened->threads_done();
  opened->close();
  done->wait();
}

TEST_F(RealtimeOpenTest, StartsFromTheStoredCheckpoint) {
  auto first = join("class-2");
  ASSERT_TRUE(first) << first.error();
  Json document;
  first->clone_core().document->with([&](auto& version) {
    if (version) document = version->to_json();
  });
  document["sequence"] = "41";
  document["scene"]["materials"] = Json::array({Json{{"id", "m1"}, {"kind", "image"}}});
  service.store_checkpoint("class-2", document);
  auto second = join("class-2");
  ASSERT_TRUE(second) << second.error();
  auto material = second->read_resource("materials/m1");
  ASSERT_TRUE(material) << material.error();
  EXPECT_EQ((*material)["kind"], "image");
  // Closed and waited for: a client's last checkpoint write and leave must not outlive the test.
  for (auto* opened : {&*first, &*second}) {
    const auto done = opened->threads_done();
    opened->close();
    done->wait();
  }

  document["room"] = "class-3";
  service.store_checkpoint("class-2", document);
  EXPECT_EQ(join("class-2").error(), "云端课堂恢复点无效，请勿创建空白课堂覆盖");
  // The service outlives its resets: a refused checkpoint left behind would refuse every later
  // join of this class in the same run.
  service.store_checkpoint("class-2", Json());
}

TEST_F(RealtimeOpenTest, RefusesBentIdentityProofs) {
  struct Case {
    const char* name;
    Json switches;
    const char* error;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"other key", {{"otherKey", true}}, "同步身份验证失败"},
           {"expired", {{"expired", true}}, "同步身份验证失败"},
           {"foreign room", {{"foreignRoom", true}}, "同步身份验证失败"},
           {"no sender", {{"noSender", true}}, "同步身份验证失败"},
           {"broken padding", {{"brokenPadding", true}}, "同步身份无效"},
       }) {
    service.set_realtime_identity(c.switches);
    auto opened = join("class-4");
    ASSERT_FALSE(opened) << c.name;
    EXPECT_EQ(opened.error(), c.error) << c.name;
  }
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
  service.set_realtime_identity(Json::object());
  auto opened = join("class-4");
  ASSERT_TRUE(opened) << opened.error();
  const auto done = opened->threads_done();
  opened->close();
  done->wait();
}

}  // namespace
