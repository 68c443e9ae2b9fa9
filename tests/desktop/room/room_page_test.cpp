// The room page in an offscreen window, driven by presses in the element tree: the banners and
// their buttons, the side panels with the participant and chat rows, the device check's cover.
#include <gtest/gtest.h>

#include "desktop/gui/platform/clipboard.hpp"
#include "desktop/gui/testing/tree_dump.hpp"
#include "desktop/room/page.hpp"
#include "room_fixture.hpp"

namespace room::testing {
namespace {

// Builds a room state with an edited document. The role goes to the state's own participant; the
// document's participant list changes only if the callback changes it.
control::room::RoomState with_document(std::function<void(Json&)> f, std::string role = "teacher") {
  control::room::RoomState s = class_state();
  s.participant["role"] = role;
  // The state holds its document as shared and const, so a copy is edited and put in its place.
  Json d = s.document_value();
  f(d);
  s.document = std::make_shared<const Json>(std::move(d));
  return s;
}

// Audio and video are allowed and screen sharing is not, in every student built here; a switch
// test can rely on these starting values.
Json student(std::string id, std::string status, bool write, bool edit) {
  return Json{{"id", id},
              {"role", "student"},
              {"status", status},
              {"canPublishAudio", true},
              {"canPublishVideo", true},
              {"canShareScreen", false},
              {"canWriteBoard", write},
              {"canEditMaterials", edit}};
}

// The order fixes the row numbers in element ids: 0 is the teacher, 1 a present student who may
// draw but not edit materials, 2 a student who left with a hand still up.
control::room::RoomState class_of_three() {
  return with_document([](Json& d) {
    d["participants"] = Json::array({{{"id", "p-1"}, {"role", "teacher"}, {"status", "present"}},
                                     student("p-2", "present", true, false),
                                     student("p-3", "left", false, false)});
    d["hands"] = Json::array({{{"participantId", "p-3"}, {"raised", true}}});
    d["rewards"] = Json::array({{{"participantId", "p-2"}, {"count", "1"}}});
  });
}

struct Page : RoomFixture {
  using RoomFixture::RoomFixture;
  // Queued work runs first so that its changes are in the frame; the lookups below see what was
  // last drawn.
  void draw() {
    app.run_until_parked();
    driver->draw();
  }
  // An element counts as shown when the drawn frame has bounds for it, so a state change needs a
  // draw() before this is asked.
  bool shows(const char* id) { return driver->bounds(gui::ElementId(id)).has_value(); }
  bool shows(const char* id, std::uint64_t i) {
    return driver->bounds(gui::ElementId(gui::SharedString(std::string(id)), i)).has_value();
  }
  std::string text(const std::string& id) { return gui::testing::text_in_dump(driver->dump(), id); }
  bool click(const char* id) {
    // The hit is kept before redrawing, because the press may remove the very element it landed
    // on.
    const bool hit = driver->click(gui::ElementId(id));
    draw();
    return hit;
  }
  // Changes the view directly, without a press, then notifies and draws so that the following
  // checks see the result.
  void set(std::function<void(RoomView&)> f) {
    with([&](RoomView& v, RoomView::Cx& cx) {
      f(v);
      cx.notify();
    });
    draw();
  }
};

TEST(RoomPage, TheUnsavedBannerSaysWhatIsLostByEndingAndFreeBoard) {
  struct Case {
    bool ending, solo;
    std::string text, label;
  };
  // When ending, the wording depends on whether the room is solo: clearing the board or ending the
  // class. When leaving, both kinds of room give the same text.
  for (const auto& c :
       std::vector<Case>{{true, true, "还有笔迹没有保存，清空后这些改动会丢失。", "仍然清空"},
                         {true, false, "还有笔迹没有保存，下课后这些改动会丢失。", "仍然下课"},
                         {false, true, "还有笔迹没有保存，离开后这些改动会丢失。", "仍然离开"},
                         {false, false, "还有笔迹没有保存，离开后这些改动会丢失。", "仍然离开"}}) {
    // A limit of one participant is what makes the room a solo board here.
    control::room::RoomState s =
        c.solo ? with_document([](Json& d) { d["session"]["policy"]["maxParticipants"] = 1; })
               : class_state();
    Page f(s);
    f.set([&](RoomView& v) { v.leave_blocked_prompt = LeaveBlockedPrompt{c.ending, "笔迹"}; });
    const std::string dump = f.driver->dump();
    EXPECT_NE(dump.find(c.text), std::string::npos) << c.ending << c.solo;
    EXPECT_EQ(gui::testing::text_in_dump(dump, "leave-unsaved"), c.label) << c.ending << c.solo;
  }
}

TEST(RoomPage, LeavingDespiteUnsavedWorkOfAnEndingSendsTheEndWithoutTheCheck) {
  Page f;
  f.app.update(f.v().live_document, [](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx&) {
    // One pending stroke, even an empty one, is enough to count as unsaved work.
    s.ink.pending[base::Uuid::new_v4()] = cloud_scene::ink::PendingStroke{};
  });
  f.set([](RoomView& v) { v.confirm_end_class = true; });
  ASSERT_TRUE(f.shows("confirm-end"));
  ASSERT_TRUE(f.click("confirm-end"));
  EXPECT_FALSE(f.shows("confirm-end"));
  ASSERT_TRUE(f.shows("leave-unsaved"));
  // The first confirmation must stop at the unsaved banner, with nothing sent to the room.
  EXPECT_TRUE(f.fake->commands.empty());
  ASSERT_TRUE(f.click("leave-unsaved"));
  EXPECT_EQ(f.fake->commands,
            (std::vector<std::pair<std::string, Json>>{{"control/session.end", Json::object()}}));
  ASSERT_EQ(f.count("leave-unsaved"), 1);
  // The record notes that the user was ending the class and not just leaving, the same flag the
  // prompt carried.
  EXPECT_EQ(f.records.back().second, (Json{{"end", true}}));
  EXPECT_FALSE(f.shows("leave-unsaved"));
}

TEST(RoomPage, StayingToRetryOpensTheSyncProblemPanel) {
  Page f;
  f.set([](RoomView& v) { v.leave_blocked_prompt = LeaveBlockedPrompt{false, "文字"}; });
  ASSERT_TRUE(f.click("stay-unsaved"));
  EXPECT_FALSE(f.v().leave_blocked_prompt);
  // The prompt belongs to the room view, but the panel is opened in the classroom entity, so both
  // are checked.
  EXPECT_EQ(f.app.read(f.v().classroom).popover, classroom::ClassroomPopover::PrepTray);
}

TEST(RoomPage, TheBannersStackInTheirOrder) {
  Page f;
  f.set([](RoomView& v) {
    v.confirm_end_class = true;
    v.leave_blocked_prompt = LeaveBlockedPrompt{true, "笔迹"};
  });
  // Both banners are set at once so their positions can be compared; a smaller y is higher, so the
  // end confirmation comes first.
  const auto end = f.driver->bounds(gui::ElementId("confirm-end"));
  const auto unsaved = f.driver->bounds(gui::ElementId("leave-unsaved"));
  ASSERT_TRUE(end && unsaved);
  EXPECT_LT(end->origin.y, unsaved->origin.y);
  ASSERT_TRUE(f.click("cancel-end"));
  EXPECT_FALSE(f.shows("confirm-end"));
}

TEST(RoomPage, TheClassEndedLinesFollowTheParticipants) {
  // The second student has left and the third has no reward entry: the first must still be listed,
  // the second must read 0.
  const Json participants = Json::array({{{"id", "p-1"}, {"role", "teacher"}},
                                         {{"id", "p-2"}, {"role", "student"}, {"status", "left"}},
                                         {{"id", "p-3"}, {"role", "student"}}});
  // The teacher's 9 must not appear in any line, since only students' stars are told.
  const std::vector<std::pair<Json, std::uint64_t>> counts{{"p-1", 9}, {"p-2", 2}};
  EXPECT_EQ(class_ended_text(participants, counts, Json("p-1")),
            "本节课已结束 · 学生获得 2 颗小星星 · 学生获得 0 颗小星星");
  EXPECT_EQ(class_ended_text(participants, counts, Json("p-2")),
            "本节课已结束 · 你本节课获得 2 颗小星星 · 学生获得 0 颗小星星");
  EXPECT_EQ(
      class_ended_text(Json::array({{{"id", "p-1"}, {"role", "teacher"}}}), counts, Json("p-1")),
      "本节课已结束");
  // A null participant list falls back to the bare line instead of failing.
  EXPECT_EQ(class_ended_text(Json(), counts, Json("p-1")), "本节课已结束");

  Page f(with_document(
      [](Json& d) {
        d["session"]["status"] = "ended";
        d["participants"] = Json::array({student("p-1", "present", false, false)});
        // The document holds the count as a string, unlike the numbers passed directly above, and
        // it must still read as 3.
        d["rewards"] = Json::array({{{"participantId", "p-1"}, {"count", "3"}}});
      },
      "student"));
  f.draw();
  EXPECT_EQ(f.text("class-ended-text"), "本节课已结束 · 你本节课获得 3 颗小星星");
  // Escape leaves it.
  f.driver->focus(gui::ElementId("board-next"));
  f.driver->key_down("escape");
  f.draw();
  EXPECT_TRUE(f.shows("class-ended"));
}

TEST(RoomPage, MembersRowsShowWhoCanBeManagedAndEachSwitchAsksForTheOpposite) {
  Page f(class_of_three());
  f.set([](RoomView& v) { v.panel = SidePanel::Members; });
  ASSERT_TRUE(f.shows("room-participants"));
  const std::string dump = f.driver->dump();
  EXPECT_NE(dump.find("老师（我）"), std::string::npos);
  EXPECT_NE(dump.find("正在举手"), std::string::npos) << "a student who left with the hand up";
  // Three participants are listed, but the one who left is not counted.
  EXPECT_NE(dump.find("2 人"), std::string::npos);
  // Only the present student is manageable.
  EXPECT_FALSE(f.shows("reward", 0));
  EXPECT_TRUE(f.shows("reward", 1));
  EXPECT_FALSE(f.shows("reward", 2));
  // Board only: drawn off, a click grants both.
  ASSERT_TRUE(f.driver->click(gui::ElementId("student-operation-1")));
  f.draw();
  ASSERT_EQ(f.fake->commands.size(), 1u);
  EXPECT_EQ(f.fake->commands[0].second["board"], true);
  EXPECT_EQ(f.fake->commands[0].second["materials"], true);
  // While that waits for the room, the controls are gone.
  EXPECT_FALSE(f.shows("reward", 1));
  // The fake's state is changed first and then one poll period passes, so that the view picks up
  // the finished command and shows the controls again.
  f.change([](control::room::RoomState& s) { s.pending = false; });
  f.advance(kRoomPollPeriod);
  f.draw();
  ASSERT_TRUE(f.driver->click(gui::ElementId(gui::SharedString(std::string("permissions")), 1)));
  f.draw();
  // The expanded row is remembered by participant id, not by row number.
  EXPECT_EQ(f.v().expanded_participant, std::optional<std::string>("p-2"));
  ASSERT_TRUE(f.shows("audio-1"));
  ASSERT_TRUE(f.shows("screen-1"));
  ASSERT_TRUE(f.driver->click(gui::ElementId("video-1")));
  f.draw();
  ASSERT_EQ(f.fake->commands.size(), 2u);
  // Video was allowed for this student, so the click asks for false.
  EXPECT_EQ(f.fake->commands[1].second["video"], false);
  ASSERT_TRUE(f.driver->click(gui::ElementId("close-members")));
  f.draw();
  EXPECT_EQ(f.v().panel, SidePanel::None);
}

TEST(RoomPage, AStudentSeesRowsWithoutControls) {
  control::room::RoomState s = class_of_three();
  // Replaces the whole own participant, so row 1 becomes the viewer's own row and the teacher's
  // controls must be gone from it.
  s.participant = Json{{"id", "p-2"}, {"role", "student"}};
  Page f(s);
  f.set([](RoomView& v) { v.panel = SidePanel::Members; });
  EXPECT_FALSE(f.shows("reward", 1));
  EXPECT_NE(f.driver->dump().find("学生（我）"), std::string::npos);
}

TEST(RoomPage, TheInviteLinkIsCopiedExactlyAsDrawn) {
  Page f;
  // The query signs and the non-ASCII character would show any escaping or shortening, both in the
  // drawn text and on the clipboard.
  const std::string link = "https://classroom.example.com/j/abc?x=1&y=二";
  f.set([&](RoomView& v) {
    v.invite_link = link;
    v.panel = SidePanel::Members;
  });
  EXPECT_EQ(f.text("invite-link"), link);
  EXPECT_EQ(f.text("copy-invite"), "复制链接");
  ASSERT_TRUE(f.click("copy-invite"));
  EXPECT_EQ(f.text("copy-invite"), "已复制");
  const auto copied = gui::read_from_clipboard();
  ASSERT_TRUE(copied);
  EXPECT_EQ(copied->text, link);
}

TEST(RoomPage, ChatRowsSayWhoSentAndLongTextsWrapInThePanel) {
  control::room::RoomState s = class_state();
  std::string long_text;
  // Four thousand characters without a space: the text must break between characters, or it would
  // push the list wider than the panel.
  for (int i = 0; i < 4000; ++i) long_text += "长";
  s.messages = std::make_shared<const Json>(
      Json::array({{{"senderParticipantId", "p-1"}, {"text", "早上好"}},
                   {{"senderParticipantId", "p-2"}, {"text", long_text}}}));
  Page f(s);
  f.set([](RoomView& v) { v.panel = SidePanel::Messages; });
  const std::string dump = f.driver->dump();
  EXPECT_NE(dump.find("我"), std::string::npos);
  EXPECT_NE(dump.find("对方"), std::string::npos);
  const auto panel = f.driver->bounds(gui::ElementId("messages-panel"));
  const auto list = f.driver->bounds(gui::ElementId("room-messages"));
  ASSERT_TRUE(panel && list);
  EXPECT_FLOAT_EQ(panel->size.width, 272);
  EXPECT_LE(list->size.width, 272);
  // Sending from the panel.
  f.app.update(f.v().chat_input,
               [](workspace::input::TextInput& t, workspace::input::TextInput::Cx& cx) {
                 t.set_text("你好", cx);
               });
  ASSERT_TRUE(f.click("send"));
  ASSERT_EQ(f.fake->commands.size(), 1u);
  EXPECT_EQ(f.fake->commands[0].second["text"], "你好");
}

TEST(RoomPage, TheDeviceCheckCoversTheOpenPanelAndNotAnEndedRoom) {
  Page f;
  f.set([](RoomView& v) {
    v.device_check_pending = true;
    v.panel = SidePanel::Members;
  });
  const auto cover = f.driver->bounds(gui::ElementId("device-check"));
  const auto panel = f.driver->bounds(gui::ElementId("members-panel"));
  ASSERT_TRUE(cover && panel);
  // The cover must reach at least as far as the panel on both sides, or part of the panel would
  // stay open to presses.
  EXPECT_LE(cover->left(), panel->left());
  EXPECT_GE(cover->right(), panel->right());
  ASSERT_TRUE(f.click("enter-classroom"));
  EXPECT_FALSE(f.v().device_check_pending);
  EXPECT_FALSE(f.shows("device-check"));
  // The check is still marked pending here, so it is the ended status alone that keeps the cover
  // away.
  Page g(with_document([](Json& d) { d["session"]["status"] = "ended"; }));
  g.set([](RoomView& v) { v.device_check_pending = true; });
  EXPECT_FALSE(g.shows("device-check"));
}

TEST(RoomPage, LevelMeters) {
  // A level lights one segment per started step, up to the number of segments: with steps of 7, 91
  // gives 13 and 92 gives 14, while 100 would give 15 and is held at 14.
  for (const auto& [level, lit] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{
           {0, 0}, {1, 1}, {7, 1}, {8, 2}, {91, 13}, {92, 14}, {100, 14}}) {
    EXPECT_EQ(lit_segments(level, 14, 7), lit) << level;
  }
  // The same rule with five segments of 20: 20 still lights one, 21 starts the second.
  for (const auto& [level, lit] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{
           {0, 0}, {20, 1}, {21, 2}, {80, 4}, {81, 5}}) {
    EXPECT_EQ(lit_segments(level, 5, 20), lit) << level;
  }
}

TEST(RoomPage, TheClassroomWindowGetsTheRecordEachRender) {
  Page f;
  f.draw();
  // The room view hands its state to the classroom view as a record; it is read again after the
  // panel opens because a later render must refresh it.
  const auto& record = f.app.read(f.v().classroom).room_state;
  ASSERT_TRUE(record);
  EXPECT_EQ(record->status_line, "上课中");
  EXPECT_TRUE(record->is_teacher);
  EXPECT_TRUE(record->can_end_class);
  f.set([](RoomView& v) { v.panel = SidePanel::Messages; });
  EXPECT_TRUE(f.app.read(f.v().classroom).room_state->messages_panel_open);
}

}  // namespace
}  // namespace room::testing

