// The shared PDF view's requests over a scripted realtime client: bodies, the answer check in its
// order, and the lease test at its edges.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/control/pdf_view/requests.hpp"
#include "support/fake_realtime.hpp"

namespace {

using control::pdf_view::Anchor;
using control::pdf_view::Controller;
using control::pdf_view::LeaseIdentity;
using control::pdf_view::ViewUpdate;
using control::room::Json;
using testing_support::FakeRealtime;
using testing_support::Refusal;

const base::Uuid kInstance = *base::Uuid::parse("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
// Lower case matters: the answer check compares this id with the handle's as text.
const std::string kSession = "6d1e2f3a-4b5c-4d6e-8f70-8192a3b4c5d6";
const std::string kPage = "11111111-2222-4333-8444-555555555555";
const std::string kParticipant = "21a2b3c4-d5e6-4f70-8192-a3b4c5d6e7f8";
const std::string kConnection = "31a2b3c4-d5e6-4f70-8192-a3b4c5d6e7f8";

// Builds the wire form, in which coordinates and zoom are plain JSON numbers.
Json anchor_json(double zoom = 1.0) {
  return Json{{"pageId", kPage},
              {"point", {{"x", 0.5}, {"y", 0.5}}},
              {"viewport", {{"x", 0.5}, {"y", 0.5}}},
              {"zoom", zoom}};
}

// Versions and terms travel as decimal texts, not as JSON numbers. The default expiry has a
// fraction, which the lease test needs.
Json controller_json(const std::string& expires_at = "2027-01-15T08:00:30.250Z") {
  return Json{{"participantId", kParticipant},
              {"participantVersion", "4"},
              {"connectionId", kConnection},
              {"leaseTerm", "2"},
              {"expiresAt", expires_at}};
}

// An answer that passes the checks for the default handle. Tests take a copy and spoil single
// fields of it.
Json state_json() {
  return Json{{"instanceId", kInstance.to_string()},
              {"assetVersionId", "41a2b3c4-d5e6-4f70-8192-a3b4c5d6e7f8"},
              {"classSessionId", kSession},
              {"revision", "9"},
              {"controlEpoch", "3"},
              {"sequence", "5"},
              {"anchor", anchor_json()},
              {"controller", controller_json()}};
}

// Dereferenced unchecked, so from_value must accept the shape even with a zoom such as 8.0001. The
// range is judged later, when the anchor is to be sent.
Anchor anchor(double zoom = 1.0) {
  return *Anchor::from_value(anchor_json(zoom));
}

class PdfViewRequests : public ::testing::Test {
 protected:
  // A different session makes an otherwise correct answer look foreign. Handles from one test
  // share the same fake, so their requests are recorded together.
  control::room::RoomHandle handle(std::string session = kSession) {
    return {fake_,
            *control::ControlClient::create("https://classroom.example.com"),
            "5f0c2a8e-3b1d-4c6e-9a7f-2d4b6e8c0a11",
            std::move(session),
            kConnection,
            "2"};
  }
  std::shared_ptr<FakeRealtime> fake_ = std::make_shared<FakeRealtime>();
};

TEST_F(PdfViewRequests, PathsAndBodiesInOrder) {
  const std::string path = "materials/" + kInstance.to_string() + "/view";
  // One scripted answer for each of the four requests below; the later fetch is served from
  // resources instead.
  fake_->script = {state_json(), state_json(), state_json(), state_json()};
  auto h = handle();
  // A zoom of 8 is the largest accepted; 8.0001 is refused in the next test.
  ASSERT_TRUE(control::pdf_view::update(h, kInstance, ViewUpdate{3, 6, anchor(8)}));
  auto current = control::pdf_view::State::from_value(state_json());
  // Epoch 3 and revision 9 in the request body are taken from this State.
  ASSERT_TRUE(control::pdf_view::renew(h, kInstance, *current));
  ASSERT_TRUE(control::pdf_view::claim_control(h, kInstance, 3, base::Uuid::parse(kParticipant)));
  ASSERT_TRUE(control::pdf_view::claim_control(h, kInstance, 4, std::nullopt));
  ASSERT_EQ(fake_->submitted.size(), 4u);
  EXPECT_EQ(fake_->submitted[0].first, path);
  // Comparing the dumped text fixes the key order. The counters are written as quoted decimals,
  // while the zoom stays a number and appears as 8.0.
  EXPECT_EQ(fake_->submitted[0].second.dump(),
            R"({"controlEpoch":"3","sequence":"6","anchor":{"pageId":")" + kPage +
                R"(","point":{"x":0.5,"y":0.5},"viewport":{"x":0.5,"y":0.5},"zoom":8.0}})");
  EXPECT_EQ(fake_->submitted[1].first, path + "/renew");
  EXPECT_EQ(fake_->submitted[1].second.dump(),
            R"({"controlEpoch":"3","expectedViewRevision":"9"})");
  EXPECT_EQ(fake_->submitted[2].first, path + "/control");
  EXPECT_EQ(fake_->submitted[2].second.dump(),
            R"({"expectedControlEpoch":"3","ownerParticipantId":")" + kParticipant + "\"}");
  // Without owner control goes back to nobody: the epoch alone.
  EXPECT_EQ(fake_->submitted[3].second.dump(), R"({"expectedControlEpoch":"4"})");

  // Reading uses the same path as updating, but is recorded in reads rather than in submitted.
  fake_->resources[path] = state_json();
  auto fetched = control::pdf_view::fetch(h, kInstance);
  ASSERT_TRUE(fetched) << fetched.error();
  EXPECT_EQ(fake_->reads, std::vector<std::string>{path});
  EXPECT_EQ(fetched->sequence, 5u);
}

