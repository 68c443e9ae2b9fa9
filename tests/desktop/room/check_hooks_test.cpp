// The self-checks' entries into a live room: the numbered actions, the summaries they read and
// the hooks on the first present student, with the sentences that stop a check.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "desktop/check_support/failure.hpp"
#include "room_fixture.hpp"

namespace room::testing {
namespace {

// Starts from the fixture's class and swaps only the two lists the hooks read. The document is
// held as a pointer to const Json, so it is taken as a value, changed, and put back as a new
// shared document rather than edited in place.
control::room::RoomState class_with(Json participants, Json rewards = Json::array()) {
  control::room::RoomState s = class_state();
  Json d = s.document_value();
  d["participants"] = std::move(participants);
  d["rewards"] = std::move(rewards);
  s.document = std::make_shared<const Json>(std::move(d));
  return s;
}

// The permissions are the same for everyone: microphone and camera allowed, board and materials
// refused. A later command carrying board or materials as true therefore comes from the grant
// under test and not from the starting state.
Json person(std::string id, std::string role, std::string status) {
  return Json{{"id", id},
              {"role", role},
              {"status", status},
              {"canPublishAudio", true},
              {"canPublishVideo", true},
              {"canShareScreen", false},
              {"canWriteBoard", false},
              {"canEditMaterials", false}};
}

// The order matters: p-1 is present but a teacher, and p-2 is a student but has left. Only a
// search that checks both role and status gets past them to p-3; dropping either test would pick
// one of the first two.
Json three() {
  return Json::array({person("p-1", "teacher", "present"), person("p-2", "student", "left"),
                      person("p-3", "student", "present")});
}

// Turns a stopped check into a value to compare. An empty result means that no CheckFailure was
// thrown; any other exception type passes through and fails the test by itself.
std::string failure_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const check_support::CheckFailure& failure) {
    return failure.sentence;
  }
  return "";
}

// Each row gives the panel before, the action number, the panel after and the expected failure
// sentence, empty where the action must succeed.
TEST(RoomHooks, ThePanelActionsToggleAsThePanelButtonsDoAnd103RequiresThemClosed) {
  struct Case {
    SidePanel from;
    std::uint64_t action;
    SidePanel to;
    const char* failure;
  };
  // Actions 101 and 102 close their own panel when it is showing and otherwise replace whatever is
  // there, so Members with 102 goes straight to Messages. Action 103 closes Messages, but starting
  // from None it opens Messages and then fails, because a panel is left open.
  const std::vector<Case> cases = {
      {SidePanel::None, 101, SidePanel::Members, ""},
      {SidePanel::Messages, 101, SidePanel::Members, ""},
      {SidePanel::Members, 101, SidePanel::None, ""},
      {SidePanel::Members, 102, SidePanel::Messages, ""},
      {SidePanel::Messages, 102, SidePanel::None, ""},
      {SidePanel::None, 102, SidePanel::Messages, ""},
      {SidePanel::Messages, 103, SidePanel::None, ""},
      {SidePanel::None, 103, SidePanel::Messages, "assertion failed: self.panel.is_none()"},
  };
  for (const Case& c : cases) {
    // A new room for each row, so that the panel left by one action cannot become the start of the
    // next.
    RoomFixture f;
    f.with([&](RoomView& v, RoomView::Cx&) { v.panel = c.from; });
    EXPECT_EQ(failure_of([&] {
                f.with([&](RoomView& v, RoomView::Cx& cx) { v.handle_room_action(c.action, cx); });
              }),
              c.failure)
        << c.action;
    // Checked after a failing action too: the sentence stops the check but does not undo the panel
    // change, so the last row still ends on Messages.
    EXPECT_EQ(f.v().panel, c.to) << c.action;
  }
}

