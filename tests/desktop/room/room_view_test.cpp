// The live room view over a scripted room on the manual clock: how it is built, how it adopts
// newer room states, keep-awake, room commands and leaving.
#include <gtest/gtest.h>

#include <regex>
#include <tuple>

#include "desktop/room/room_rules.hpp"
#include "room_fixture.hpp"

namespace room::testing {
namespace {

// Builds a room state whose document differs from class_state() only by what f changes. The
// document is shared as const Json, so it can't be edited in place: a copy is taken, f edits the
// copy, and a new shared document replaces the old one.
control::room::RoomState with_session(std::function<void(Json&)> f) {
  control::room::RoomState s = class_state();
  Json d = s.document_value();
  f(d);
  s.document = std::make_shared<const Json>(std::move(d));
  return s;
}

// A room for one participant is what the view treats as a free board. Everything else, the
// participant's role included, stays as in class_state(), so a difference between the two kinds of
// room in these tests comes from this one number.
control::room::RoomState free_board() {
  return with_session([](Json& d) { d["session"]["policy"]["maxParticipants"] = 1; });
}

// Ends the session in the scripted room, not in the view. The view learns of it at its next poll,
// so callers advance the clock by kRoomPollPeriod before they check what it did.
void end_session(RoomFixture& f) {
  f.change([](control::room::RoomState& s) {
    Json d = s.document_value();
    d["session"]["status"] = "ended";
    s.document = std::make_shared<const Json>(std::move(d));
  });
}

// Replaces the whole text of the input and doesn't append to it: typing "你好" and then "你好，老师"
// leaves just the second text.
void type(RoomFixture& f, std::string_view text) {
  f.app.update(f.v().chat_input,
               [&](workspace::input::TextInput& t, workspace::input::TextInput::Cx& cx) {
                 t.set_text(text, cx);
               });
}

std::string chat_text(RoomFixture& f) {
  return f.app.read(f.v().chat_input).text();
}

TEST(RoomView, TheCallIdNamesTheSessionAndAFreshUuid) {
  const std::regex uuid4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  RoomFixture f;
  const std::string id = f.v().call_id;
  // This has to stop the test when it fails, because substr(14) below throws on a shorter id. The
  // prefix "classroom-s-1-" is 14 characters long, so the rest is the uuid alone.
  ASSERT_TRUE(id.starts_with("classroom-s-1-")) << id;
  EXPECT_TRUE(std::regex_match(id.substr(14), uuid4)) << id;
  EXPECT_EQ(f.app.read(f.v().classroom).media_room, id);
  // Null stands for a session without an id, 7 for an id that isn't a string. Both leave the
  // session part empty, which gives "classroom--", 11 characters, before the uuid.
  for (const Json& session_id : {Json(), Json(7)}) {
    RoomFixture g(with_session([&](Json& d) {
      if (session_id.is_null())
        d["session"].erase("id");
      else
        d["session"]["id"] = session_id;
    }));
    const std::string other = g.v().call_id;
    EXPECT_TRUE(other.starts_with("classroom--")) << other;
    EXPECT_TRUE(std::regex_match(other.substr(11), uuid4)) << other;
  }
  // The same session opened a second time must get another call id, so the uuid can't be derived
  // from the session.
  RoomFixture h;
  EXPECT_NE(h.v().call_id, id);
}

// Only the teacher of a class leads its stages: a student and a free board never ask for them.
TEST(RoomView, OnlyATeacherInAClassStartsLoadingTheStages) {
  control::room::RoomState student = class_state();
  student.participant["role"] = "student";
  // This state keeps the participant that counts as a teacher in the first case, so the size of
  // the session alone is what keeps the stages from loading.
  control::room::RoomState free_teacher = free_board();
  const std::vector<std::tuple<std::string, control::room::RoomState, bool>> cases = {
      {"teacher", class_state(), true},
      {"student", student, false},
      {"free board", free_teacher, false}};
  for (const auto& [name, state, loads] : cases) {
    RoomFixture f(state);
    EXPECT_EQ(f.app.read(f.v().live_document).lesson.stage_tracking, loads) << name;
  }
}

// The class view's first frame already lays the board out beside the room the call column
// takes: the board holds its insets when that frame is done, not only once a second frame of the
// board and of the classroom draws them.
TEST(RoomView, TheFirstFrameLaysTheBoardOutBesideTheCallColumn) {
  RoomFixture f(class_state(), {std::string(kProductSmokeArgument)});
  const auto board = f.app.read(f.v().classroom).board;
  // A negative start value makes the last check fail if the draw below never runs, since the
  // settled inset has to be above zero.
  float inset_in_first_frame = -1;
  (void)f.app.update_window(f.handle, [&](gui::Window& w, gui::App& a) {
    // The inset is read in the same update as the draw, before later turns can run and correct it.
    w.draw(a);
    inset_in_first_frame = a.read(board).left_inset;
  });
  // These turns let later frames settle. The check for a positive inset then keeps the comparison
  // from passing on two zeros, as it would if the call column took no room at all.
  for (int turn = 0; turn < 5; ++turn) f.app.run_until_parked();
  EXPECT_GT(f.app.read(board).left_inset, 0.f);
  EXPECT_EQ(inset_in_first_frame, f.app.read(board).left_inset);
}

TEST(RoomView, AFreeBoardHasAQuietTransportAndNoCallOrDeviceCheck) {
  RoomFixture f(free_board());
  ASSERT_TRUE(f.v().live.transport);
  auto& t = *f.v().live.transport;
  EXPECT_EQ(t.state(), realtime::TransportState::Connected);
  // Even without a call behind it the quiet transport answers with a limit for live ink, and it
  // has nothing to receive.
  EXPECT_EQ(t.limits(realtime::MessageKind::LiveInk, true), std::optional<std::size_t>(1024));
  EXPECT_FALSE(t.receive(realtime::MessageKind::RealtimeEvents));
  EXPECT_FALSE(f.v().call.join_wanted);
  EXPECT_FALSE(f.v().device_check_pending);
  // An offer is ready to be fetched, so a count of zero after three poll periods shows that the
  // free board never asked for one.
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
  // The switches match whole arguments exactly. In the last row the capital P and the trailing "="
  // make both arguments unknown, so the room behaves as with no arguments: it joins, and its media
  // isn't synthetic.
  for (const auto& c :
       std::vector<Case>{{{}, true, false},
                         {{"--product-ui-smoke"}, false, false},
                         {{"--classroom-media-smoke"}, true, true},
                         {{"--Product-ui-smoke", "--classroom-media-smoke="}, true, false}}) {
    RoomFixture f(class_state(), c.arguments);
    EXPECT_EQ(f.v().call.join_wanted, c.join) << c.arguments.size();
    EXPECT_EQ(f.v().call.synthetic, c.synthetic) << c.arguments.size();
  }
}

TEST(RoomView, TheDeviceCheckIsOffOnlyForAZero) {
  struct Case {
    bool solo;
    std::vector<std::string> arguments;
    std::optional<std::string> env;
    bool wanted;
  };
  // Just the exact text "0" switches the check off through the environment: unset, empty, "00" and
  // " 0" all leave it on. In the last three rows the variable is unset, which alone would give
  // true, so the false comes from the solo room or from the smoke argument.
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
  // The fake's state was edited directly and its revision left alone, so this poll fetches a state
  // with the counters the view already has and must keep the old lease term "3".
  f.advance(kRoomPollPeriod);
  EXPECT_EQ(f.v().state.leaseTerm, "3");
  // Nothing but the revision moves here. The content has been "9" since before the first poll, so
  // it is the newer counter that makes the view adopt it.
  ++f.fake->state.revision;
  f.advance(kRoomPollPeriod);
  EXPECT_EQ(f.v().state.leaseTerm, "9");
}

// The view remembers the sent text and compares it with the input when the room confirms. If they
// are equal the input is emptied; if the user has typed on, the longer text must survive. The
// remembered text is dropped in both cases, so a later confirmation can't clear anything.
TEST(RoomView, AConfirmedMessageEmptiesTheInputOnlyWhileItHoldsTheSentText) {
  for (bool typed_on : {false, true}) {
    RoomFixture f;
    type(f, "你好");
    f.with([](RoomView& v, RoomView::Cx& cx) { v.send_chat(cx); });
    ASSERT_EQ(f.fake->commands.size(), 1u);
    // The view marks itself pending as soon as it sends, without waiting for a poll. That is what
    // blocks a second command in the meantime.
    EXPECT_TRUE(f.v().state.pending);
    if (typed_on) type(f, "你好，老师");
    // The first poll still reports the command as outstanding and the second reports it done. It
    // is the end of pending that counts as confirmation, not just any newer state.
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
  // last_error is what makes this a failure; sync_notice is the text for the user. The message
  // didn't go through, so the input keeps it for another try, while the remembered text goes so
  // that a later confirmation can't empty the input.
  f.change([](control::room::RoomState& s) {
    s.sync_notice = "操作被拒绝";
    s.last_error = "操作被拒绝";
  });
  f.advance(kRoomPollPeriod);
  EXPECT_EQ(chat_text(f), "再见");
  EXPECT_FALSE(f.v().pending_chat_text);
}

// The user-facing notice outlives the failure it told of; a later message that goes through
// still empties the input.
TEST(RoomView, AMessageConfirmedAfterAnEarlierFailureEmptiesTheInput) {
  RoomFixture f;
  // Only the notice is set, without last_error. It is still in the state when the message below is
  // confirmed, so a view that took the notice for a failure would leave "你好" in the input.
  f.change([](control::room::RoomState& s) { s.sync_notice = "操作被拒绝"; });
  f.advance(kRoomPollPeriod);
  type(f, "你好");
  f.with([](RoomView& v, RoomView::Cx& cx) { v.send_chat(cx); });
  f.change([](control::room::RoomState& s) { s.pending = false; });
  f.advance(kRoomPollPeriod);
  EXPECT_EQ(chat_text(f), "");
  EXPECT_FALSE(f.v().pending_chat_text);
}

TEST(RoomView, AFreeBoardThatEndsLeavesOnce) {
  RoomFixture f(free_board());
  end_session(f);
  f.advance(kRoomPollPeriod);
  // Another new state arrives after the board has closed, still with an ended session. Adopting it
  // must not close the room or tell the owner a second time.
  f.change([](control::room::RoomState& s) { s.sync_notice = "x"; });
  f.advance(kRoomPollPeriod * 3);
  EXPECT_EQ(f.fake->closes, 1);
  EXPECT_EQ(f.app.read(f.heard).left, 1);
}

// A free board closes as soon as its own document holds the end with nothing left to send; the
// confirmation is not waited for. Work still outstanding, or a class of more than one, waits.
TEST(RoomView, AFreeBoardLeavesOnceItsEndIsWrittenWithNothingPending) {
  struct Case {
    const char* name;
    bool solo;
    bool unconfirmed;
    bool pending;
    int closes;
  };
  // An ended free board stays open only while its end is unconfirmed and work is pending, as in
  // the second row. The third row closes despite pending work because the end is confirmed. The
  // class in the last row doesn't close by itself.
  for (const Case& c : {Case{"free board, unconfirmed", true, true, false, 1},
                        Case{"free board, unconfirmed, work pending", true, true, true, 0},
                        Case{"free board, confirmed, work pending", true, false, true, 1},
                        Case{"class, unconfirmed", false, true, false, 0}}) {
    SCOPED_TRACE(c.name);
    RoomFixture f(c.solo ? free_board() : class_state());
    f.change([&](control::room::RoomState& s) {
      Json d = s.document_value();
      d["session"]["status"] = "ended";
      s.document = std::make_shared<const Json>(std::move(d));
      s.end_unconfirmed = c.unconfirmed;
      s.pending = c.pending;
    });
    f.advance(kRoomPollPeriod * 2);
    EXPECT_EQ(f.fake->closes, c.closes);
    EXPECT_EQ(f.app.read(f.heard).left, c.closes);
    if (!c.solo) continue;
    // What was outstanding is sent: the board closes then, and the confirmation changes nothing.
    f.change([](control::room::RoomState& s) { s.pending = false; });
    // For the second row this is the poll that closes the board, taking the count from 0 to 1. The
    // other free boards have closed already, and the same steps check that their count stays at 1.
    f.advance(kRoomPollPeriod * 2);
    f.change([](control::room::RoomState& s) { s.end_unconfirmed = false; });
    f.advance(kRoomPollPeriod * 2);
    EXPECT_EQ(f.fake->closes, 1);
    EXPECT_EQ(f.app.read(f.heard).left, 1);
  }
}

TEST(RoomView, AClassThatEndsStaysOpenUntilTheUserLeaves) {
  RoomFixture f;
  end_session(f);
  f.advance(kRoomPollPeriod * 3);
  EXPECT_EQ(f.fake->closes, 0);
  EXPECT_EQ(f.app.read(f.heard).left, 0);
  // With the session ended and nothing unsaved, a single request leaves at once, with no further
  // question.
  f.with([](RoomView& v, RoomView::Cx& cx) { v.request_leave(cx); });
  EXPECT_EQ(f.fake->closes, 1);
  EXPECT_EQ(f.app.read(f.heard).left, 1);
}

TEST(RoomView, KeepAwakeIsOnWhileTheClassIsOpenAndOffOnceItEnds) {
  RoomFixture f;
  f.advance(kKeepAwakePeriod * 2);
  {
    // The list is read under its mutex, and the block gives the mutex back before the clock moves
    // on and more entries are written. Two periods give exactly two entries, both true.
    std::lock_guard lock(f.shared->mutex);
    EXPECT_EQ(f.shared->awake, (std::vector<bool>{true, true}));
  }
  end_session(f);
  // The poll comes first so that the view knows of the end by the next keep-awake tick. Only the
  // last entry is checked, since a tick before the end was adopted may still have written true.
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
  // Both texts have 4000 code points, but in UTF-8 they take 12000 and 16000 bytes, and each emoji
  // is two units in UTF-16. All of that must pass while one more character fails, so the limit can
  // count neither bytes nor UTF-16 units.
  std::string cjk4000, emoji4000;
  for (int i = 0; i < 4000; ++i) cjk4000 += "字";
  for (int i = 0; i < 4000; ++i) emoji4000 += "😀";
  // Text that is too long is refused with a notice, blank text without one. Blank includes the
  // ideographic space U+3000, not just ASCII white space. Padding around real text doesn't matter
  // for the check and is sent as typed.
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
    // The order of the keys is compared as well as their names, so the body has to be built in
    // this order.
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
  // The first message is still pending, so the second send is dropped and "二" stays in the input.
  // When "一" is confirmed the input no longer holds the sent text and isn't emptied, which is why
  // the third send finds "二" there.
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
  // A refused command will never be confirmed. If the view stayed pending after it, every later
  // message would be held back waiting for an answer that can't come.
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
  // The first row meets all the conditions, and each row after it breaks exactly one: the role,
  // the connection, the open session or the free command slot. Each of them must stop the reward
  // by itself.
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
    ASSERT_EQ(f.fake->commands.size(), c.sent ? 1u : 0u)
        << c.role << c.joined << c.ended << c.pending;
    if (c.sent) {
      EXPECT_EQ(f.fake->commands[0], (std::pair<std::string, Json>{
                                         "control/reward.give", Json{{"participantId", "p-2"}}}));
    }
  }
}

TEST(RoomCommands, EndingOrLeavingWithUnsavedInkRaisesThePromptEachTime) {
  RoomFixture f;
  // One stroke the room hasn't taken yet is enough to block both ending and leaving.
  f.app.update(f.v().live_document, [](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx&) {
    s.ink.pending[base::Uuid::new_v4()] = cloud_scene::ink::PendingStroke{};
  });
  // The prompt's flag tells ending from leaving. The second request replaces the first prompt,
  // turning true into false, and raises its event again although a prompt is already up, so the
  // count goes to 2. Nothing is sent and the room stays open.
  f.with([](RoomView& v, RoomView::Cx& cx) { v.end_class(cx); });
  EXPECT_EQ(f.v().leave_blocked_prompt, (LeaveBlockedPrompt{true, "笔迹"}));
  f.with([](RoomView& v, RoomView::Cx& cx) { v.request_leave(cx); });
  EXPECT_EQ(f.v().leave_blocked_prompt, (LeaveBlockedPrompt{false, "笔迹"}));
  EXPECT_EQ(f.count("leave-blocked"), 2);
  EXPECT_TRUE(f.fake->commands.empty());
  EXPECT_EQ(f.fake->closes, 0);
  // Two kinds, in their order.
  f.app.update(f.v().live_document, [](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx&) {
    s.reading.pending[base::Uuid::new_v4()] = 1;
    s.texts.saving = true;
  });
  // The direct call is blocked like the two requests. The names come in a fixed order, ink, texts,
  // reading, although reading was set before texts here, and the stroke from above is still
  // pending.
  f.with([](RoomView& v, RoomView::Cx& cx) { v.end_or_leave(false, cx); });
  EXPECT_EQ(f.v().leave_blocked_prompt, (LeaveBlockedPrompt{false, "笔迹、文字、共享阅读"}));
  EXPECT_EQ(f.count("leave-blocked"), 3);
}

TEST(RoomCommands, AFreeBoardAsksBeforeLeavingUnlessEnded) {
  RoomFixture f(free_board());
  f.with([](RoomView& v, RoomView::Cx& cx) { v.request_leave(cx); });
  EXPECT_TRUE(f.v().confirm_leave_free_board);
  EXPECT_EQ(f.fake->closes, 0);
  // Going on with the end takes the question away and sends the command. The board itself closes
  // later, when a poll brings a document in which the session has ended.
  f.with([](RoomView& v, RoomView::Cx& cx) { v.end_or_leave(true, cx); });
  EXPECT_FALSE(f.v().confirm_leave_free_board);
  EXPECT_EQ(f.fake->commands,
            (std::vector<std::pair<std::string, Json>>{{"control/session.end", Json::object()}}));
}

TEST(RoomCommands, LeavingTheRoomLeavesTheCallThenTellsTheOwner) {
  RoomFixture f;
  f.script(offer(100s));
  f.advance(kRoomPollPeriod);
  // Without a running call the checks below would prove nothing about leaving it, so the test
  // stops here if the join failed.
  ASSERT_TRUE(f.in_call());
  f.with([](RoomView& v, RoomView::Cx& cx) { v.leave_room(cx); });
  EXPECT_EQ(f.fake->closes, 1);
  EXPECT_EQ(f.backend->phase(), 3);
  EXPECT_FALSE(f.v().call.expires_at);
  f.app.run_until_idle();
  EXPECT_EQ(f.app.read(f.heard).left, 1);
  // Leaving a room that has already been left must not tell the owner again, or the owner would
  // handle one departure twice.
  f.with([](RoomView& v, RoomView::Cx& cx) { v.leave_room(cx); });
  f.app.run_until_idle();
  EXPECT_EQ(f.app.read(f.heard).left, 1);
}

// Half the time left under two minutes, else one minute; a grant already expired at once.
TEST(RoomRules, GrantRefreshAt) {
  // A fixed time point keeps the result independent of the real clock. The rule switches at 120s,
  // where both halves give 60s: 119s gives 59.5s, so the division must keep fractions of a second,
  // and 121s gives 60s instead of 60.5s. For -5s the result is now itself, not a time in the past.
  const auto now = std::chrono::steady_clock::time_point(1000h);
  for (const auto& [left, due] :
       std::vector<std::pair<std::chrono::nanoseconds, std::chrono::nanoseconds>>{{30s, 15s},
                                                                                  {100s, 50s},
                                                                                  {119s, 59500ms},
                                                                                  {120s, 60s},
                                                                                  {121s, 60s},
                                                                                  {600s, 60s},
                                                                                  {0s, 0s},
                                                                                  {-5s, 0s}}) {
    EXPECT_EQ(grant_refresh_at(now + left, now), now + due) << left.count();
  }
}

}  // namespace
}  // namespace room::testing

