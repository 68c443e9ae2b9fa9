// The class call of the live room on the manual clock: the grant asked for in the first render
// when this participant is bound (else on the first poll that finds it bound), joined,
// renewed before it runs out, and given up when the plan, the connection, the authority or the
// class moves under it.
#include <gtest/gtest.h>

#include "room_fixture.hpp"

namespace room::testing {
namespace {

// The first render sets the window and asks; the answer joins, before any poll.
void join(RoomFixture& f, GrantAnswer answer = offer(100s)) {
  f.script(std::move(answer));
  f.app.run_until_idle();
}

TEST(RoomCall, TheFirstRenderAsksForTheGrantAndItsAnswerJoinsBeforeAnyPoll) {
  RoomFixture f;
  const auto built_at = f.app.foreground().now();
  join(f, offer(100s, "basic"));
  ASSERT_TRUE(f.in_call());
  EXPECT_EQ(f.app.foreground().now(), built_at) << "no poll period passed";
  EXPECT_EQ(f.joined_users, std::vector<std::string>{"u1"});
  EXPECT_EQ(f.app.read(f.media).room, "r-1");
  EXPECT_EQ(f.v().call.notice, kUnverifiedRoomText);
  EXPECT_EQ(f.events(), (std::vector<std::string>{"grant-request", "grant-ready"}));
  EXPECT_EQ(f.records[0].second, (Json{{"synthetic", false}}));
  EXPECT_EQ(f.records[1].second, (Json{{"relay", false}}));
  // No secret reaches a record.
  for (const auto& [event, data] : f.records)
    EXPECT_EQ(data.dump().find("secret"), std::string::npos);
  EXPECT_FALSE(f.v().call.join_wanted);
  // Neither the polls nor later frames ask again.
  for (int i = 0; i < 5; ++i) {
    f.advance(kRoomPollPeriod);
    f.driver->draw();
  }
  EXPECT_EQ(f.fetches(), 1);
}

TEST(RoomCall, TheGrantIsAskedWhileTheFirstFrameDrawsNotAfterIt) {
  // Two windows open at once: each one's request runs beside its own first frame and the
  // other's, so neither waits for the frames to finish before it is sent.
  RoomFixture f;
  f.script(offer(100s));
  ASSERT_TRUE(f.app.update_window(f.handle, [](gui::Window& w, gui::App& a) { w.draw(a); }));
  // Only the frame ran on the UI thread: the request is already out, and the frame it drew
  // shows the call connecting.
  ASSERT_TRUE(f.app.background().wait_idle(std::chrono::seconds(30)));
  EXPECT_EQ(f.fetches(), 1);
  EXPECT_TRUE(f.v().call.in_flight);
  EXPECT_EQ(f.v().call.notice, kConnectingText);
  EXPECT_EQ(f.events(), (std::vector<std::string>{"grant-request"}));
  EXPECT_FALSE(f.in_call()) << "the answer joins on a later turn";
  f.app.run_until_idle();
  EXPECT_TRUE(f.in_call());
  EXPECT_EQ(f.fetches(), 1);
  EXPECT_EQ(f.events(), (std::vector<std::string>{"grant-request", "grant-ready"}));
}

TEST(RoomCall, AFirstRenderThatCannotJoinLeavesTheJoinToThePoll) {
  // Not joined when first drawn: nothing is asked until a poll finds the room joined.
  RoomFixture f;
  f.change([](control::room::RoomState& s) { s.joined = false; });
  f.with([](RoomView& v, RoomView::Cx&) { v.state.joined = false; });
  f.script(offer(100s));
  f.app.run_until_idle();
  EXPECT_EQ(f.fetches(), 0);
  EXPECT_TRUE(f.v().call.join_wanted);
  f.change([](control::room::RoomState& s) { s.joined = true; });
  f.advance(kRoomPollPeriod);
  EXPECT_EQ(f.fetches(), 1);
  EXPECT_TRUE(f.in_call());
  f.advance(kRoomPollPeriod * 3);
  EXPECT_EQ(f.fetches(), 1);
}

TEST(RoomCall, TheGrantIsAskedOnThePoolAtOnceNotOnALaterTurnOfTheUiThread) {
  RoomFixture f;
  f.script(offer(100s));
  f.app.update_window(f.handle, [&](gui::Window& w, gui::App&) {
    f.with([&](RoomView& v, RoomView::Cx& cx) { v.request_media_grant(false, w, cx); });
  });
  // The UI thread has not turned since: the request already runs on the pool.
  ASSERT_TRUE(f.app.background().wait_idle(std::chrono::seconds(30)));
  EXPECT_EQ(f.fetches(), 1);
  f.app.run_until_idle();
  EXPECT_TRUE(f.in_call());
  EXPECT_EQ(f.fetches(), 1);
}

TEST(RoomCall, AnAdvancedRoomShowsNoNotice) {
  RoomFixture f;
  join(f, offer(100s, "advanced"));
  ASSERT_TRUE(f.in_call());
  EXPECT_EQ(f.v().call.notice, "");
}

TEST(RoomCall, ARequestWhileOneIsOutOrAnyCallExistsDoesNothing) {
  RoomFixture f;
  f.script(offer(100s));
  // Two requests before the answer: one job.
  f.app.update_window(f.handle, [&](gui::Window& w, gui::App&) {
    f.with([&](RoomView& v, RoomView::Cx& cx) {
      v.request_media_grant(false, w, cx);
      v.request_media_grant(false, w, cx);
    });
  });
  f.app.run_until_idle();
  EXPECT_EQ(f.fetches(), 1);
  ASSERT_TRUE(f.in_call());
  // A call in any phase above 0, even leaving: nothing.
  for (int phase : {1, 2, 3}) {
    f.backend->script["phase"] = phase;
    f.app.update(f.media, [](call_session::MediaSession& m, call_session::MediaSession::Cx& cx) {
      m.apply_status(cx);
    });
    f.app.update_window(f.handle, [&](gui::Window& w, gui::App&) {
      f.with([&](RoomView& v, RoomView::Cx& cx) { v.request_media_grant(false, w, cx); });
    });
    f.app.run_until_idle();
    EXPECT_EQ(f.fetches(), 1) << phase;
  }
}

TEST(RoomCall, AnAnswerAfterALeaveIsDroppedWithoutAJoin) {
  RoomFixture f;
  f.script(offer(100s));
  f.app.update_window(f.handle, [&](gui::Window& w, gui::App&) {
    f.with([&](RoomView& v, RoomView::Cx& cx) {
      v.request_media_grant(false, w, cx);
      v.leave_media_call(cx);
    });
  });
  f.app.run_until_idle();
  EXPECT_EQ(f.fetches(), 1);
  EXPECT_TRUE(f.joined_users.empty());
  EXPECT_FALSE(f.v().call.in_flight);
  EXPECT_EQ(f.count("grant-ready"), 0);
}

// What happens between the request and its answer decides whether the answer is used.
TEST(RoomCall, AnAnswerForARoomThatMovedIsNotUsed) {
  const std::vector<std::pair<std::string, std::function<void(control::room::RoomState&)>>> moves =
      {
          {"connection", [](auto& s) { s.connectionId = "c-2"; }},
          {"lease", [](auto& s) { s.leaseTerm = "4"; }},
          {"not joined", [](auto& s) { s.joined = false; }},
          {"ended",
           [](auto& s) {
             Json d = s.document_value();
             d["session"]["status"] = "ended";
             s.document = std::make_shared<const Json>(std::move(d));
           }},
          {"plan epoch",
           [](auto& s) {
             Json d = s.document_value();
             d["mediaPlan"]["mediaEpoch"] = "2";
             s.document = std::make_shared<const Json>(std::move(d));
           }},
      };
  for (const auto& [name, move] : moves) {
    RoomFixture f;
    f.script(offer(100s));
    f.app.update_window(f.handle, [&](gui::Window& w, gui::App&) {
      f.with([&](RoomView& v, RoomView::Cx& cx) { v.request_media_grant(false, w, cx); });
    });
    f.change(move);
    f.app.run_until_idle();
    EXPECT_TRUE(f.joined_users.empty()) << name;
    EXPECT_EQ(f.v().call.notice, kRoomChangedText) << name;
    EXPECT_FALSE(f.v().call.in_flight) << name;
  }
}

TEST(RoomCall, ARefusedGrantAndAFailedJoinAreShownAndRecordedAndNotRetried) {
  {
    RoomFixture f;
    join(f, std::unexpected(std::string("媒体凭证与当前课堂不一致")));
    EXPECT_EQ(f.v().call.notice, "媒体凭证与当前课堂不一致");
    EXPECT_EQ(f.count("grant-failed"), 1);
    f.advance(kRoomPollPeriod * 10);
    EXPECT_EQ(f.fetches(), 1);
  }
  {
    RoomFixture f;
    // While the grant is asked for, an earlier call comes back that the host still leaves.
    f.script(offer(100s));
    f.app.update_window(f.handle, [&](gui::Window& w, gui::App&) {
      f.with([&](RoomView& v, RoomView::Cx& cx) { v.request_media_grant(false, w, cx); });
    });
    auto busy = std::make_shared<call_session::testing::ScriptedBackend>();
    busy->script["phase"] = 3;
    f.app.update(f.media, [&](call_session::MediaSession& m, call_session::MediaSession::Cx&) {
      m.call = call_session::CallParts{"trtc", busy, nullptr};
    });
    f.app.run_until_idle();
    EXPECT_TRUE(f.joined_users.empty());
    EXPECT_EQ(f.count("native-join-failed"), 1);
    EXPECT_FALSE(f.v().call.notice.empty());
    EXPECT_FALSE(f.v().call.expires_at);
  }
}

TEST(RoomCall, TheGrantIsRenewedHalfwayUnderTwoMinutesElseAfterAMinute) {
  for (const auto& [left, due] : std::vector<std::pair<gui::Duration, gui::Duration>>{
           {100s, 50s}, {121s, 60s}, {600s, 60s}, {40s, 20s}}) {
    RoomFixture f;
    join(f, offer(left));
    ASSERT_TRUE(f.in_call());
    const auto joined_at = f.app.foreground().now();
    EXPECT_EQ(f.v().call.next_refresh_at - joined_at, due);
    f.script(offer(left));
    f.advance(due - kRoomPollPeriod);
    EXPECT_EQ(f.fetches(), 1) << "not yet";
    f.advance(kRoomPollPeriod);
    EXPECT_EQ(f.fetches(), 2);
    // Renewed in the call, not by leaving it.
    EXPECT_TRUE(f.in_call());
    EXPECT_EQ(f.joined_users.size(), 1u);
    EXPECT_NE(std::ranges::find(f.backend->log, "key key-1"), f.backend->log.end());
    EXPECT_EQ(*f.v().call.expires_at - f.app.foreground().now(), left);
  }
}

TEST(RoomCall, AFailedRefreshKeepsTheCallAndRetriesInFiveSeconds) {
  RoomFixture f;
  join(f, offer(100s));
  f.script(std::unexpected(std::string("服务暂不可用")));
  f.advance(50s);
  EXPECT_TRUE(f.in_call());
  EXPECT_EQ(f.v().call.notice, std::string(kRefreshRetryText) + "服务暂不可用");
  ASSERT_EQ(f.count("media-grant-refresh-failed"), 1);
  EXPECT_EQ(f.records.back().second, (Json{{"deadlineExpired", false}}));
  f.script(offer(100s));
  f.advance(kRefreshRetry - kRoomPollPeriod);
  EXPECT_EQ(f.fetches(), 2);
  f.advance(kRoomPollPeriod);
  EXPECT_EQ(f.fetches(), 3);
  EXPECT_TRUE(f.in_call());
}

TEST(RoomCall, ARefreshAnswerAfterTheGrantRanOutFailsOrIsDropped) {
  // Landing after the held grant expired but before a poll saw it: a failure, retried.
  {
    RoomFixture f;
    join(f, offer(100s));
    f.with([&](RoomView& v, RoomView::Cx& cx) {
      v.call.expires_at = f.app.foreground().now();
      GrantJob job{*v.room.handle(),  Json(), "p-1",       "c-1", "3",
                   v.call.generation, false,  std::nullopt};
      job.media_plan = v.state.document_value()["mediaPlan"];
      v.call.in_flight = true;
      v.call.apply_refresh(offer(100s), job, v.call_room(cx), cx.app());
    });
    EXPECT_EQ(f.v().call.notice, std::string(kRefreshRetryText) + std::string(kRefreshTooLateText));
    EXPECT_EQ(f.records.back().second, (Json{{"deadlineExpired", true}}));
    EXPECT_EQ(f.v().call.next_refresh_at, f.app.foreground().now() + kRefreshRetry);
  }
  // Landing after the poll saw the expiry: the leave raised the generation, so it is dropped.
  {
    RoomFixture f;
    join(f, offer(100s));
    const auto generation = f.v().call.generation;
    f.with([&](RoomView& v, RoomView::Cx&) { v.call.expires_at = f.app.foreground().now(); });
    f.advance(kRoomPollPeriod);
    EXPECT_EQ(f.count("media-grant-expired"), 1);
    EXPECT_EQ(f.v().call.notice, kGrantExpiredText);
    EXPECT_TRUE(f.v().call.join_wanted);
    f.with([&](RoomView& v, RoomView::Cx& cx) {
      GrantJob job{*v.room.handle(),
                   v.state.document_value()["mediaPlan"],
                   "p-1",
                   "c-1",
                   "3",
                   generation,
                   false,
                   std::nullopt};
      v.call.apply_refresh(offer(100s), job, v.call_room(cx), cx.app());
    });
    EXPECT_EQ(f.v().call.notice, kGrantExpiredText);
    EXPECT_EQ(f.count("media-grant-refresh-failed"), 0);
  }
}

// Each change of the plan's binding, or of the authority, leaves the call and joins again while
// this participant is bound; the end of the class leaves for good.
TEST(RoomCall, AMovedPlanLeavesAndJoinsAgainWhileBound) {
  struct Case {
    std::string name;
    std::function<void(RoomFixture&)> move;
    bool rejoins;
  };
  const std::vector<Case> cases = {
      {"epoch", [](RoomFixture& f) { f.change_plan([](Json& p) { p["mediaEpoch"] = "2"; }); },
       true},
      {"provider", [](RoomFixture& f) { f.change_plan([](Json& p) { p["provider"] = "other"; }); },
       true},
      {"room id",
       [](RoomFixture& f) { f.change_plan([](Json& p) { p["providerRoomId"] = "r-2"; }); }, true},
      {"status", [](RoomFixture& f) { f.change_plan([](Json& p) { p["status"] = "migrating"; }); },
       true},
      {"own vendor id",
       [](RoomFixture& f) {
         f.change_plan([](Json& p) { p["bindings"][0]["vendorUserId"] = "u9"; });
       },
       true},
      {"binding lost",
       [](RoomFixture& f) { f.change_plan([](Json& p) { p["bindings"] = Json::array(); }); },
       false},
      {"authority",
       [](RoomFixture& f) {
         f.change([](control::room::RoomState& s) { s.media_authority_changed = true; });
       },
       true},
  };
  for (const auto& c : cases) {
    RoomFixture f;
    join(f);
    ASSERT_TRUE(f.in_call()) << c.name;
    c.move(f);
    f.advance(kRoomPollPeriod);
    EXPECT_EQ(f.app.read(f.media).phase(), 3u) << c.name << ": left";
    EXPECT_EQ(f.count("media-control-interruption"), 1) << c.name;
    EXPECT_EQ(f.v().call.notice, kReconnectingText) << c.name;
    // The authority flag stays up in this scripted room, so the rejoin is tested without it.
    if (c.name == "authority") {
      f.change([](control::room::RoomState& s) { s.media_authority_changed = false; });
    }
    f.host_left();
    f.script(offer(100s));
    f.advance(kRoomPollPeriod);
    if (c.rejoins) {
      EXPECT_TRUE(f.in_call()) << c.name;
      EXPECT_EQ(f.joined_users.size(), 2u) << c.name;
    } else {
      EXPECT_EQ(f.joined_users.size(), 1u) << c.name;
      EXPECT_EQ(f.fetches(), 1) << c.name;
    }
  }
}

TEST(RoomCall, APlanThatGainsTheBindingJoins) {
  control::room::RoomState s = class_state();
  Json document = s.document_value();
  document["mediaPlan"]["bindings"] = Json::array();
  s.document = std::make_shared<const Json>(std::move(document));
  RoomFixture f(s);
  f.script(offer(100s));
  f.advance(kRoomPollPeriod * 3);
  EXPECT_EQ(f.fetches(), 0) << "a participant without a binding is never joined";
  f.change_plan(
      [](Json& p) { p["bindings"] = class_state().document_value()["mediaPlan"]["bindings"]; });
  f.advance(kRoomPollPeriod);
  f.advance(kRoomPollPeriod);
  EXPECT_TRUE(f.in_call());
}

TEST(RoomCall, TheEndOfTheClassLeavesWithoutNoticeOrRejoin) {
  RoomFixture f;
  join(f);
  f.change([](control::room::RoomState& s) {
    Json d = s.document_value();
    d["session"]["status"] = "ended";
    s.document = std::make_shared<const Json>(std::move(d));
  });
  f.advance(kRoomPollPeriod);
  EXPECT_EQ(f.app.read(f.media).phase(), 3u);
  ASSERT_EQ(f.count("media-control-interruption"), 1);
  EXPECT_EQ(f.records.back().second, (Json{{"connected", true},
                                           {"ended", true},
                                           {"connectionChanged", false},
                                           {"leaseChanged", false},
                                           {"authorityChanged", true}}));
  EXPECT_NE(f.v().call.notice, kReconnectingText);
  EXPECT_FALSE(f.v().call.join_wanted);
  f.host_left();
  f.script(offer(100s));
  f.advance(kRoomPollPeriod * 5);
  EXPECT_EQ(f.fetches(), 1);
}

// Users of other classroom systems report muted microphones coming back after an automatic rejoin.
TEST(RoomCall, AMutedMicrophoneStaysMutedAfterTheViewRejoinsByItself) {
  RoomFixture f;
  join(f);
  f.app.update(f.media, [](call_session::MediaSession& m, call_session::MediaSession::Cx& cx) {
    m.set_microphone_on(false, cx);
  });
  f.change_plan([](Json& p) { p["mediaEpoch"] = "2"; });
  f.advance(kRoomPollPeriod);
  f.host_left();
  f.script(offer(100s));
  f.advance(kRoomPollPeriod);
  ASSERT_EQ(f.joined_users.size(), 2u);
  ASSERT_TRUE(f.in_call());
  EXPECT_FALSE(f.app.read(f.media).microphone_on);
  ASSERT_FALSE(f.backend->log.empty());
  EXPECT_EQ(f.backend->log[0], "enter r-1 0 1 0 0") << "entered with the microphone off";
}

TEST(RoomCall, TheRoomsPermissionsReachItsCallEachPoll) {
  RoomFixture f;
  join(f);
  f.change([](control::room::RoomState& s) { s.participant["canPublishAudio"] = false; });
  f.advance(kRoomPollPeriod);
  EXPECT_FALSE(f.app.read(f.media).microphone_allowed);
  EXPECT_FALSE(f.app.read(f.media).microphone_on);
}

TEST(RoomCall, ReleasingTheViewLeavesItsOwnCallButNotAnotherRoomsCall) {
  for (bool own : {true, false}) {
    RoomFixture f;
    join(f);
    if (!own) {
      f.app.update(f.media, [](call_session::MediaSession& m, call_session::MediaSession::Cx&) {
        m.call_id = "classroom-other";
      });
    }
    f.driver.reset();
    f.app.close_window(f.handle);
    f.view = {};
    f.app.run_until_idle();
    EXPECT_EQ(f.backend->phase(), own ? 3 : 2) << own;
    std::lock_guard lock(f.shared->mutex);
    ASSERT_FALSE(f.shared->awake.empty());
    EXPECT_FALSE(f.shared->awake.back()) << own;
  }
}

}  // namespace
}  // namespace room::testing