// The popover itself lives in the classroom view, while the action and the smoke question are
// asked of the room view. The test reads both sides to show that they agree.
TEST(RoomHooks, Action104TogglesTheImportsMenuWhichTheSmokeQuestionSees) {
  RoomFixture f;
  const auto act = [&] {
    f.with([](RoomView& v, RoomView::Cx& cx) { v.handle_room_action(104, cx); });
  };
  EXPECT_FALSE(f.v().smoke_menu_open(f.app));
  act();
  EXPECT_EQ(f.app.read(f.v().classroom).popover, classroom::ClassroomPopover::Imports);
  EXPECT_TRUE(f.v().smoke_menu_open(f.app));
  act();
  EXPECT_FALSE(f.v().smoke_menu_open(f.app));
  // With another popover showing, the action must not act as a plain close: WebLink gives way to
  // Imports, and only a second press on Imports would close it.
  f.app.update(f.v().classroom, [](classroom::ClassroomView& v, classroom::ClassroomView::Cx&) {
    v.popover = classroom::ClassroomPopover::WebLink;
  });
  act();
  EXPECT_EQ(f.app.read(f.v().classroom).popover, classroom::ClassroomPopover::Imports);
}

// Both action numbers must send the same single command, granting board and materials together to
// p-3. The fixture is rebuilt for each action so that the count of one command holds.
TEST(RoomHooks, TheGrantActionsAndTheBoardHookActOnTheFirstPresentStudent) {
  for (const std::uint64_t action : {27u, 62u}) {
    RoomFixture f(class_with(three()));
    f.with([&](RoomView& v, RoomView::Cx& cx) { v.handle_room_action(action, cx); });
    ASSERT_EQ(f.fake->commands.size(), 1u) << action;
    EXPECT_EQ(f.fake->commands[0].first, "control/participant.permissions");
    EXPECT_EQ(f.fake->commands[0].second["participantId"], "p-3");
    EXPECT_EQ(f.fake->commands[0].second["board"], true);
    EXPECT_EQ(f.fake->commands[0].second["materials"], true);
  }
  RoomFixture f(class_with(three()));
  f.with([](RoomView& v, RoomView::Cx& cx) {
    v.set_board_permission_of_first_present_student(true, cx);
  });
  ASSERT_EQ(f.fake->commands.size(), 1u);
  EXPECT_EQ(f.fake->commands[0].second["board"], true);
  // The hook grants the board alone. Materials goes out as false, which is what p-3 already had,
  // in contrast to the two actions above.
  EXPECT_EQ(f.fake->commands[0].second["materials"], false);

  // With nobody both student and present, the two entries stop with different sentences: the
  // action with the general one for a missing value, the reward with its own wording.
  RoomFixture none(class_with(
      Json::array({person("p-1", "teacher", "present"), person("p-2", "student", "left")})));
  EXPECT_EQ(failure_of([&] {
              none.with([](RoomView& v, RoomView::Cx& cx) { v.handle_room_action(27, cx); });
            }),
            check_support::kNoneUnwrapped);
  EXPECT_EQ(failure_of([&] {
              none.with([](RoomView& v, RoomView::Cx& cx) { v.reward_first_present_student(cx); });
            }),
            "a present student");
  // Neither failed call may have sent anything, so the search for a student has to come before the
  // command.
  EXPECT_TRUE(none.fake->commands.empty());
}