namespace room::testing {
namespace {

// The fixed p-2 record says "left" and comes before the given student. With full_student(), also
// p-2, the document holds two records for one id, and the view has to use the present one instead
// of stopping at the first match.
control::room::RoomState class_with_student(Json student) {
  control::room::RoomState s = class_state();
  Json d = s.document_value();
  d["participants"] = Json::array({{{"id", "p-1"}, {"role", "teacher"}, {"status", "present"}},
                                   {{"id", "p-2"}, {"role", "student"}, {"status", "left"}},
                                   std::move(student)});
  s.document = std::make_shared<const Json>(std::move(d));
  return s;
}

// The rights are a mix of true and false, so a body that used one default for all of them would
// show. The record's names differ from those in the command: canWriteBoard goes out as "board",
// canEditMaterials as "materials".
Json full_student() {
  return Json{{"id", "p-2"},
              {"role", "student"},
              {"status", "present"},
              {"canPublishAudio", true},
              {"canPublishVideo", false},
              {"canShareScreen", true},
              {"canWriteBoard", false},
              {"canEditMaterials", false}};
}

TEST(RoomPermissions, TheBodyCopiesTheFreshRecordAndChangesOneRight) {
  struct Case {
    std::string name;
    bool allowed;
    std::vector<std::string> keys;
    Json changed;  // the keys that differ from the record
  };
  // The command always carries the full set of rights, not just the changed one. "operation"
  // stands for two of them, board and materials. "volume" has no field in the record and is added
  // as a seventh key, only when it is the right being set.
  const std::vector<Case> cases = {
      {"operation",
       true,
       {"participantId", "audio", "video", "screen", "board", "materials"},
       Json{{"board", true}, {"materials", true}}},
      {"video",
       true,
       {"participantId", "audio", "video", "screen", "board", "materials"},
       Json{{"video", true}}},
      {"audio",
       false,
       {"participantId", "audio", "video", "screen", "board", "materials"},
       Json{{"audio", false}}},
      {"volume",
       true,
       {"participantId", "audio", "video", "screen", "board", "materials", "volume"},
       Json{{"volume", true}}},
  };
  for (const auto& c : cases) {
    RoomFixture f(class_with_student(full_student()));
    // The body is made from the room as it is now, not the view's copy.
    f.fake->state.participant["canPublishAudio"] = true;
    f.with([&](RoomView& v, RoomView::Cx& cx) {
      v.set_participant_permission(Json("p-2"), c.name, c.allowed, cx);
    });
    ASSERT_EQ(f.fake->commands.size(), 1u) << c.name;
    const auto& [path, body] = f.fake->commands[0];
    EXPECT_EQ(path, "control/participant.permissions");
    std::vector<std::string> keys;
    for (const auto& [k, value] : body.items()) keys.push_back(k);
    EXPECT_EQ(keys, c.keys) << c.name;
    // The expected body starts from the rights in full_student(), and the case's changes are laid
    // over it. For "video" that turns just video from false to true; for "volume" it adds a key.
    Json expected{{"participantId", "p-2"}, {"audio", true},  {"video", false},
                  {"screen", true},         {"board", false}, {"materials", false}};
    for (const auto& [k, value] : c.changed.items()) expected[k] = value;
    EXPECT_EQ(body, expected) << c.name;
  }
}

TEST(RoomPermissions, NothingIsSentOutsideTheGates) {
  Json lacking = full_student();
  lacking.erase("canShareScreen");
  struct Case {
    std::string name;
    control::room::RoomState s;
    Json id;
    bool sent;
  };
  // Each blocked state starts from one in which the command would be sent and breaks a single
  // gate, so a case that sends nothing points to that gate.
  auto student_view = class_with_student(full_student());
  student_view.participant["role"] = "student";
  auto cut = class_with_student(full_student());
  cut.joined = false;
  auto pending = class_with_student(full_student());
  pending.pending = true;
  auto ended = class_with_student(full_student());
  {
    Json d = ended.document_value();
    d["session"]["status"] = "ended";
    ended.document = std::make_shared<const Json>(std::move(d));
  }
  // The last rows test the target instead of the sender: a teacher's record, an id that isn't a
  // string, and a student who has left. p-3 is used for the last one because p-2 would need no
  // present record beside it.
  const std::vector<Case> cases = {
      {"teacher", class_with_student(full_student()), Json("p-2"), true},
      {"a student", student_view, Json("p-2"), false},
      {"not connected", cut, Json("p-2"), false},
      {"pending", pending, Json("p-2"), false},
      {"ended", ended, Json("p-2"), false},
      {"no participants", class_state(), Json("p-2"), false},
      {"the teacher's record", class_with_student(full_student()), Json("p-1"), false},
      {"an id as a number", class_with_student(full_student()), Json(2), false},
      {"an absent student",
       class_with_student(Json{{"id", "p-3"}, {"role", "student"}, {"status", "left"}}),
       Json("p-3"), false},
  };
  for (const auto& c : cases) {
    RoomFixture f(c.s);
    f.with([&](RoomView& v, RoomView::Cx& cx) {
      v.set_participant_permission(c.id, "operation", true, cx);
    });
    EXPECT_EQ(f.fake->commands.size(), c.sent ? 1u : 0u) << c.name;
    // A refusal here is silent, unlike a chat message that is too long: the user gets no notice.
    EXPECT_EQ(f.v().command_notice, "") << c.name;
  }
  // A missing right goes as null, for the document to refuse.
  RoomFixture f(class_with_student(lacking));
  f.with([&](RoomView& v, RoomView::Cx& cx) {
    v.set_participant_permission(Json("p-2"), "audio", false, cx);
  });
  ASSERT_EQ(f.fake->commands.size(), 1u);
  EXPECT_TRUE(f.fake->commands[0].second["screen"].is_null());
  // A second toggle before the room confirms the first is dropped.
  f.with([&](RoomView& v, RoomView::Cx& cx) {
    // No poll has run since the first toggle, so the view is still pending and its gate refuses
    // this one.
    v.set_participant_permission(Json("p-2"), "audio", true, cx);
  });
  EXPECT_EQ(f.fake->commands.size(), 1u);
}

TEST(RoomEvents, EachClassroomEventReachesItsOperation) {
  using namespace classroom;
  struct Case {
    std::string name;
    ClassroomEvent event;
    std::vector<std::pair<std::string, Json>> commands;
    SidePanel panel;
    bool confirm_end;
  };
  // Each row gives the full outcome, including what must not happen: the panel events send no
  // command, and the request to end only asks for confirmation.
  const std::vector<Case> cases = {
      {"hand",
       SetHandRaised{true},
       {{"control/hand.set", Json{{"raised", true}}}},
       SidePanel::None,
       false},
      {"members", ToggleMembersPanel{}, {}, SidePanel::Members, false},
      {"messages", ToggleMessagesPanel{}, {}, SidePanel::Messages, false},
      {"end", RequestEndClass{}, {}, SidePanel::None, true},
      {"reward",
       GiveReward{"p-2"},
       {{"control/reward.give", Json{{"participantId", "p-2"}}}},
       SidePanel::None,
       false},
      {"record",
       SetRecording{true},
       {{"control/recording.set", Json{{"recording", true}}}},
       SidePanel::None,
       false},
      {"permission",
       SetPermission{"p-2", "audio", false},
       {{"control/participant.permissions", Json{{"participantId", "p-2"},
                                                 {"audio", false},
                                                 {"video", false},
                                                 {"screen", true},
                                                 {"board", false},
                                                 {"materials", false}}}},
       SidePanel::None,
       false},
  };
  for (const auto& c : cases) {
    // Every event gets a fresh room. In a shared one the first command would leave the view
    // pending, and later rewards or permissions would be refused.
    RoomFixture f(class_with_student(full_student()));
    f.with([&](RoomView& v, RoomView::Cx& cx) { v.handle_classroom_event(c.event, cx); });
    EXPECT_EQ(f.fake->commands, c.commands) << c.name;
    EXPECT_EQ(f.v().panel, c.panel) << c.name;
    EXPECT_EQ(f.v().confirm_end_class, c.confirm_end) << c.name;
  }
}

TEST(RoomEvents, PanelsToggleAndEscapeClosesWhatIsOpen) {
  using namespace classroom;
  RoomFixture f;
  const auto send = [&](ClassroomEvent e) {
    f.with([&](RoomView& v, RoomView::Cx& cx) { v.handle_classroom_event(e, cx); });
  };
  // One panel is open at a time: asking for messages replaces the members panel, and asking again
  // closes it.
  send(ToggleMembersPanel{});
  send(ToggleMessagesPanel{});
  EXPECT_EQ(f.v().panel, SidePanel::Messages);
  send(ToggleMessagesPanel{});
  EXPECT_EQ(f.v().panel, SidePanel::None);
  // Nothing open: the key passes on.
  EXPECT_FALSE(
      f.with([](RoomView& v, RoomView::Cx& cx) { return v.dismiss_overlays("escape", cx); }));
  // Only the device check: closed.
  f.with([](RoomView& v, RoomView::Cx&) { v.device_check_pending = true; });
  // The result tells whether the key was used. Another key returns false and leaves the check
  // open, so the escape after it still has something to close.
  EXPECT_FALSE(
      f.with([](RoomView& v, RoomView::Cx& cx) { return v.dismiss_overlays("enter", cx); }));
  EXPECT_TRUE(
      f.with([](RoomView& v, RoomView::Cx& cx) { return v.dismiss_overlays("escape", cx); }));
  EXPECT_FALSE(f.v().device_check_pending);
  // Everything at once, by the key in the window.
  send(ToggleMembersPanel{});
  send(RequestEndClass{});
  // These two are set by hand, because reaching them through the view would take a free board and
  // unsaved work. One press of escape must clear them together with the panel and the end
  // question.
  f.with([](RoomView& v, RoomView::Cx&) {
    v.confirm_leave_free_board = true;
    v.leave_blocked_prompt = LeaveBlockedPrompt{false, "笔迹"};
  });
  f.driver->draw();
  // This time the key goes through the window, so the board is drawn and one of its elements has
  // the focus before the press.
  f.driver->focus(gui::ElementId("board-next"));
  f.driver->draw();
  f.driver->key_down("escape");
  EXPECT_EQ(f.v().panel, SidePanel::None);
  EXPECT_FALSE(f.v().confirm_end_class);
  EXPECT_FALSE(f.v().confirm_leave_free_board);
  EXPECT_FALSE(f.v().leave_blocked_prompt);
}

TEST(RoomEvents, RetryBeforeTheFirstRenderDoesNothingAndAfterItAsksAgain) {
  // No automatic join, so the retry is the only one asking.
  RoomFixture f(class_state(), {std::string(kProductSmokeArgument)});
  f.with([](RoomView& v, RoomView::Cx& cx) {
    v.handle_classroom_event(classroom::RetryMediaConnection{}, cx);
  });
  // Running all queued work before counting makes sure the retry was dropped and not just put off
  // until later.
  f.app.run_until_idle();
  EXPECT_EQ(f.fetches(), 0);
  // This is the first render. The same event now leads to exactly one fetch, so the earlier retry
  // wasn't stored and replayed as a second one.
  f.driver->draw();
  f.with([](RoomView& v, RoomView::Cx& cx) {
    v.handle_classroom_event(classroom::RetryMediaConnection{}, cx);
  });
  f.app.run_until_idle();
  EXPECT_EQ(f.fetches(), 1);
}

}  // namespace
}  // namespace room::testing
