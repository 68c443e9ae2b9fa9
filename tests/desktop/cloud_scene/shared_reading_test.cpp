// The shared PDF reading on a manual clock: the teacher's claim rule, local changes collapsed
// into one update after the pause, renewal before the lease runs out, and what is never sent.
#include <gtest/gtest.h>

#include "core/base/rfc3339.hpp"
#include "desktop/pdf/pdf.hpp"
#include "scene_fixture.hpp"
#include "support/fake_realtime.hpp"
#include "support/pdf_fixture.hpp"

namespace cloud_scene::testing {
namespace {

using control::pdf_view::Controller;
using control::pdf_view::LeaseIdentity;
using testing_support::FakeRealtime;

// Service time in milliseconds that the tests put in the clock receipt. Lease expiries are written
// as offsets from it, so no result depends on the machine's date.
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
  // The last number is the lease term. The first three are one participant on different
  // connections, with terms 5, 4 and 6. Both rival connection ids are below 900, so comparing
  // connection ids could not tell the older window from the newer one.
  const LeaseIdentity self{id(1000), id(900), 3, 5};
  const LeaseIdentity older{id(1000), id(800), 3, 4};
  const LeaseIdentity newer{id(1000), id(700), 3, 6};
  // Term 9 is above self's 5 and the lease is claimed all the same: terms rank only the
  // connections of one participant.
  const LeaseIdentity other{id(1001), id(600), 1, 9};
  const std::int64_t now = kServerMs;
  struct Case {
    std::optional<Controller> holder;
    std::optional<std::int64_t> clock;
    bool claim;
  };
  // A lease that ended 1 ms ago is claimed, even one's own or a newer window's. Without a clock
  // nobody can tell whether it has ended, so a held lease is then left alone.
  const std::vector<Case> cases{
      {std::nullopt, now, true},
      {controller(self, now + 30'000), now, false},
      {controller(self, now - 1), now, true},
      {controller(self, now - 1), std::nullopt, false},
      {controller(other, now + 30'000), now, true},
      {controller(older, now + 30'000), now, true},   // a rejoin: the old connection's lease
      {controller(newer, now + 30'000), now, false},  // the newer window leads
      {controller(newer, now - 1), now, true},
      {controller(newer, now + 30'000), std::nullopt, false}};
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(reading::should_claim(cases[i].holder, self, cases[i].clock), cases[i].claim) << i;
}

TEST(ReadingDebug, AFreshStudentViewSaysItHasNothing) {
  SceneFixture f;
  // The whole text is compared, so the order of the fields and the empty value after "error="
  // count too.
  EXPECT_EQ(f.s().reading_debug_text(),
            "teacher=false busy=false error= identity=false clock=false views=[]");
}

// Page index n has id 500 + n, so a turn to index 3 shows up as id 503.
std::vector<Uuid> five_pages() {
  std::vector<Uuid> pages;
  for (int i = 0; i < 5; ++i) pages.push_back(id(500 + i));
  return pages;
}

// A teacher holding the lease of material 1 (a 5-page PDF) until `expires` service ms; with
// `on_board` the PDF itself loads, so that the board keeps reading views of it.
struct ReadingFixture : SceneFixture {
  // The default of 60 s is well above the 12 s at which a lease is renewed, so a pass in the other
  // tests sends no renewal of its own.
  explicit ReadingFixture(std::int64_t lease_left_ms = 60'000, bool on_board = false) {
    if (on_board) {
      auto sizes =
          std::make_shared<const std::vector<scene::Vec2>>(std::vector<scene::Vec2>(5, {600, 760}));
      // Queued before the snapshot below places the material, because the load that follows takes
      // its result from this script.
      script->results.push_back(MaterialLoadResult{
          std::nullopt, loaded::Pdf{scene::PdfDocument{pdf::from_bytes(test_pdf::make(5, 600, 760)),
                                                       "读本", sizes},
                                    five_pages()}});
    }
    Json participant{{"id", id_text(1000)}, {"version", "3"}, {"role", "teacher"}};
    apply(cloud_scene::testing::handle(id_text(900), fake), true, participant,
          snapshot("1", Json::array({material(1, placement(10, 10, 400, 500))})));
    settle();
    if (on_board) {
      // Checked here because the page list is also filled in by hand below, which would hide a
      // failed load. It is EXPECT since gtest's ASSERT macros return from the function and do not
      // compile in a constructor.
      EXPECT_TRUE(s().pdf_pages.contains(id(101)));
    }
    with_scene([&](CloudScene& s, CloudScene::Cx&) {
      // Ties kServerMs to the manual clock's present reading, so advancing that clock also moves
      // service time and ages the lease.
      s.clock = ClockReceipt{0.0, static_cast<double>(kServerMs), clock.steady_ms(), 1};
      s.pdf_pages[id(101)] = five_pages();
      control::pdf_view::State state;
      state.instance_id = id(1);
      state.asset_version_id = id(101);
      state.class_session_id = id(902);
      // Revision 4, epoch 2 and sequence 7 all differ, so a request that carries the wrong one of
      // them fails its test.
      state.revision = 4;
      state.control_epoch = 2;
      state.sequence = 7;
      state.anchor.page_id = id(500);
      state.anchor.point = {{}, 0.5, 0.5};
      state.anchor.viewport = {{}, 0.5, 0.5};
      state.anchor.zoom = 1;
      // The controller is built from the scene's own lease, which the apply() above must have set;
      // that makes this connection the holder.
      state.controller = controller(*s.reading.lease, kServerMs + lease_left_ms);
      // An empty result means the state was accepted; otherwise it holds the error.
      ASSERT_EQ(s.apply_pdf_view_state(state), std::nullopt);
    });
  }
  // `page` counts from 0. The view has seven pages while the material's list has five ids, so
  // indexes 5 and 6 make a valid view without a page id.
  void turn_to(std::uint64_t page) {
    auto sizes =
        std::make_shared<const std::vector<scene::Vec2>>(std::vector<scene::Vec2>(7, {600, 760}));
    auto view = scene::PdfView::create(sizes, page, scene::make_rect(10, 10, 400, 500));
    ASSERT_TRUE(view.has_value());
    with_scene(
        [&](CloudScene& s, CloudScene::Cx& cx) { s.record_local_reading(id(1), *view, cx); });
  }
  // Runs one pass. A request it starts is still open on return, so tests call settle() before they
  // count what was submitted.
  void sync() {
    with_scene([](CloudScene& s, CloudScene::Cx& cx) { s.sync_shared_reading(cx); });
  }
  std::shared_ptr<FakeRealtime> fake = std::make_shared<FakeRealtime>();
};

TEST(SharedReading, ThreeQuickTurnsSendOneUpdateAfterThePause) {
  ReadingFixture f;
  ASSERT_TRUE(f.s().reading.lease.has_value());
  f.turn_to(1);
  f.clock.advance_ms(50);
  f.turn_to(2);
  f.clock.advance_ms(50);
  f.turn_to(3);
  // The last turn was at 100 ms, so this pass at 300 ms is 200 ms after it and the next is 250 ms
  // after. The first turn is already 300 ms old here, which shows that the pause restarts with
  // each turn.
  f.clock.advance_ms(200);
  f.sync();
  EXPECT_TRUE(f.fake->submitted.empty());  // 200 ms after the last change
  f.clock.advance_ms(50);
  f.sync();
  EXPECT_TRUE(f.s().reading.busy);
  f.sync();  // one request at a time
  f.settle();
  ASSERT_EQ(f.fake->submitted.size(), 1u);
  const auto& [path, body] = f.fake->submitted[0];
  EXPECT_EQ(path, "materials/" + id_text(1) + "/view");
  EXPECT_EQ(body["anchor"]["pageId"], id_text(503));
  // Each of the three turns takes a number, 7 + 3 = 10, though only the last position is sent. The
  // counters travel as decimal strings.
  EXPECT_EQ(body["sequence"], "10");
  EXPECT_EQ(body["controlEpoch"], "2");
}

// The leader's position goes out on every open gate, changed or not: the committed one while
// nothing is pending, the newest local step while one is. Without the lease nothing goes.
TEST(LiveReading, TheLeaderOffersItsPositionChangedOrNotAndNobodyElseDoes) {
  ReadingFixture f;
  // Class session 902 is the one in the fixture's state; 3 is the media epoch that the offered
  // position must carry back.
  const control::pdf_view::LiveChannel scope{id(902), 3};
  const auto unchanged = f.s().live_reading_to_publish(scope);
  ASSERT_TRUE(unchanged) << "a held view not turned here offers nothing";
  EXPECT_EQ(unchanged->sequence, 7u);
  EXPECT_EQ(unchanged->control_epoch, 2u);
  EXPECT_EQ(unchanged->anchor.page_id, id(500));
  EXPECT_EQ(unchanged->media_epoch, 3u);
  f.turn_to(3);
  const auto turned = f.s().live_reading_to_publish(scope);
  ASSERT_TRUE(turned);
  EXPECT_EQ(turned->anchor.page_id, id(503));
  // The local step is offered under a newer number before the service has committed it, so
  // receivers can tell it from sequence 7.
  EXPECT_GT(turned->sequence, 7u);
  f.clock.advance_ms(75);
  // Asking again gives an equal value, sequence included: offering a position uses up no numbers.
  EXPECT_EQ(f.s().live_reading_to_publish(scope), turned) << "nothing changed since";
  // The view's controller still has the old term, so the identities no longer match and nothing is
  // offered, although the lease has time left.
  f.with_scene([](CloudScene& s, CloudScene::Cx&) { ++s.reading.lease->lease_term; });
  EXPECT_FALSE(f.s().live_reading_to_publish(scope)) << "a lease of another term";
}

TEST(SharedReading, APageOutsideTheListChangesNothing) {
  ReadingFixture f;
  f.turn_to(6);  // page 7 of a 5-page list
  EXPECT_TRUE(f.s().reading.pending.empty());
  // The refused turn must not use up a sequence number either.
  EXPECT_EQ(f.s().reading.views.at(id(1)).sequence, 7u);
}

// The claim's answer: the teacher (participant 1000 on connection 900) leads material n.
Json claimed(int material) {
  // The controller is the teacher's own connection, so the next pass finds the view held and does
  // not claim it again.
  return Json{{"instanceId", id_text(material)},
              {"assetVersionId", id_text(100 + material)},
              {"classSessionId", id_text(902)},
              {"revision", "1"},
              {"controlEpoch", "1"},
              {"sequence", "0"},
              {"anchor",
               {{"pageId", id_text(500)},
                {"point", {{"x", 0.5}, {"y", 0.5}}},
                {"viewport", {{"x", 0.5}, {"y", 0.5}}},
                {"zoom", 1.0}}},
              {"controller",
               {{"participantId", id_text(1000)},
                {"participantVersion", "3"},
                {"connectionId", id_text(900)},
                {"leaseTerm", "1"},
                {"expiresAt", base::rfc3339::format_utc(kServerMs + 60'000)}}}};
}

TEST(SharedReading, TheTeacherClaimsTwoNewPdfsLowestIdFirstOnePerPass) {
  SceneFixture f;
  auto fake = std::make_shared<FakeRealtime>();
  // The answers are taken in this order, so a scene that claimed material 2 first would get the
  // answer for material 1.
  fake->script.push_back(claimed(1));
  fake->script.push_back(claimed(2));
  f.apply(handle(id_text(900), fake), true,
          Json{{"id", id_text(1000)}, {"version", "3"}, {"role", "teacher"}},
          snapshot("1", Json::array({material(2, placement(500, 10, 400, 500)),
                                     material(1, placement(10, 10, 400, 500))})));
  f.settle();
  const auto pass = [&] {
    f.with_scene([](CloudScene& s, CloudScene::Cx& cx) {
      // Only the first pass sets the clock and the page lists; later ones work with what the scene
      // has kept.
      if (!s.clock.anchor) {
        s.clock = ClockReceipt{0.0, static_cast<double>(kServerMs), s.time->steady_ms(), 1};
        s.pdf_pages[id(101)] = five_pages();
        s.pdf_pages[id(102)] = five_pages();
      }
      s.sync_shared_reading(cx);
    });
    f.settle();
  };
  pass();
  ASSERT_EQ(fake->submitted.size(), 1u);
  EXPECT_EQ(fake->submitted[0].first, "materials/" + id_text(1) + "/view/control");
  // No view state exists yet, so the claim expects control epoch 0.
  EXPECT_EQ(fake->submitted[0].second,
            (Json{{"expectedControlEpoch", "0"}, {"ownerParticipantId", id_text(1000)}}));
  pass();
  ASSERT_EQ(fake->submitted.size(), 2u);
  EXPECT_EQ(fake->submitted[1].first, "materials/" + id_text(2) + "/view/control");
  pass();
  EXPECT_EQ(fake->submitted.size(), 2u);  // both held now
  EXPECT_EQ(f.s().reading.failure, "");
  EXPECT_EQ(f.s().reading.views.size(), 2u);
}

struct RenewCase {
  std::int64_t left_ms;
  bool renewed;
};

class Renewal : public ::testing::TestWithParam<RenewCase> {};

TEST_P(Renewal, ALeaseIsRenewedOnlyBelowTwelveSecondsLeft) {
  // The fixture's state is unchanged here, so a renewal is the only request this pass could send.
  ReadingFixture f(GetParam().left_ms);
  f.sync();
  f.settle();
  ASSERT_EQ(f.fake->submitted.size(), GetParam().renewed ? 1u : 0u);
  if (GetParam().renewed) {
    EXPECT_EQ(f.fake->submitted[0].first, "materials/" + id_text(1) + "/view/renew");
    // A renewal names the view's revision, 4, and not its epoch or sequence.
    EXPECT_EQ(f.fake->submitted[0].second["expectedViewRevision"], "4");
  }
}

// The limit is strict: 11,900 ms left renews, exactly 12,000 ms does not.
INSTANTIATE_TEST_SUITE_P(Cases, Renewal,
                         ::testing::Values(RenewCase{11'900, true}, RenewCase{12'000, false}));

TEST(SharedReading, AStudentNeverClaimsAndAFailureStopsPublishingUntilTheRetry) {
  SceneFixture f;
  auto fake = std::make_shared<FakeRealtime>();
  f.apply(handle(id_text(900), fake), false,
          Json{{"id", id_text(1001)}, {"version", "1"}, {"role", "student"}},
          snapshot("1", Json::array({material(1, placement(10, 10, 400, 500))})));
  f.with_scene([&](CloudScene& s, CloudScene::Cx& cx) {
    // The student gets a clock and a page list as the teacher does, so that the missing claim is
    // due to the role.
    s.clock = ClockReceipt{0.0, static_cast<double>(kServerMs), f.clock.steady_ms(), 1};
    s.pdf_pages[id(101)] = {id(500)};
    s.sync_shared_reading(cx);
  });
  f.settle();
  EXPECT_TRUE(fake->submitted.empty());

  // With 11 s left a renewal is due, so an empty list below can only come from the failure.
  ReadingFixture t(11'000);
  t.with_scene([](CloudScene& s, CloudScene::Cx& cx) {
    s.reading.failure = "PDF 阅读控制权已失效";
    s.sync_shared_reading(cx);
  });
  t.settle();
  EXPECT_TRUE(t.fake->submitted.empty());
  // The test calls no sync after this, so the retry itself has to clear the way and start the
  // request.
  t.with_scene([](CloudScene& s, CloudScene::Cx& cx) { s.retry_shared_reading(cx); });
  t.settle();
  EXPECT_EQ(t.fake->submitted.size(), 1u);  // the renewal that waited
}

// The point and zoom also differ from the committed anchor, so this position cannot pass for it
// even on the same page.
model::pdf_view::Anchor anchor_on(int page) {
  model::pdf_view::Anchor a;
  a.page_id = id(500 + page);
  a.point = {{}, 0.25, 0.75};
  a.viewport = {{}, 0.5, 0.5};
  a.zoom = 2;
  return a;
}

// What the self-checks read: the lease, the State's numbers, and which position the board shows.
TEST(ReadingProbes, SayWhoLeadsAndWhichPositionTheBoardShows) {
  {
    SceneFixture f;
    EXPECT_EQ(f.with_scene([](CloudScene& s, CloudScene::Cx& cx) { return s.reading_probe(cx); }),
              ReadingProbe{});
  }
  const LeaseIdentity other{id(1001), id(600), 1, 9};
  // Another participant leads and has sent page 3 live.
  const auto others_live_page = [&](ReadingFixture& f) {
    f.with_scene([&](CloudScene& s, CloudScene::Cx& cx) {
      // The sender is made the controller first, so the position comes from the lease holder.
      // Epoch 2 is the state's own and sequence 8 is one past the committed 7.
      s.reading.views.at(id(1)).state.controller = controller(other, kServerMs + 60'000);
      EXPECT_TRUE(s.accept_live_reading(id(1), id(101), {2, 8, anchor_on(3)}, other, cx));
    });
  };
  struct Case {
    const char* what;
    std::function<void(ReadingFixture&)> step;
    ReadingProbe probe;
  };
  // The probe's values are: lease held, control epoch, sequence, board shows the remote position,
  // board shows the committed one. Epoch and sequence stay 2 and 7 throughout, because they are
  // the committed state's and neither a local turn nor a live page changes them.
  const std::vector<Case> cases{
      {"the committed view", [](ReadingFixture&) {}, {true, 2, 7, false, true}},
      {"an own turn not yet committed",
       [](ReadingFixture& f) {
         // The turn goes through the board, as a user's would. The board then shows page index 2
         // while the state is still at index 0, so both flags are false.
         f.with([](scene::Board& b, scene::Board::Cx& cx) {
           b.reading().turn_pdf_page(b, id(1), 2, cx);
         });
       },
       {true, 2, 7, false, false}},
      {"another's live page", others_live_page, {false, 2, 7, true, false}},
      {"another's live page 3 s old",
       [&](ReadingFixture& f) {
         others_live_page(f);
         // After 3 s the live page is too old to follow, and the pass puts the board back on the
         // committed position.
         f.clock.advance_ms(3000);
         f.sync();
       },
       {false, 2, 7, false, true}},
      {"an expired lease",
       [](ReadingFixture& f) {
         f.with_scene([](CloudScene& s, CloudScene::Cx&) {
           s.reading.views.at(id(1)).state.controller->expires_at =
               base::rfc3339::format_utc(kServerMs - 1);
         });
       },
       {false, 2, 7, false, true}},
      {"no clock receipt",
       [](ReadingFixture& f) {
         // Without a clock the expiry cannot be judged, so the lease counts as not held.
         f.with_scene([](CloudScene& s, CloudScene::Cx&) { s.clock.anchor.reset(); });
       },
       {false, 2, 7, false, true}},
      {"no identity",
       [](ReadingFixture& f) {
         f.with_scene([](CloudScene& s, CloudScene::Cx&) { s.reading.lease.reset(); });
       },
       {false, 2, 7, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new fixture for each row, with the PDF loaded, since the board flags need a reading view
    // on the board.
    ReadingFixture f(60'000, true);
    f.sync();
    c.step(f);
    const auto probe =
        f.with_scene([](CloudScene& s, CloudScene::Cx& cx) { return s.reading_probe(cx); });
    // Compared field by field so that a failure names the value that differs.
    EXPECT_EQ(probe.lease_held, c.probe.lease_held);
    EXPECT_EQ(probe.control_epoch, c.probe.control_epoch);
    EXPECT_EQ(probe.sequence, c.probe.sequence);
    EXPECT_EQ(probe.board_shows_remote, c.probe.board_shows_remote);
    EXPECT_EQ(probe.board_shows_state, c.probe.board_shows_state);
  }
}

TEST(ReadingProbes, WithoutTheMaterialsPagesTheBoardShowsNeither) {
  ReadingFixture f;  // the page list only, no PDF on the board
  f.sync();
  // Lease, epoch and sequence come from the state and need no PDF; only the two board flags do.
  EXPECT_EQ(f.with_scene([](CloudScene& s, CloudScene::Cx& cx) { return s.reading_probe(cx); }),
            (ReadingProbe{true, 2, 7, false, false}));
}

TEST(ReadingProbes, TheDebugTextListsEachViewsEpochAndController) {
  ReadingFixture f;
  f.with_scene([](CloudScene& s, CloudScene::Cx&) { s.reading.failure = "PDF 视野版本倒退"; });
  EXPECT_EQ(
      f.s().reading_debug_text(),
      "teacher=true busy=false error=PDF 视野版本倒退 identity=true clock=true views=[(2, Some(" +
          id_text(1000) + "))]");
  f.with_scene([](CloudScene& s, CloudScene::Cx&) {
    s.reading.failure.clear();
    s.reading.views.at(id(1)).state.controller.reset();
    // Copied after the controller is cleared, so the first view keeps None while the copy gets its
    // own epoch and controller.
    auto second = s.reading.views.at(id(1));
    second.state.control_epoch = 12;
    second.state.controller = controller({id(1001), id(600), 1, 9}, kServerMs);
    // Id 0 sorts before id 1, so the view added last is listed first.
    s.reading.views.emplace(id(0), second);
    // The anchor stays set; losing the uncertainty alone is enough for "clock=false".
    s.clock.server_uncertainty_ms.reset();
  });
  EXPECT_EQ(f.s().reading_debug_text(),
            "teacher=true busy=false error= identity=true clock=false views=[(12, Some(" +
                id_text(1001) + ")), (2, None)]");
}

}  // namespace
}  // namespace cloud_scene::testing