TEST(RoomHooks, TheSummariesCountWhatTheDocumentAndTheCallHold) {
  // The counts are given in three forms on purpose. The texts "+4" and "2" add up to the expected
  // total of 6; the bare number 3 is not counted, otherwise the total would be 9.
  RoomFixture f(class_with(three(), Json::array({{{"participantId", "p-3"}, {"count", "+4"}},
                                                 {{"participantId", "p-2"}, {"count", "2"}},
                                                 {{"participantId", "p-1"}, {"count", 3}}})));
  const PresenceSummary presence = f.v().presence_summary();
  EXPECT_EQ(presence, (PresenceSummary{std::nullopt, 2, false, "teacher"}));
  EXPECT_EQ(f.v().total_rewards(), 6u);

  f.script(offer(std::chrono::seconds(100)));
  f.advance(kRoomPollPeriod);
  ASSERT_TRUE(f.in_call());
  // The two frames carry different first arguments, 9 and 5, so the snapshot shows whose picture
  // it used. The expected 5 is the frame of bob, the remote user named by the status below.
  f.backend->camera_frames["u1"] = call_session::testing::solid_frame(9, 4, 4, 1);
  f.backend->camera_frames["bob"] = call_session::testing::solid_frame(5, 4, 4, 1);
  f.backend->script = Json{
      {"phase", 2}, {"remotePresent", true}, {"remoteUser", "bob"}, {"decodedAudioFrames", 480}};
  // The scripted status takes effect when the session applies it, so the script has to be in place
  // first. Phase 2, the 480 decoded audio frames and the remote's presence in the snapshot all
  // come from it.
  f.app.update(f.media, [](call_session::MediaSession& m, call_session::MediaSession::Cx& cx) {
    m.apply_status(cx);
  });
  f.with([](RoomView& v, RoomView::Cx&) { v.call.notice = "通知"; });
  EXPECT_EQ(f.v().media_check_snapshot(f.app), (MediaCheckSnapshot{2, 5, 480, true, "通知"}));
}

}  // namespace
}  // namespace room::testing

#include "desktop/room/board_hooks.hpp"

