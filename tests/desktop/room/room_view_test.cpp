// The live room view over a scripted room on the manual clock: how it is built, how it adopts
// newer room states, keep-awake, room commands and leaving.
#include <gtest/gtest.h>

#include <regex>

#include "desktop/room/room_rules.hpp"
#include "room_fixture.hpp"

namespace room::testing {
namespace {

control::room::RoomState with_session(std::function<void(Json&)> f) {
  control::room::RoomState s = class_state();
  Json d = s.document_value();
  f(d);
  s.document = std::make_shared<const Json>(std::move(d));
  return s;
}

control::room::RoomState free_board() {
  return with_session([](Json& d) { d["session"]["policy"]["maxParticipants"] = 1; });
}

void end_session(RoomFixture& f) {
  f.change([](control::room::RoomState& s) {
    Json d = s.document_value();
    d["session"]["status"] = "ended";
    s.document = std::make_shared<const Json>(std::move(d));
  });
}

void type(RoomFixture& f, std::string_view text) {
  f.app.update(f.v().chat_input,
               [&](workspace::input::TextInput& t, workspace::input::TextInput::Cx& cx) { t.set_text(text, cx); });
}

std::string chat_text(RoomFixture& f) { return f.app.read(f.v().chat_input).text(); }

TEST(RoomView, TheCallIdNamesTheSessionAndAFreshUuid) {
  const std::regex uuid4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  RoomFixture f;
  const std::string id = f.v().call_id;
  ASSERT_TRUE(id.starts_with("classroom-s-1-")) << id;
  EXPECT_TRUE(std::regex_match(id.substr(14), uuid4)) << id;
  EXPECT_EQ(f.app.read(f.v().classroom).media_room, id);
  for (const Json& session_id : {Json(), Json(7)}) {
    RoomFixture g(with_session([&](Json& d) {
      if (session_id.is_null()) d["session"].erase("id");
      else d["session"]["id"] = session_id;
    }));
    const std::string other = g.v().call_id;
    EXPECT_TRUE(other.starts_with("classroom--")) << other;
    EXPECT_TRUE(std::regex_match(other.substr(11), uuid4)) << other;
  }
  RoomFixture h;
  EXPECT_NE(h.v().call_id, id);
}

TEST(RoomView, AFreeBoardHasAQuietTransportAndNoCallOrDeviceCheck) {
  RoomFixture f(free_board());
  ASSERT_TRUE(f.v().event_transport);
  auto& t = *f.v().event_transport;
  EXPECT_EQ(t.state(), realtime::TransportState::Connected);
  EXPECT_EQ(t.limits(realtime::MessageKind::LiveInk, true), std::optional<std::size_t>(1024));
  EXPECT_FALSE(t.receive(realtime::MessageKind::RealtimeEvents));
  EXPECT_FALSE(f.v().media_join_wanted);
  EXPECT_FALSE(f.v().device_check_pending);
  f.script(offer(100s));
  f.advance(kRoomPollPeriod * 3);
  EXPECT_EQ(f.fetches(), 0);
  // The pump hands the quiet transport to the room.
  const int before = f.fake->pumps;
  f.advance(kLivePumpPeriod);
  EXPECT_GT(f.fake->pumps, before);
}

TEST(RoomView, StartUpSwitchesFollowTheArguments) {
  struct Case {
    std::vector<std::string> arguments;
    bool join, synthetic;
  };
  for (const auto& c : std::vector<Case>{{{}, true, false},
                                         {{"--product-ui-smoke"}, false, false},
                                         {{"--classroom-media-smoke"}, true, true},
                                         {{"--Product-ui-smoke", "--classroom-media-smoke="}, true, false}}) {
    RoomFixture f(class_state(), c.arguments);
    EXPECT_EQ(f.v().media_join_wanted, c.join) << c.arguments.size();
    EXPECT_EQ(f.v().synthetic_media, c.synthetic) << c.arguments.size();
  }
}

TEST(RoomView, TheDeviceCheckIsOffOnlyForAZero) {
  struct Case {
    bool solo;
    std::vector<std::string> arguments;
    std::optional<std::string> env;
    bool wanted;
  };
  const std::vector<Case> cases = {
      {false, {}, "0", false},
      {false, {}, std::nullopt, true},
      {false, {}, "00", true},
      {false, {}, "false", true},
      {false, {}, "", true},
      {false, {}, std::string("\xff"), true},
      {false, {}, " 0", true},
      {true, {}, std::nullopt, false},
      {false, {"--classroom-media-smoke"}, std::nullopt, false},
      {false, {"--product-ui-smoke"}, std::nullopt, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(device_check_wanted(c.solo, c.arguments, c.env), c.wanted)
        << c.solo << " " << c.env.value_or("(unset)");
  }
}

TEST(RoomView, EqualCountersDropTheFreshState) {
  RoomFixture f;
  // Changed content under the same counter is not adopted.
  f.fake->state.leaseTerm = "9";
  f.advance(kRoomPollPeriod);
  EXPECT_EQ(f.v().state.leaseTerm, "3");
  ++f.fake->state.revision;
  f.advance(kRoomPollPeriod);
  EXPECT_EQ(f.v().state.leaseTerm, "9");
}

TEST(RoomView, AConfirmedMessageEmptiesTheInputOnlyWhileItHoldsTheSentText) {
  for (bool typed_on : {false, true}) {
    RoomFixture f;
    type(f, "你好");
    f.with([](RoomView& v, RoomView::Cx& cx) { v.send_chat(cx); });
    ASSERT_EQ(f.fake->commands.size(), 1u);
    EXPECT_TRUE(f.v().state.pending);
    if (typed_on) type(f, "你好，老师");
    f.change([](control::room::RoomState& s) { s.pending = true; });
    f.advance(kRoomPollPeriod);
    f.change([](control::room::RoomState& s) { s.pending = false; });
    f.advance(kRoomPollPeriod);
    EXPECT_EQ(chat_text(f), typed_on ? "你好，老师" : "") << typed_on;
    EXPECT_FALSE(f.v().pending_chat_text);
  }
}

TEST(RoomView, AnErrorForgetsThePendingTextAndKeepsTheInput) {
  RoomFixture f;
  type(f, "再见");
  f.with([](RoomView& v, RoomView::Cx& cx) { v.send_chat(cx); });
  f.change([](control::room::RoomState& s) { s.sync_notice = "操作被拒绝"; });
  f.advance(kRoomPollPeriod);
  EXPECT_EQ(chat_text(f), "再见");
  EXPECT_FALSE(f.v().pending_chat_text);
}

TEST(RoomView, AFreeBoardThatEndsLeavesOnce) {
  RoomFixture f(free_board());
  end_session(f);
  f.advance(kRoomPollPeriod);
  f.change([](control::room::RoomState& s) { s.sync_notice = "x"; });
  f.advance(kRoomPollPeriod * 3);
  EXPECT_EQ(f.fake->closes, 1);
  EXPECT_EQ(f.app.read(f.heard).left, 1);
}

TEST(RoomView, AClassThatEndsStaysOpenUntilTheUserLeaves) {
  RoomFixture f;
  end_session(f);
  f.advance(kRoomPollPeriod * 3);
  EXPECT_EQ(f.fake->closes, 0);
  EXPECT_EQ(f.app.read(f.heard).left, 0);
  f.with([](RoomView& v, RoomView::Cx& cx) { v.request_leave(cx); });
  EXPECT_EQ(f.fake->closes, 1);
  EXPECT_EQ(f.app.read(f.heard).left, 1);
}

TEST(RoomView, KeepAwakeIsOnWhileTheClassIsOpenAndOffOnceItEnds) {
  RoomFixture f;
  f.advance(kKeepAwakePeriod * 2);
  {
    std::lock_guard lock(f.shared->mutex);
    EXPECT_EQ(f.shared->awake, (std::vector<bool>{true, true}));
  }
  end_session(f);
  f.advance(kRoomPollPeriod);
  f.advance(kKeepAwakePeriod);
  std::lock_guard lock(f.shared->mutex);
  ASSERT_FALSE(f.shared->awake.empty());
  EXPECT_FALSE(f.shared->awake.back());
}

TEST(RoomCommands, ChatCountsScalarsAndIgnoresBlankText) {
  struct Case {
    std::string name;
    std::string text;
    bool sent;
    std::string notice;
  };
  std::string cjk4000, emoji4000;
  for (int i = 0; i < 4000; ++i) cjk4000 += "字";
  for (int i = 0; i < 4000; ++i) emoji4000 += "😀";
  const std::vector<Case> cases = {
      {"4000 CJK", cjk4000, true, ""},
      {"4001 CJK", cjk4000 + "字", false, std::string(kChatTooLongText)},
      {"4000 emoji", emoji4000, true, ""},
      {"4001 emoji", emoji4000 + "😀", false, std::string(kChatTooLongText)},
      {"blank", " \n\t\u3000 \r\n", false, ""},
      {"padded", "  好 \u3000", true, ""},
  };
  for (const auto& c : cases) {
    RoomFixture f;
    type(f, c.text);
    f.with([](RoomView& v, RoomView::Cx& cx) { v.send_chat(cx); });
    ASSERT_EQ(f.fake->commands.size(), c.sent ? 1u : 0u) << c.name;
    EXPECT_EQ(f.v().command_notice, c.notice) << c.name;
    EXPECT_EQ(chat_text(f), c.text) << c.name << ": the input keeps its text until confirmed";
    if (!c.sent) continue;
    const auto& [path, body] = f.fake->commands[0];
    EXPECT_EQ(path, "control/chat.send");
    std::vector<std::string> keys;
    for (const auto& [k, value] : body.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"messageId", "audience", "text", "attachmentIds"}));
    EXPECT_EQ(body["text"], c.text) << "untrimmed";
    EXPECT_EQ(body["audience"], (Json{{"kind", "room"}, {"participantIds", Json::array()}}));
    EXPECT_TRUE(base::Uuid::parse_canonical(body["messageId"].get<std::string>()));
  }
}

TEST(RoomCommands, ASecondMessageWaitsForTheRoomToConfirmTheFirst) {
  RoomFixture f;
  type(f, "一");
  f.with([](RoomView& v, RoomView::Cx& cx) { v.send_chat(cx); });
  type(f, "二");
  f.with([](RoomView& v, RoomView::Cx& cx) { v.send_chat(cx); });
  EXPECT_EQ(f.fake->commands.size(), 1u);
  f.change([](control::room::RoomState& s) { s.pending = false; });
  f.advance(kRoomPollPeriod);
  f.with([](RoomView& v, RoomView::Cx& cx) { v.send_chat(cx); });
  ASSERT_EQ(f.fake->commands.size(), 2u);
  EXPECT_EQ(f.fake->commands[1].second["text"], "二");
}

TEST(RoomCommands, AFullQueueIsShownAndLeavesNothingPending) {
  RoomFixture f;
  f.fake->queue_full = true;
  type(f, "好");
  f.with([](RoomView& v, RoomView::Cx& cx) { v.send_chat(cx); });
  EXPECT_EQ(f.v().command_notice, "同步队列繁忙");
  EXPECT_FALSE(f.v().state.pending);
}

TEST(RoomCommands, OnlyAConnectedTeacherGivesStars) {
  struct Case {
    std::string role;
    bool joined, ended, pending, sent;
  };
  for (const auto& c : std::vector<Case>{{"teacher", true, false, false, true},
                                         {"student", true, false, false, false},
                                         {"teacher", false, false, false, false},
                                         {"teacher", true, true, false, false},
                                         {"teacher", true, false, true, false}}) {
    control::room::RoomState s = class_state();
    s.participant["role"] = c.role;
    s.joined = c.joined;
    s.pending = c.pending;
    if (c.ended) {
      Json d = s.document_value();
      d["session"]["status"] = "ended";
      s.document = std::make_shared<const Json>(std::move(d));
    }
    RoomFixture f(s);
    f.with([](RoomView& v, RoomView::Cx& cx) { v.give_reward("p-2", cx); });
    ASSERT_EQ(f.fake->commands.size(), c.sent ? 1u : 0u) << c.role << c.joined << c.ended << c.pending;
    if (c.sent) {
      EXPECT_EQ(f.fake->commands[0], (std::pair<std::string, Json>{"control/reward.give", Json{{"participantId", "p-2"}}}));
    }
  }
}

TEST(RoomCommands, EndingOrLeavingWithUnsavedInkRaisesThePromptEachTime) {
  RoomFixture f;
  f.app.update(f.v().live_document, [](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx&) {
    s.ink.pending[base::Uuid::new_v4()] = Json::object();
  });
  f.with([](RoomView& v, RoomView::Cx& cx) { v.end_class(cx); });
  EXPECT_EQ(f.v().leave_blocked_prompt, (LeaveBlockedPrompt{true, "笔迹"}));
  f.with([](RoomView& v, RoomView::Cx& cx) { v.request_leave(cx); });
  EXPECT_EQ(f.v().leave_blocked_prompt, (LeaveBlockedPrompt{false, "笔迹"}));
  EXPECT_EQ(f.count("leave-blocked"), 2);
  EXPECT_TRUE(f.fake->commands.empty());
  EXPECT_EQ(f.fake->closes, 0);
  // Two kinds, in their order.
  f.app.update(f.v().live_document, [](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx&) {
    s.pending_readings[base::Uuid::new_v4()] = 1;
    s.text_saving = true;
  });
  f.with([](RoomView& v, RoomView::Cx& cx) { v.end_or_leave(false, cx); });
  EXPECT_EQ(f.v().leave_blocked_prompt, (LeaveBlockedPrompt{false, "笔迹、文字、共享阅读"}));
  EXPECT_EQ(f.count("leave-blocked"), 3);
}

TEST(RoomCommands, AFreeBoardAsksBeforeLeavingUnlessEnded) {
  RoomFixture f(free_board());
  f.with([](RoomView& v, RoomView::Cx& cx) { v.request_leave(cx); });
  EXPECT_TRUE(f.v().confirm_leave_free_board);
  EXPECT_EQ(f.fake->closes, 0);
  f.with([](RoomView& v, RoomView::Cx& cx) { v.end_or_leave(true, cx); });
  EXPECT_FALSE(f.v().confirm_leave_free_board);
  EXPECT_EQ(f.fake->commands, (std::vector<std::pair<std::string, Json>>{{"control/session.end", Json::object()}}));
}

TEST(RoomCommands, LeavingTheRoomLeavesTheCallThenTellsTheOwner) {
  RoomFixture f;
  f.script(offer(100s));
  f.advance(kRoomPollPeriod);
  ASSERT_TRUE(f.in_call());
  f.with([](RoomView& v, RoomView::Cx& cx) { v.leave_room(cx); });
  EXPECT_EQ(f.fake->closes, 1);
  EXPECT_EQ(f.backend->phase(), 3);
  EXPECT_FALSE(f.v().grant_expires_at);
  f.app.run_until_idle();
  EXPECT_EQ(f.app.read(f.heard).left, 1);
  f.with([](RoomView& v, RoomView::Cx& cx) { v.leave_room(cx); });
  f.app.run_until_idle();
  EXPECT_EQ(f.app.read(f.heard).left, 1);
}

TEST(RoomRules, GrantRefreshDelay) {
  for (const auto& [left, due] : std::vector<std::pair<std::chrono::nanoseconds, std::chrono::nanoseconds>>{
           {100s, 50s}, {119s, 59500ms}, {120s, 60s}, {121s, 60s}, {600s, 60s}, {0s, 0s}, {-5s, 0s}}) {
    EXPECT_EQ(grant_refresh_delay(left), due) << left.count();
  }
}

}  // namespace
}  // namespace room::testing