namespace room::testing {
namespace {

// A press over the open side panel or the device check stays there: the board beneath takes
// neither the press nor the keyboard focus (which would swallow Escape).
TEST(RoomPage, APressOverAnOverlayDoesNotReachTheBoard) {
  const auto board_takes = [](Page& f, gui::Point at) {
    // Focus is dropped first, so a focused board afterwards can only be the work of this press.
    f.driver->window()->blur();
    f.driver->click(at);
    f.draw();
    return f.app.read(f.app.read(f.v().classroom).board).focus.is_focused(*f.driver->window());
  };
  for (const bool check : {false, true}) {
    Page f;
    f.set([&](RoomView& v) {
      v.panel = SidePanel::Members;
      v.device_check_pending = check;
    });
    const auto panel = f.driver->bounds(gui::ElementId("members-panel"));
    ASSERT_TRUE(panel);
    // This point is inside the panel but away from its rows, so the panel's empty area has to stop
    // the press, with and without the device check.
    EXPECT_FALSE(board_takes(f, {panel->left() + 40, panel->bottom() - 40}))
        << check;  // below its rows
    // The same point outside the panel reaches the board without the check and is stopped with it.
    // The first case shows that the point does lie on the board, so the refusals mean something.
    EXPECT_EQ(board_takes(f, {300, 400}), !check);
  }
}

}  // namespace
}  // namespace room::testing