namespace room::testing {
namespace {

// Adds to the room fixture the shortcuts for reaching the classroom's board. The drawing goes
// through the room view's hooks, while the results are read straight from the board's model.
struct Board : RoomFixture {
  gui::Entity<scene::Board> board() { return app.read(v().classroom).board; }
  const scene::Board& b() { return app.read(board()); }
  // Runs the whole script for one stroke. Step 51 must be included: up to step 50 the ink is still
  // a gesture in progress, and the extra step is what finishes it into an object.
  void stroke() {
    for (std::uint64_t step = 0; step <= 51; ++step) {
      with([&](RoomView& v, RoomView::Cx& cx) { v.draw_test_stroke(step, cx); });
    }
  }
  // Places a PDF of two equally sized pages, opened at page index 0. The second page is needed by
  // the page steps, which turn to it and back.
  scene::Id add_pdf(float x, float y) {
    scene::Id id;
    app.update(board(), [&](scene::Board& bd, scene::Board::Cx& cx) {
      scene::Id document;
      document.bytes[15] = 5;
      document.bytes[6] = 0x40;
      const auto sizes = std::make_shared<const std::vector<scene::Vec2>>(
          std::vector<scene::Vec2>{{600, 800}, {600, 800}});
      id = bd.insert_object(scene::PdfContent{sizes, document, 0}, "p", 300, 400, scene::Vec2{x, y},
                            cx);
    });
    return id;
  }
  // The pointers lead into the document's own objects, so use them at once and ask again after any
  // step that adds or removes objects.
  std::vector<const scene::SceneObject*> inks() {
    std::vector<const scene::SceneObject*> out;
    for (const auto& o : b().model.doc.objects)
      if (o.as<scene::InkContent>()) out.push_back(&o);
    return out;
  }
};

TEST(BoardHooks, TheTestStrokeIsAWaveFromItsOriginAndStepsPastFiftyOnlyFinish) {
  Board f;
  for (std::uint64_t step = 0; step <= 50; ++step) {
    f.with([&](RoomView& v, RoomView::Cx& cx) { v.draw_test_stroke(step, cx); });
  }
  // After step 50 the stroke is still being drawn, which is why the ink objects are counted only
  // after step 51.
  EXPECT_TRUE(std::holds_alternative<scene::gesture::Ink>(f.b().model.gesture));
  f.with([](RoomView& v, RoomView::Cx& cx) { v.draw_test_stroke(51, cx); });
  // A step beyond the finishing one must neither start a second stroke nor disturb the first,
  // hence exactly one ink object below.
  f.with([](RoomView& v, RoomView::Cx& cx) { v.draw_test_stroke(77, cx); });
  ASSERT_EQ(f.inks().size(), 1u);
  const scene::Rect frame = f.inks()[0]->frame;
  // 150 wide from x 60, between 60 − 20 and 60 + 20 high, give or take the line.
  EXPECT_NEAR(frame.position.x, 60, 6);
  EXPECT_NEAR(frame.size.x, 150, 12);
  EXPECT_NEAR(frame.position.y, 40, 6);
  // A free-standing stroke is no stroke on a PDF page.
  std::string failure;
  try {
    (void)ink_live::pdf_page_ink_summary(f.v(), f.app);
  } catch (const check_support::CheckFailure& e) {
    failure = e.sentence;
  }
  EXPECT_EQ(failure, "ink escaped original PDF page");
}

TEST(BoardHooks, StrokesOnAPdfStayOnItsFirstPageThroughThePageSteps) {
  Board f;
  // Without a PDF on the board the page step has nothing to turn and stops the check, so this has
  // to run before add_pdf.
  EXPECT_THROW(f.with([](RoomView& v, RoomView::Cx& cx) { v.drive_pdf_test(0, cx); }),
               check_support::CheckFailure);
  const scene::Id pdf = f.add_pdf(100, 200);
  f.stroke();
  ASSERT_EQ(f.inks().size(), 1u);
  EXPECT_NEAR(f.b().model.doc.frame(*f.inks()[0])->position.x, 140, 6);
  EXPECT_EQ(ink_live::pdf_page_ink_summary(f.v(), f.app), (ink_live::InkSummary{1, false, 1}));
  f.with([](RoomView& v, RoomView::Cx& cx) { v.drive_pdf_test(0, cx); });
  // Page indexes start at 0, so 1 here is the second page; step 0 turned forward and step 1 below
  // turns back.
  EXPECT_EQ(f.b().pdf_page_info(pdf)->first, 1u);
  // The turn hands the first page's ink over: kept, but with no place on the second page.
  EXPECT_EQ(ink_live::pdf_page_ink_summary(f.v(), f.app), (ink_live::InkSummary{1, false, 0}));
  f.with([](RoomView& v, RoomView::Cx& cx) { v.drive_pdf_test(1, cx); });
  EXPECT_EQ(f.b().pdf_page_info(pdf)->first, 0u);
  // Turning back gives the stroke its place again: the last figure goes from 1 to 0 and back to 1,
  // while the first stays 1 because the ink was never removed.
  EXPECT_EQ(ink_live::pdf_page_ink_summary(f.v(), f.app), (ink_live::InkSummary{1, false, 1}));
}

}  // namespace
}  // namespace room::testing