TEST_F(PdfViewRequests, AnAnchorOutOfRangeIsNeverSubmitted) {
  auto h = handle();
  Anchor nan_point = anchor();
  // Comparisons with NaN are false, so a test written as "below the minimum or above the maximum"
  // would let it through. The range check has to reject it all the same.
  nan_point.point.x = std::numeric_limits<double>::quiet_NaN();
  for (const Anchor& bad : {anchor(8.0001), nan_point}) {
    auto answer = control::pdf_view::update(h, kInstance, ViewUpdate{3, 6, bad});
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "PDF 视野锚点超出范围");
  }
  // The anchor is checked before anything goes out, so no scripted answer is needed either.
  EXPECT_TRUE(fake_->submitted.empty());
}

// Each answer breaks one rule more than the check before it looks at, so the first failing step
// decides the text.
TEST_F(PdfViewRequests, AnswerCheckInItsOrder) {
  // Has three faults at once: zoom 9, an unreadable expiry and a foreign session. The expected
  // text is the anchor's, so the range is checked before the other two.
  Json bad_anchor = state_json();
  bad_anchor["anchor"]["zoom"] = 9;
  bad_anchor["controller"]["expiresAt"] = "soon";
  bad_anchor["classSessionId"] = "71a2b3c4-d5e6-4f70-8192-a3b4c5d6e7f8";
  // Without the anchor fault, the expiry is reported ahead of the foreign session.
  Json bad_expiry = state_json();
  bad_expiry["controller"]["expiresAt"] = "soon";
  bad_expiry["classSessionId"] = "71a2b3c4-d5e6-4f70-8192-a3b4c5d6e7f8";
  Json other_session = state_json();
  other_session["classSessionId"] = "71a2b3c4-d5e6-4f70-8192-a3b4c5d6e7f8";
  // An answer about another instance than the one asked for gives the same text as one from
  // another session.
  Json other_instance = state_json();
  other_instance["instanceId"] = "81a2b3c4-d5e6-4f70-8192-a3b4c5d6e7f8";
  // Null means that nobody holds control. Such an answer is accepted, and there is no expiry to
  // check.
  Json no_controller = state_json();
  no_controller["controller"] = nullptr;
  // The zoom is out of range as well, yet the answer is reported as unreadable: its form is
  // checked before its values.
  Json not_a_state = state_json();
  not_a_state["revision"] = 9;  // a number, not a decimal text
  not_a_state["anchor"]["zoom"] = 9;

  struct Case {
    const char* name;
    // Either a Refusal, whose text must reach the caller unchanged, or a JSON answer to be
    // checked.
    testing_support::Scripted answer;
    std::string session;
    std::string error;  // empty: accepted
  };
  // In the upper-case row the answer is correct and the handle's id differs only in case. It is
  // still refused, so ids must be passed on as the service writes them.
  const Case cases[] = {
      {"refusal passes through", Refusal{"阅读控制权已失效"}, kSession, "阅读控制权已失效"},
      {"not a State", not_a_state, kSession, "PDF 视野响应无效"},
      {"anchor", bad_anchor, kSession, "PDF 视野锚点超出范围"},
      {"expiry", bad_expiry, kSession, "PDF 控制权到期时间无效"},
      {"another session", other_session, kSession, "PDF 视野响应来源不匹配"},
      {"another instance", other_instance, kSession, "PDF 视野响应来源不匹配"},
      {"upper-case session id of the handle", state_json(), "6D1E2F3A-4B5C-4D6E-8F70-8192A3B4C5D6",
       "PDF 视野响应来源不匹配"},
      {"no controller", no_controller, kSession, ""},
      {"fine", state_json(), kSession, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Replaces the script, so each request gets the answer of its own case.
    fake_->script = {c.answer};
    auto answer = control::pdf_view::claim_control(handle(c.session), kInstance, 3, std::nullopt);
    if (c.error.empty()) {
      EXPECT_TRUE(answer) << answer.error();
    } else {
      ASSERT_FALSE(answer);
      EXPECT_EQ(answer.error(), c.error);
    }
  }
}

TEST(PdfViewLease, HeldByAtItsEdges) {
  const auto read = Controller::from_value(controller_json());
  ASSERT_TRUE(read);
  // held_by takes an optional because a view can be without a controller; in that case nobody
  // holds the lease.
  const std::optional<Controller> controller = *read;
  const std::int64_t expires = 1'800'000'030'250;  // 2027-01-15T08:00:30.250Z
  // The fraction .250 supplies the last three digits, 250.
  ASSERT_EQ(model::pdf_view::expiry_ms("2027-01-15T08:00:30.250Z"), expires);
  const LeaseIdentity who{*base::Uuid::parse(kParticipant), *base::Uuid::parse(kConnection), 4, 2};
  // The end is exclusive: held one millisecond before the expiry, no longer held at it.
  EXPECT_TRUE(Controller::held_by(controller, who, expires - 1));
  EXPECT_FALSE(Controller::held_by(controller, who, expires));
  EXPECT_FALSE(Controller::held_by(std::nullopt, who, expires - 1));

  // Each copy changes one field and is tested at a time when the lease still runs. A single
  // difference is enough to lose it.
  LeaseIdentity other_term = who;
  other_term.lease_term = 3;
  LeaseIdentity other_version = who;
  other_version.participant_version = 5;
  LeaseIdentity other_connection = who;
  other_connection.connection_id = *base::Uuid::parse(kParticipant);
  for (const auto& other : {other_term, other_version, other_connection})
    EXPECT_FALSE(Controller::held_by(controller, other, expires - 1));

  // The fraction's whole milliseconds count; the rest is dropped.
  EXPECT_EQ(model::pdf_view::expiry_ms("2027-01-15T08:00:30.2509Z"), expires);
  std::optional<Controller> unreadable = controller;
  unreadable->expires_at = "2027-01-15 08:00";
  // Time 0 lies long before any plausible expiry, so only the unreadable text can cause the
  // refusal. A lease whose end cannot be read counts as not held.
  EXPECT_FALSE(Controller::held_by(unreadable, who, 0));
}

}  // namespace
