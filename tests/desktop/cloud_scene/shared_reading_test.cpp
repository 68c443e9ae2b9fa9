// The shared PDF reading on a manual clock: the teacher's claim rule, local changes collapsed
// into one update after the pause, renewal before the lease runs out, and what is never sent.
#include <gtest/gtest.h>

#include "core/base/rfc3339.hpp"
#include "scene_fixture.hpp"
#include "support/fake_realtime.hpp"

namespace cloud_scene::testing {
namespace {

using control::pdf_view::Controller;
using control::pdf_view::LeaseIdentity;
using testing_support::FakeRealtime;

constexpr std::int64_t kServerMs = 1'900'000'000'000;

Controller controller(const LeaseIdentity& who, std::int64_t expires_ms) {
  Controller c;
  c.participant_id = who.participant_id;
  c.participant_version = who.participant_version;
  c.connection_id = who.connection_id;
  c.lease_term = who.lease_term;
  c.expires_at = base::rfc3339::format_utc(expires_ms);
  return c;
}

TEST(ReadingClaims, TheTeachersNewestConnectionLeadsAndEveryOtherLeaseIsClaimed) {
  const LeaseIdentity self{id(1000), id(900), 3, 5};
  const LeaseIdentity older{id(1000), id(800), 3, 4};
  const LeaseIdentity newer{id(1000), id(700), 3, 6};
  const LeaseIdentity other{id(1001), id(600), 1, 9};
  const std::int64_t now = kServerMs;
  struct Case {
    std::optional<Controller> holder;
    std::optional<std::int64_t> clock;
    bool claim;
  };
  const std::vector<Case> cases{
      {std::nullopt, now, true},
      {controller(self, now + 30'000), now, false},
      {controller(self, now - 1), now, true},
      {controller(self, now - 1), std::nullopt, false},
      {controller(other, now + 30'000), now, true},
      {controller(older, now + 30'000), now, true},  // a rejoin: the old connection's lease
      {controller(newer, now + 30'000), now, false},  // the newer window leads
      {controller(newer, now - 1), now, true},
      {controller(newer, now + 30'000), std::nullopt, false}};
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(reading::should_claim(cases[i].holder, self, cases[i].clock), cases[i].claim) << i;
}

TEST(ReadingDebug, AFreshStudentViewSaysItHasNothing) {
  SceneFixture f;
  EXPECT_EQ(f.s().reading_debug_text(), "teacher=false busy=false error= identity=false clock=false views=[]");
}

// A teacher holding the lease of material 1 (a 5-page PDF) until `expires` service ms.
struct ReadingFixture : SceneFixture {
  explicit ReadingFixture(std::int64_t lease_left_ms = 60'000) {
    Json participant{{"id", id_text(1000)}, {"version", "3"}, {"role", "teacher"}};
    apply(cloud_scene::testing::handle(id_text(900), fake), true, participant,
          snapshot("1", Json::array({material(1, placement(10, 10, 400, 500))})));
    settle();
    with_scene([&](CloudScene& s, CloudScene::Cx&) {
      s.clock = ClockReceipt{0.0, static_cast<double>(kServerMs), clock.steady_ms(), 1};
      for (int i = 0; i < 5; ++i) s.pdf_pages[id(101)].push_back(id(500 + i));
      control::pdf_view::State state;
      state.instance_id = id(1);
      state.asset_version_id = id(101);
      state.class_session_id = id(902);
      state.revision = 4;
      state.control_epoch = 2;
      state.sequence = 7;
      state.anchor.page_id = id(500);
      state.anchor.point = {{}, 0.5, 0.5};
      state.anchor.viewport = {{}, 0.5, 0.5};
      state.anchor.zoom = 1;
      state.controller = controller(*s.lease_identity, kServerMs + lease_left_ms);
      ASSERT_EQ(s.apply_pdf_view_state(state), std::nullopt);
    });
  }
  void turn_to(std::uint64_t page) {
    auto sizes = std::make_shared<const std::vector<scene::Vec2>>(std::vector<scene::Vec2>(7, {600, 760}));
    auto view = scene::PdfView::create(sizes, page, scene::make_rect(10, 10, 400, 500));
    ASSERT_TRUE(view.has_value());
    with_scene([&](CloudScene& s, CloudScene::Cx& cx) { s.record_local_reading(id(1), *view, cx); });
  }
  void sync() {
    with_scene([](CloudScene& s, CloudScene::Cx& cx) { s.sync_shared_reading(cx); });
  }
  std::shared_ptr<FakeRealtime> fake = std::make_shared<FakeRealtime>();
};

TEST(SharedReading, ThreeQuickTurnsSendOneUpdateAfterThePause) {
  ReadingFixture f;
  ASSERT_TRUE(f.s().lease_identity.has_value());
  f.turn_to(1);
  f.clock.advance_ms(50);
  f.turn_to(2);
  f.clock.advance_ms(50);
  f.turn_to(3);
  f.clock.advance_ms(200);
  f.sync();
  EXPECT_TRUE(f.fake->submitted.empty());  // 200 ms after the last change
  f.clock.advance_ms(50);
  f.sync();
  EXPECT_TRUE(f.s().reading_busy);
  f.sync();  // one request at a time
  f.settle();
  ASSERT_EQ(f.fake->submitted.size(), 1u);
  const auto& [path, body] = f.fake->submitted[0];
  EXPECT_EQ(path, "materials/" + id_text(1) + "/view");
  EXPECT_EQ(body["anchor"]["pageId"], id_text(503));
  EXPECT_EQ(body["sequence"], "10");
  EXPECT_EQ(body["controlEpoch"], "2");
}

TEST(SharedReading, APageOutsideTheListChangesNothing) {
  ReadingFixture f;
  f.turn_to(6);  // page 7 of a 5-page list
  EXPECT_TRUE(f.s().pending_readings.empty());
  EXPECT_EQ(f.s().pdf_views.at(id(1)).sequence, 7u);
}

struct RenewCase {
  std::int64_t left_ms;
  bool renewed;
};

class Renewal : public ::testing::TestWithParam<RenewCase> {};

TEST_P(Renewal, ALeaseIsRenewedOnlyBelowTwelveSecondsLeft) {
  ReadingFixture f(GetParam().left_ms);
  f.sync();
  f.settle();
  ASSERT_EQ(f.fake->submitted.size(), GetParam().renewed ? 1u : 0u);
  if (GetParam().renewed) {
    EXPECT_EQ(f.fake->submitted[0].first, "materials/" + id_text(1) + "/view/renew");
    EXPECT_EQ(f.fake->submitted[0].second["expectedViewRevision"], "4");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Renewal, ::testing::Values(RenewCase{11'900, true}, RenewCase{12'000, false}));

TEST(SharedReading, AStudentNeverClaimsAndAFailureStopsPublishingUntilTheRetry) {
  SceneFixture f;
  auto fake = std::make_shared<FakeRealtime>();
  f.apply(handle(id_text(900), fake), false, Json{{"id", id_text(1001)}, {"version", "1"}, {"role", "student"}},
          snapshot("1", Json::array({material(1, placement(10, 10, 400, 500))})));
  f.with_scene([&](CloudScene& s, CloudScene::Cx& cx) {
    s.clock = ClockReceipt{0.0, static_cast<double>(kServerMs), f.clock.steady_ms(), 1};
    s.pdf_pages[id(101)] = {id(500)};
    s.sync_shared_reading(cx);
  });
  f.settle();
  EXPECT_TRUE(fake->submitted.empty());

  ReadingFixture t(11'000);
  t.with_scene([](CloudScene& s, CloudScene::Cx& cx) {
    s.reading_failure = "PDF 阅读控制权已失效";
    s.sync_shared_reading(cx);
  });
  t.settle();
  EXPECT_TRUE(t.fake->submitted.empty());
  t.with_scene([](CloudScene& s, CloudScene::Cx& cx) { s.retry_shared_reading(cx); });
  t.settle();
  EXPECT_EQ(t.fake->submitted.size(), 1u);  // the renewal that waited
}

}  // namespace
}  // namespace cloud_scene::testing