namespace room::testing {
namespace {

// Numbers the room does not take itself are the live document's board script, failures and all.
TEST(RoomHooks, OtherActionNumbersGoToTheLiveDocumentsBoardScript) {
  RoomFixture f;
  // Two numbers with different failures show that the script's own sentence comes through the
  // room's entry unchanged.
  EXPECT_EQ(failure_of([&] {
              f.with([](RoomView& v, RoomView::Cx& cx) { v.handle_room_action(0, cx); });
            }),
            "published prep missing");
  EXPECT_EQ(failure_of([&] {
              f.with([](RoomView& v, RoomView::Cx& cx) { v.handle_room_action(4, cx); });
            }),
            check_support::kNoneUnwrapped);
}

TEST(RoomHooks, TheSettledTestComparesTheSceneRevisionWithTheAppliedOneAndStopsOnAFailure) {
  // The revision must be a text that parses wholly as a decimal number and equals the applied one.
  // "+7" parses as 7, while "7x" and the bare number 7 do not count. A missing revision is
  // unsettled even when 0 is applied, so absence is not read as revision 0.
  const struct {
    const char* name;
    Json snapshot;
    std::uint64_t applied;
    bool settled;
  } cases[] = {
      {"no revision", Json::object(), 0, false},
      {"the applied revision", {{"revision", "7"}}, 7, true},
      {"with a leading plus", {{"revision", "+7"}}, 7, true},
      {"an older applied one", {{"revision", "7"}}, 6, false},
      {"not decimal", {{"revision", "7x"}}, 7, false},
      {"a number, not a text", {{"revision", 7}}, 7, false},
  };
  for (const auto& c : cases) {
    RoomFixture f;
    ASSERT_TRUE(f.v().live_document);
    f.with([&](RoomView& v, RoomView::Cx&) {
      v.state.scene = std::make_shared<const Json>(c.snapshot);
    });
    f.app.update(f.v().live_document,
                 [&](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx&) {
                   s.replica.applied_revision = c.applied;
                 });
    // The document's own loads answer on the background executor first; the fixture's lesson has
    // no course to prepare from, which each preparation load (after the stage's) reports again.
    const auto at_rest = [&] {
      return f.app.update(f.v().live_document,
                          [](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx& cx) {
                            s.lesson.preparation_error.clear();
                            return s.is_settled(cx);
                          });
    };
    // Idling the app does not wait for the background work, so each turn also sleeps 5 ms to let
    // it answer. The limit of 2000 turns, at least 10 seconds, keeps a document that never settles
    // from hanging the test.
    for (int turn = 0; turn < 2000 && !at_rest(); ++turn) {
      f.app.run_until_idle();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(at_rest()) << c.name;
    // Begins as the opposite of the expected answer, so a call that throws before assigning cannot
    // pass the comparison below by chance.
    bool settled = !c.settled;
    EXPECT_EQ(failure_of([&] {
                settled = f.with(
                    [](RoomView& v, RoomView::Cx& cx) { return v.board_revision_settled(cx); });
              }),
              "")
        << c.name;
    EXPECT_EQ(settled, c.settled) << c.name;
  }
  // The prefix tells where a failure came from: "room UI" for the view's own notice, "room
  // control" for the room state's last error.
  const struct {
    const char* command_notice;
    const char* last_error;
    const char* failure;
  } failures[] = {
      {"操作失败", "", "room UI: 操作失败"},
      {"", "学生不存在", "room control: 学生不存在"},
      {"操作失败", "学生不存在", "room UI: 操作失败"},  // the view's own notice first
  };
  for (const auto& c : failures) {
    RoomFixture f;
    f.with([&](RoomView& v, RoomView::Cx&) { v.command_notice = c.command_notice; });
    // The room's failure reaches the view as the realtime client reports it, through the poll.
    f.change([&](control::room::RoomState& s) { s.last_error = c.last_error; });
    f.advance(kRoomPollPeriod);
    EXPECT_EQ(failure_of([&] {
                f.with([](RoomView& v, RoomView::Cx& cx) { (void)v.board_revision_settled(cx); });
              }),
              c.failure);
  }
  // A waiting text of the sync is no failure.
  RoomFixture f;
  f.change([](control::room::RoomState& s) { s.sync_notice = "正在等待老师同步课堂"; });
  f.advance(kRoomPollPeriod);
  // The fixture's lesson leaves a preparation error, which is a failure in its own right. It is
  // cleared so that the waiting text is the only thing left to judge.
  f.app.update(f.v().live_document, [](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx&) {
    s.lesson.preparation_error.clear();
  });
  // Makes sure that the notice reached the view through the poll; without it the empty failure
  // below would prove nothing.
  ASSERT_EQ(f.v().state.sync_notice, "正在等待老师同步课堂");
  EXPECT_EQ(failure_of([&] {
              f.with([](RoomView& v, RoomView::Cx& cx) { (void)v.board_revision_settled(cx); });
            }),
            "");
}

TEST(BoardHooks, TheFirstCoursewareTheMarkerAndTheFirstWebPagesCorners) {
  Board f;
  // The courseware instance first in id order is selected, with the select tool.
  scene::Id low, high;
  low.bytes[0] = 1;
  high.bytes[0] = 2;
  // The higher id is put in first, so choosing the lower one shows that the order is by id and not
  // by insertion.
  f.app.update(f.v().live_document, [&](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx&) {
    s.courseware.controls[high];
    s.courseware.controls[low];
  });
  f.with([](RoomView& v, RoomView::Cx& cx) { v.set_board_tool(0, cx); });
  f.with([](RoomView& v, RoomView::Cx& cx) { v.open_first_courseware(cx); });
  EXPECT_EQ(f.b().model.picked, std::optional<scene::Id>(low));
  EXPECT_EQ(f.b().model.tool, scene::Tool::Select);

  // The marker stands in for the mouse until taken away.
  f.with([](RoomView& v, RoomView::Cx& cx) { v.set_board_marker(scene::Vec2{120, 80}, cx); });
  EXPECT_EQ(f.b().input().pointer, std::optional<scene::Vec2>(scene::Vec2{120, 80}));
  f.with([](RoomView& v, RoomView::Cx& cx) { v.set_board_marker(std::nullopt, cx); });
  EXPECT_FALSE(f.b().input().pointer);
  EXPECT_TRUE(f.b().input().pointer_override) << "no pointer, whatever the mouse does";

  EXPECT_FALSE(f.v().first_live_item_screen_origin(0, 0, f.app)) << "no web page on the board";
  // Straight into the document, drawn by no frame: this test opens no browser engine.
  scene::SceneObject web;
  web.id = base::Uuid::new_v4();
  web.frame = scene::make_rect(500, 400, 400, 300);
  web.content = scene::WebContent{"https://example.com/", {}, base::Uuid::new_v4()};
  // Copied from the page and then given an id of its own, so the web_pages record entered under
  // the first object's id does not apply to it.
  scene::SceneObject unopened = web;
  unopened.id = base::Uuid::new_v4();
  f.app.update(f.board(), [&](scene::Board& bd, scene::Board::Cx&) {
    bd.model.doc.objects.push_back(unopened);  // no page record: passed over
    bd.model.doc.objects.push_back(web);
    bd.model.doc.web_pages[web.id] = 1;
    // Zoom and pan are both set away from neutral so that leaving either out shows up in the
    // result.
    bd.model.zoom = 2;
    bd.model.pan = {10, 20};
  });
  // The expected place is the board's origin plus the pan plus the zoom times the board position.
  // For the far corner, x is 500 + 400 = 900 on the board, giving 10 + 2 * 900 = 1810, and y is
  // 400 + 300 = 700, giving 20 + 2 * 700 = 1420.
  const gui::Point origin = f.b().bounds.origin;
  const struct {
    float fx, fy, x, y;
  } corners[] = {{0, 0, 10 + 2 * 500, 20 + 2 * 400}, {1, 1, 10 + 2 * 900, 20 + 2 * 700}};
  for (const auto& c : corners) {
    const auto at = f.v().first_live_item_screen_origin(c.fx, c.fy, f.app);
    ASSERT_TRUE(at) << c.fx;
    EXPECT_FLOAT_EQ(at->x, origin.x + c.x) << c.fx;
    EXPECT_FLOAT_EQ(at->y, origin.y + c.y) << c.fy;
  }
  // Takes out both objects and the page record before the fixture ends, so that no later frame
  // finds a web page to draw.
  f.app.update(f.board(), [&](scene::Board& bd, scene::Board::Cx&) {
    bd.model.doc.objects.erase_if(
        [&](const scene::SceneObject& o) { return o.id == web.id || o.id == unopened.id; });
    bd.model.doc.web_pages.clear();
  });
}

}  // namespace
}  // namespace room::testing
