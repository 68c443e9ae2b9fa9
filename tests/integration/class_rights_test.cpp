// Who may act on a running class at the service: only the teacher's own live connection stores
// the class's document, only the class's members read it back, and only a connection's own user
// marks it gone.
#include <gtest/gtest.h>

#include <string>

#include <httplib.h>

#include "core/base/base64.hpp"
#include "core/base/uuid.hpp"
#include "local_service.hpp"

using testing_support::Json;
using testing_support::LocalService;

namespace {

struct Connection {
  std::string id;
  std::string lease_term;
};

class ClassRights : public ::testing::Test {
 protected:
  void SetUp() override {
    service.reset();
    tokens = {{"teacher", service.dev_token("teacher")},
              {"student", service.dev_token("student")},
              {"signed out", ""}};
  }
  std::string path(const std::string& tail) const {
    return "/v1/tenants/" + service.tenant() + "/sessions/" + session + "/realtime/" + tail;
  }
  httplib::Headers as(const std::string& who) const {
    const std::string& token = tokens.at(who);
    if (token.empty()) return {};
    return {{"Authorization", "Bearer " + token}};
  }
  // The connection the signed identity proof of a realtime join names.
  Connection join(const std::string& who, const std::string& device) {
    auto answer =
        client.Post(path("join"), as(who), Json{{"deviceId", device}, {"takeOver", false}}.dump(),
                    "application/json");
    EXPECT_TRUE(answer && answer->status == 200);
    if (!answer || answer->status != 200) return {};
    const auto payload =
        base::decode_base64(Json::parse(answer->body)["identity"]["payload"].get<std::string>());
    const Json identity = Json::parse(payload->begin(), payload->end());
    return {identity["connection"]["id"], identity["connection"]["leaseTerm"]};
  }
  // A checkpoint write through `connection` whose document carries `mark`.
  int put(const std::string& who, const Connection& connection, const std::string& mark) {
    const Json document{{"sequence", mark}, {"objects", Json::array()}};
    const Json base{{"connectionId", connection.id}, {"leaseTerm", connection.lease_term}};
    Json inner = base;
    inner["checkpoint"] = document;
    Json body = base;
    body["checkpoint"] = inner;
    auto answer = client.Put(path("checkpoint"), as(who), body.dump(), "application/json");
    return answer ? answer->status : 0;
  }
  Json stored() { return service.realtime_service(session)["lastSequence"]; }

  LocalService& service = LocalService::get();
  httplib::Client client{"127.0.0.1", service.port()};
  std::map<std::string, std::string> tokens;
  const std::string session = base::Uuid::new_v4().to_string();
};

TEST_F(ClassRights, OnlyTheTeachersOwnLiveConnectionStoresTheDocument) {
  const Connection teacher = join("teacher", "teacher-device");
  const Connection student = join("student", "student-device");
  ASSERT_EQ(put("teacher", teacher, "1"), 200);

  const struct {
    const char* what;
    std::string who;
    Connection connection;
    int status;
  } refused[] = {
      {"a member student on its own connection", "student", student, 403},
      {"a student naming the teacher's connection", "student", teacher, 403},
      {"the teacher naming the student's connection", "teacher", student, 403},
      {"the teacher naming a connection no join handed out", "teacher", {"made-up", "1"}, 403},
      {"the teacher's connection under another lease term", "teacher", {teacher.id, "7"}, 409},
      {"signed out", "signed out", teacher, 401},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(put(c.who, c.connection, "forged"), c.status) << c.what;
    EXPECT_EQ(stored(), "1") << c.what << " replaced the class's document";
  }
  EXPECT_EQ(put("teacher", teacher, "2"), 200);
  EXPECT_EQ(stored(), "2");
}

// A rejoin of the teacher on its device supersedes its older connection: a late write of that
// one must not put back a document the newer one has moved past. The key is the user with the
// device: a student joining on the same device id (both in one process) replaces nothing of the
// teacher's, and another device of the teacher holds its own connection.
TEST_F(ClassRights, OnlyTheNewestJoinOfAUserOnADeviceWritesTheDocument) {
  const Connection older = join("teacher", "shared-device");
  const Connection newer = join("teacher", "shared-device");
  ASSERT_NE(newer.id, older.id);
  const Connection laptop = join("teacher", "teacher-laptop");
  join("student", "shared-device");

  const struct {
    const char* what;
    Connection connection;
    int status;
  } writes[] = {
      {"the older connection of the rejoined device", older, 409},
      {"the newest connection, a student having joined on its device", newer, 200},
      {"another device of the teacher", laptop, 200},
      {"the older connection once more, after newer writes", older, 409},
  };
  std::string last = "none";
  for (std::size_t i = 0; i < std::size(writes); ++i) {
    const auto& c = writes[i];
    const std::string mark = std::to_string(i);
    EXPECT_EQ(put("teacher", c.connection, mark), c.status) << c.what;
    if (c.status == 200) last = mark;
    EXPECT_EQ(stored().is_string() ? stored().get<std::string>() : "none", last) << c.what;
  }
}

TEST_F(ClassRights, AStrangerWritesNoClassItDidNotJoin) {
  join("teacher", "teacher-device");
  // The student's connection is from another class: it names nothing in this one.
  const std::string other = base::Uuid::new_v4().to_string();
  auto elsewhere = client.Post(
      "/v1/tenants/" + service.tenant() + "/sessions/" + other + "/realtime/join", as("student"),
      Json{{"deviceId", "student-device"}, {"takeOver", false}}.dump(), "application/json");
  ASSERT_TRUE(elsewhere && elsewhere->status == 200);
  EXPECT_EQ(put("student", {"any", "1"}, "forged"), 403);
  EXPECT_TRUE(stored().is_null());
}

TEST_F(ClassRights, OnlyMembersReadTheSavedDocument) {
  const Connection teacher = join("teacher", "teacher-device");
  ASSERT_EQ(put("teacher", teacher, "1"), 200);
  const auto read = [&](const std::string& who) {
    auto answer = client.Get(path("checkpoint"), as(who));
    return answer ? std::pair{answer->status, answer->body} : std::pair{0, std::string()};
  };
  EXPECT_EQ(read("student").first, 403) << "a student who never joined read the class";
  EXPECT_EQ(read("signed out").first, 401);
  const auto [status, body] = read("teacher");
  ASSERT_EQ(status, 200);
  EXPECT_EQ(Json::parse(body)["checkpoint"]["sequence"], "1");
  join("student", "student-device");
  EXPECT_EQ(read("student").first, 200) << "a member could not read its class";
}

TEST_F(ClassRights, OnlyAConnectionsOwnUserLeavesIt) {
  const Connection teacher = join("teacher", "teacher-device");
  const Connection student = join("student", "student-device");
  const auto leave = [&](const std::string& who, const Connection& connection) {
    auto answer = client.Post(
        path("leave"), as(who),
        Json{{"connectionId", connection.id}, {"leaseTerm", connection.lease_term}}.dump(),
        "application/json");
    return answer ? answer->status : 0;
  };
  EXPECT_EQ(leave("student", teacher), 403);
  EXPECT_EQ(leave("signed out", teacher), 401);
  EXPECT_EQ(service.realtime_service(session)["leaves"], 0) << "a refused leave was counted";
  EXPECT_EQ(leave("student", student), 200);
  EXPECT_EQ(leave("teacher", teacher), 200);
  EXPECT_EQ(service.realtime_service(session)["leaves"], 2);
}

}  // namespace
