// The local service's forced network cut for the self-checks: a teacher cuts the connections of
// the classes they joined, the access probe of a closed connection says so, the cut's answer
// waits until every live connection has joined again or left, and a device that rejoins keeps
// its lease term (unless the switch hands it a new one), for its realtime identity and for the
// shared PDF view alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <future>

#include "core/base/base64.hpp"
#include "core/base/uuid.hpp"
#include "core/control/classroom_access.hpp"
#include "core/control/control_client.hpp"
#include "core/control/dev_login.hpp"
#include "core/control/pdf_view_check/client.hpp"
#include "local_service.hpp"

using control::ControlClient;
using control::Json;
using testing_support::LocalService;

namespace {

const base::Uuid kInstance = *base::Uuid::parse("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");

struct Connection {
  std::string participant;
  std::string id;
  std::string lease_term;
};

class ForcedDisconnect : public ::testing::Test {
 protected:
  void SetUp() override {
    service.reset();
    service.set_checks(Json::object());
    teacher = signed_in("teacher");
    student = signed_in("student");
  }
  void TearDown() override {
    service.set_checks(Json::object());
    service.set_pdf_views({{"reset", true}, {"systemClock", true}});
  }
  ControlClient signed_in(const std::string& role) const {
    auto control = *ControlClient::create(service.address());
    EXPECT_TRUE(control::dev_login(control, role));
    return control;
  }
  std::string path(const std::string& session) const {
    return "v1/tenants/" + service.tenant() + "/sessions/" + session + "/realtime/join";
  }
  // The connection of the signed identity proof.
  Connection join(const ControlClient& who, const std::string& session,
                  const std::string& device) const {
    auto answer =
        who.request<Json>("POST", path(session), Json{{"deviceId", device}, {"takeOver", false}});
    EXPECT_TRUE(answer) << answer.error();
    if (!answer) return {};
    const auto payload = base::decode_base64((*answer)["identity"]["payload"].get<std::string>());
    const Json identity = Json::parse(payload->begin(), payload->end());
    return {identity["participant"]["id"], identity["connection"]["id"],
            identity["connection"]["leaseTerm"]};
  }
  std::expected<Json, std::string> disconnect(const ControlClient& who) const {
    return who.request<Json>("POST", "v1/_test/disconnect", Json::object());
  }
  control::ClassroomAccess probe(const ControlClient& who, const std::string& session,
                                 const Connection& connection) const {
    return control::probe_classroom_access(
        who, "v1/tenants/" + service.tenant() + "/sessions/" + session, connection.id);
  }
  // The teacher's cut, answered once `come_back` has run: it starts when the probe of `watched`
  // finds that connection closed, as a client's own probe would.
  std::expected<Json, std::string> cut_then(const ControlClient& who, const std::string& session,
                                            const Connection& watched,
                                            const std::function<void()>& come_back) const {
    auto cut = std::async(std::launch::async, [&] { return disconnect(*teacher); });
    bool closed = false;
    for (int attempt = 0; attempt < 5'000 && !closed; ++attempt)
      closed = probe(who, session, watched) == control::ClassroomAccess::connection_closed;
    EXPECT_TRUE(closed);
    come_back();
    return cut.get();
  }

  LocalService& service = LocalService::get();
  std::optional<ControlClient> teacher, student;
};

// Naming a class cuts that class only: a self-check leaves the teacher's other classes alone.
TEST_F(ForcedDisconnect, ANamedClassIsTheOnlyOneCut) {
  const std::string session = base::Uuid::new_v4().to_string();
  const std::string named = base::Uuid::new_v4().to_string();
  const Connection kept = join(*teacher, session, "teacher-device");
  auto cut = teacher->request<Json>("POST", "v1/_test/disconnect", Json{{"sessionId", named}});
  ASSERT_TRUE(cut) << cut.error();
  EXPECT_EQ((*cut)["sessions"], Json::array());
  EXPECT_EQ((*cut)["closed"], 0);
  EXPECT_EQ(probe(*teacher, session, kept), control::ClassroomAccess::kept);
  EXPECT_FALSE(teacher->request<Json>("POST", "v1/_test/disconnect", Json{{"sessionId", 5}}));
}

TEST_F(ForcedDisconnect, RejoinsKeepTheirLeaseTerms) {
  const std::string session = base::Uuid::new_v4().to_string();
  const std::string other = base::Uuid::new_v4().to_string();
  const Connection first = join(*teacher, session, "teacher-device");
  EXPECT_EQ(first.lease_term, "1");
  const Connection student_first = join(*student, session, "student-device");
  EXPECT_EQ(student_first.lease_term, "1");
  // A class the teacher never joined is not cut.
  const Connection elsewhere = join(*student, other, "student-device");

  Connection again, student_again;
  auto cut = cut_then(*teacher, session, first, [&] {
    EXPECT_EQ(probe(*student, session, student_first), control::ClassroomAccess::connection_closed);
    EXPECT_EQ(probe(*student, other, elsewhere), control::ClassroomAccess::kept);
    again = join(*teacher, session, "teacher-device");
    student_again = join(*student, session, "student-device");
  });
  ASSERT_TRUE(cut) << cut.error();
  const Json& sessions = (*cut)["sessions"];
  EXPECT_NE(std::find(sessions.begin(), sessions.end(), session), sessions.end());
  EXPECT_EQ(std::find(sessions.begin(), sessions.end(), other), sessions.end());
  EXPECT_EQ((*cut)["closed"], 2);
  EXPECT_EQ(service.requests_to("/v1/_test/disconnect").size(), 1u);
  EXPECT_EQ(service.realtime_service(session)["rejoins"], 2);

  EXPECT_EQ(again.lease_term, "1");
  EXPECT_EQ(student_again.lease_term, "1");
  // The new connections are open; the old ones stay closed.
  EXPECT_EQ(probe(*teacher, session, again), control::ClassroomAccess::kept);
  EXPECT_EQ(probe(*teacher, session, first), control::ClassroomAccess::connection_closed);
  // Another user's closed connection is nothing to tell.
  EXPECT_EQ(probe(*student, session, first), control::ClassroomAccess::kept);
  EXPECT_EQ(join(*student, session, "another-device").lease_term, "1");
  EXPECT_EQ(join(*student, other, "student-device").lease_term, "1");
}

TEST_F(ForcedDisconnect, OnlyATeacherCuts) {
  const std::string session = base::Uuid::new_v4().to_string();
  join(*student, session, "student-device");
  auto refused = disconnect(*student);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "没有此操作权限");
  // Nothing was cut, so even the switch finds no rejoin.
  service.set_checks({{"newLeaseAfterDisconnect", true}});
  EXPECT_EQ(join(*student, session, "student-device").lease_term, "1");
  auto anonymous = *ControlClient::create(service.address());
  EXPECT_FALSE(disconnect(anonymous));
}

// With the switch, a device back after the cut gets the next term, which it keeps on later
// rejoins; only a join of the new term may act on the shared PDF view.
TEST_F(ForcedDisconnect, TheSwitchHandsACutDeviceANewTerm) {
  const std::string session = base::Uuid::new_v4().to_string();
  service.set_pdf_views(
      {{"reset", true},
       {"systemClock", true},
       {"views", Json::array({Json{{"instanceId", kInstance.to_string()},
                                   {"assetVersionId", "41a2b3c4-d5e6-4f70-8192-a3b4c5d6e7f8"},
                                   {"classSessionId", session},
                                   {"revision", "0"},
                                   {"controlEpoch", "0"},
                                   {"sequence", "0"},
                                   {"anchor",
                                    {{"pageId", "11111111-2222-4333-8444-555555555555"},
                                     {"point", {{"x", 0.5}, {"y", 0.5}}},
                                     {"viewport", {{"x", 0.5}, {"y", 0.5}}},
                                     {"zoom", 1.0}}}}})}});
  const Connection first = join(*teacher, session, "teacher-device");
  service.set_checks({{"newLeaseAfterDisconnect", true}});
  Connection back;
  ASSERT_TRUE(cut_then(*teacher, session, first,
                       [&] { back = join(*teacher, session, "teacher-device"); }));
  EXPECT_EQ(back.lease_term, "2");
  EXPECT_EQ(join(*teacher, session, "teacher-device").lease_term, "2");
  EXPECT_EQ(join(*teacher, session, "fresh-device").lease_term, "1");

  const Connection latest = join(*teacher, session, "teacher-device");
  const control::pdf_view_check::Client old_term{*teacher, service.tenant(), session, latest.id,
                                                 "1"};
  EXPECT_EQ(old_term.claim_control(kInstance, 0, base::Uuid::parse(latest.participant)).error(),
            "连接不属于当前用户");
  const control::pdf_view_check::Client new_term{*teacher, service.tenant(), session, latest.id,
                                                 "2"};
  auto claimed = new_term.claim_control(kInstance, 0, base::Uuid::parse(latest.participant));
  ASSERT_TRUE(claimed) << claimed.error();
  ASSERT_TRUE(claimed->controller);
  EXPECT_EQ(claimed->controller->lease_term, 2u);
}

// A connection that left before the cut is not waited for; one that leaves meanwhile ends the
// wait as its rejoin would.
TEST_F(ForcedDisconnect, ALeftConnectionIsNotWaitedFor) {
  const std::string session = base::Uuid::new_v4().to_string();
  const Connection gone = join(*student, session, "gone-device");
  const std::string leave =
      "v1/tenants/" + service.tenant() + "/sessions/" + session + "/realtime/leave";
  ASSERT_TRUE(student->request<Json>(
      "POST", leave, Json{{"connectionId", gone.id}, {"leaseTerm", gone.lease_term}}));
  const Connection stays = join(*teacher, session, "teacher-device");
  auto cut = cut_then(*teacher, session, stays, [&] {
    ASSERT_TRUE(teacher->request<Json>(
        "POST", leave, Json{{"connectionId", stays.id}, {"leaseTerm", stays.lease_term}}));
  });
  ASSERT_TRUE(cut) << cut.error();
  EXPECT_EQ((*cut)["closed"], 1);
  EXPECT_EQ(service.realtime_service(session)["rejoins"], 0);
}

}  // namespace
