// The shared PDF view's direct requests against the local classroom service: claim, a student's
// move refused, renew, hand over, release and expiry on the service's movable clock.
#include <gtest/gtest.h>

#include "core/base/base64.hpp"
#include "core/control/control_client.hpp"
#include "core/control/dev_login.hpp"
#include "core/control/pdf_view_check/client.hpp"
#include "local_service.hpp"

using control::ControlClient;
using control::Json;
using control::pdf_view::State;
using control::pdf_view::ViewUpdate;
using control::pdf_view_check::Client;
using testing_support::LocalService;

namespace {

const std::string kSession = "6d1e2f3a-4b5c-4d6e-8f70-8192a3b4c5d6";
const base::Uuid kInstance = *base::Uuid::parse("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
const std::string kPage = "11111111-2222-4333-8444-555555555555";
constexpr std::int64_t kStart = 1'800'000'000'000;  // 2027-01-15T08:00:00Z

struct Joined {
  ControlClient control;
  std::string participant;
  std::string connection;
};

// Starts from one seeded view and a clock that stands still at kStart, with teacher and student
// both joined, so lease times can be compared to the millisecond.
class PdfViewService : public ::testing::Test {
 protected:
  void SetUp() override {
    service.reset();
    service.set_pdf_views({{"reset", true}, {"nowMs", kStart}, {"views", Json::array({view()})}});
    teacher = join("teacher");
    student = join("student");
  }
  // The service object outlives the fixture, so its clock goes back to the system's; otherwise
  // later tests would run at kStart.
  void TearDown() override { service.set_pdf_views({{"reset", true}, {"systemClock", true}}); }

  // The view as the service is given it: no controller, and the counters as decimal strings, not
  // numbers.
  static Json view() {
    return Json{{"instanceId", kInstance.to_string()},
                {"assetVersionId", "41a2b3c4-d5e6-4f70-8192-a3b4c5d6e7f8"},
                {"classSessionId", kSession},
                {"revision", "0"},
                {"controlEpoch", "0"},
                {"sequence", "0"},
                {"anchor",
                 {{"pageId", kPage},
                  {"point", {{"x", 0.5}, {"y", 0.5}}},
                  {"viewport", {{"x", 0.5}, {"y", 0.5}}},
                  {"zoom", 1.0}}}};
  }
  Joined join(const std::string& role) {
    auto control = *ControlClient::create(service.address());
    EXPECT_TRUE(control::dev_login(control, role));
    auto answer = control.request<Json>(
        "POST", "v1/tenants/" + service.tenant() + "/sessions/" + kSession + "/realtime/join",
        Json{{"deviceId", "device-" + role}, {"takeOver", false}});
    EXPECT_TRUE(answer) << answer.error();
    // The join answer wraps the identity as base64 of a JSON text; the participant and connection
    // ids are taken from there.
    const auto payload = base::decode_base64((*answer)["identity"]["payload"].get<std::string>());
    const Json identity = Json::parse(payload->begin(), payload->end());
    return {control, identity["participant"]["id"], identity["connection"]["id"]};
  }
  // A non-empty connection replaces the person's own, which lets a test send one user's request in
  // the name of another's connection.
  Client client(const Joined& who, std::string connection = "") const {
    return {who.control, service.tenant(), kSession,
            connection.empty() ? who.connection : connection, "1"};
  }
  control::pdf_view::Anchor anchor(double x) const {
    auto a = *control::pdf_view::Anchor::from_value(view()["anchor"]);
    a.point.x = x;
    return a;
  }
  std::string view_path(const std::string& suffix = "") const {
    return "/asset-api/v1/tenants/" + service.tenant() + "/classrooms/" + kSession + "/materials/" +
           kInstance.to_string() + "/view" + suffix;
  }

  LocalService& service = LocalService::get();
  std::optional<Joined> teacher, student;
};

// The control epoch goes 0, 1, 2, 3 over claim, hand-over and release. The steps build on one
// another's counters, so moving one changes the numbers the later ones must send.
TEST_F(PdfViewService, ClaimMoveRenewHandOverRelease) {
  const Client t = client(*teacher), s = client(*student);
  auto fetched = t.fetch(kInstance);
  ASSERT_TRUE(fetched) << fetched.error();
  EXPECT_FALSE(fetched->controller);
  const auto fetches = service.requests_to(view_path());
  ASSERT_EQ(fetches.size(), 1u);
  EXPECT_EQ(fetches[0]["method"], "GET");
  EXPECT_EQ(fetches[0]["body"], "");

  auto claimed = t.claim_control(kInstance, 0, base::Uuid::parse(teacher->participant));
  ASSERT_TRUE(claimed) << claimed.error();
  EXPECT_EQ(claimed->control_epoch, 1u);
  ASSERT_TRUE(claimed->controller);
  EXPECT_EQ(claimed->controller->connection_id.to_string(), teacher->connection);
  EXPECT_EQ(model::pdf_view::expiry_ms(claimed->controller->expires_at), kStart + 30'000);
  // The epoch is already 1, so a claim that still expects 0 is refused.
  EXPECT_EQ(t.claim_control(kInstance, 0, std::nullopt).error(), "阅读控制权已变化");

  // The move names epoch 1 and sequence 1, one above the stored 0. Claim and move together take
  // the revision from 0 to 2.
  auto moved = t.update(kInstance, ViewUpdate{1, 1, anchor(0.25)});
  ASSERT_TRUE(moved) << moved.error();
  EXPECT_EQ(moved->anchor.point.x, 0.25);
  EXPECT_EQ(moved->revision, 2u);
  const auto posts = service.requests_to(view_path());
  // These are the fetch and the move; the claims went to another path.
  ASSERT_EQ(posts.size(), 2u);
  std::vector<std::string> keys;
  const Json sent = Json::parse(posts[1]["body"].get<std::string>());
  for (const auto& [key, _] : sent.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"controlEpoch", "sequence", "anchor", "connectionId",
                                            "leaseTerm"}));
  // Sequence 1 was used by the move above, so it is out of date although the anchor differs.
  EXPECT_EQ(t.update(kInstance, ViewUpdate{1, 1, anchor(0.3)}).error(), "阅读序号过期");

  // A student's move is refused; so is one that names the teacher's connection.
  EXPECT_EQ(s.update(kInstance, ViewUpdate{1, 2, anchor(0.4)}).error(), "阅读控制权已失效");
  EXPECT_EQ(client(*student, teacher->connection)
                .update(kInstance, ViewUpdate{1, 2, anchor(0.4)})
                .error(),
            "连接不属于当前用户");
  EXPECT_EQ(s.claim_control(kInstance, 1, std::nullopt).error(), "只有老师可以转交阅读控制");

  // The lease runs to kStart + 30,000, so it is still held here. Renewing at 29,000 counts a full
  // 30,000 from that moment, which gives 59,000.
  service.set_pdf_views({{"advanceMs", 29'000}});
  EXPECT_EQ(t.renew(kInstance, 1, 1).error(), "PDF 视野已变化");  // not the current revision
  auto renewed = t.renew(kInstance, 2, 1);
  ASSERT_TRUE(renewed) << renewed.error();
  EXPECT_EQ(model::pdf_view::expiry_ms(renewed->controller->expires_at), kStart + 59'000);

  auto handed = t.claim_control(kInstance, 1, base::Uuid::parse(student->participant));
  ASSERT_TRUE(handed) << handed.error();
  // A hand-over restarts the sequence, so the student's first move below is 1 again, under epoch
  // 2.
  EXPECT_EQ(handed->sequence, 0u);
  EXPECT_EQ(t.update(kInstance, ViewUpdate{2, 1, anchor(0.4)}).error(), "阅读控制权已失效");
  auto student_moved = s.update(kInstance, ViewUpdate{2, 1, anchor(0.6)});
  ASSERT_TRUE(student_moved) << student_moved.error();

  // kPage is a well-formed id that names no participant.
  EXPECT_EQ(t.claim_control(kInstance, 2, base::Uuid::parse(kPage)).error(), "控制者不存在");
  // No participant means release. The epoch still rises, to 3, and the former holder is refused
  // even when naming it.
  auto released = t.claim_control(kInstance, 2, std::nullopt);
  ASSERT_TRUE(released) << released.error();
  EXPECT_FALSE(released->controller);
  EXPECT_EQ(released->control_epoch, 3u);
  EXPECT_EQ(s.update(kInstance, ViewUpdate{3, 1, anchor(0.7)}).error(), "阅读控制权已失效");
}

TEST_F(PdfViewService, TheLeaseExpires) {
  const Client t = client(*teacher);
  auto claimed = t.claim_control(kInstance, 0, base::Uuid::parse(teacher->participant));
  ASSERT_TRUE(claimed) << claimed.error();
  const control::pdf_view::LeaseIdentity me{*base::Uuid::parse(teacher->participant),
                                            *base::Uuid::parse(teacher->connection), 1, 1};
  service.set_pdf_views({{"advanceMs", 29'999}});
  EXPECT_TRUE(control::pdf_view::Controller::held_by(claimed->controller, me, kStart + 29'999));
  // The move is accepted in the lease's last millisecond but does not extend it, as the next step
  // shows.
  ASSERT_TRUE(t.update(kInstance, ViewUpdate{1, 1, anchor(0.2)}));
  // The clock reaches kStart + 30,000, the expiry itself, which already counts as expired both for
  // held_by and for the service.
  service.set_pdf_views({{"advanceMs", 1}});
  EXPECT_FALSE(control::pdf_view::Controller::held_by(claimed->controller, me, kStart + 30'000));
  EXPECT_EQ(t.update(kInstance, ViewUpdate{1, 2, anchor(0.3)}).error(), "阅读控制权已失效");
  EXPECT_EQ(t.renew(kInstance, 2, 1).error(), "阅读控制权已失效");
  // Only a new claim gives the lease back.
  auto again = t.claim_control(kInstance, 1, base::Uuid::parse(teacher->participant));
  // The claim named epoch 1: expiry ended the lease without raising the epoch, and this claim
  // makes it 2.
  ASSERT_TRUE(again) << again.error();
  EXPECT_TRUE(t.update(kInstance, ViewUpdate{2, 1, anchor(0.3)}));
  // One move under the new epoch, counted from 0 again.
  EXPECT_EQ(service.pdf_views()["views"][0]["sequence"], "1");
}

}  // namespace
