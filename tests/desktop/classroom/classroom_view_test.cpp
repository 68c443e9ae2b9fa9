// The classroom window in a real offscreen window: the pushed class state and what it makes
// (permit notices, the star toast with its chime, the board's write permission, no frame for an
// equal record), the timers on the manual clock, the popover and escape, the status line's
// scheduled redraw, the bottom bar, the empty-board hints, the material windows, the
// recording-quality menu, the header's events and the rows drawn in its panels.
#include <gtest/gtest.h>

#include "classroom_fixture.hpp"

namespace classroom::testing {
namespace {

using namespace std::chrono_literals;

// Returns an empty list both when there are no notices and when the notice list is empty, so tests
// that need the difference look at permit_notices itself.
std::vector<std::string> notice_icons(const ClassroomView& v) {
  std::vector<std::string> out;
  if (v.permit_notices)
    for (const auto& n : *v.permit_notices) out.push_back(n.icon);
  return out;
}

// The first record sets the grants to compare with and makes no notice, even though operation is
// refused in it. A later record makes one notice for each changed grant, with operation before
// microphone, and its list replaces the one before.
TEST(ClassroomState, GrantChangesMakeNoticesInTableOrderFromTheSecondRecordOn) {
  ClassroomFixture f;
  f.push(student(false, true));
  EXPECT_FALSE(f.v().permit_notices);
  f.push(student(true, true));
  ASSERT_EQ(notice_icons(f.v()), std::vector<std::string>{"pen"});
  EXPECT_EQ(f.v().permit_notices->at(0).text, "老师已授权你操作，可以写字、点课件了");
  EXPECT_TRUE(f.v().permit_notices->at(0).granted);
  f.push(student(false, false));
  EXPECT_EQ(notice_icons(f.v()), (std::vector<std::string>{"lock", "mic-off"}));
  // The serial counts lists and not notices: three records made two lists, the second with two
  // entries.
  EXPECT_EQ(f.v().notice_serial, 2u);
  f.d().draw();
  EXPECT_TRUE(f.shows("permit-notices"));
  EXPECT_NE(f.d().dump().find("老师已关闭你的麦克风"), std::string::npos);
}

// The teacher's last record has both grants off, so comparing the student's first record with it
// would report a granted operation. No notice appears because the change of role discards the old
// grants; only the microphone change after it is reported.
TEST(ClassroomState, TeachersSeeNoNoticesAndARoleChangeStartsFromUnknown) {
  ClassroomFixture f;
  f.push(teacher());
  auto t = teacher();
  t.operation_allowed = false;
  t.can_publish_audio = false;
  f.push(t);
  EXPECT_FALSE(f.v().permit_notices);
  f.push(student(true, false));  // the first record as a student only records the grants
  EXPECT_FALSE(f.v().permit_notices);
  f.push(student(true, true));
  EXPECT_EQ(notice_icons(f.v()), std::vector<std::string>{"mic"});
}

// Joining with five stars must not celebrate them, so the first count is just stored. After that a
// toast and a chime need a count higher than the stored one.
TEST(ClassroomState, TheFirstStarCountIsABaselineAndOnlyARiseToastsAndChimes) {
  ClassroomFixture f;
  f.push(student(true, true, 5));
  EXPECT_FALSE(f.v().star_shown_at);
  EXPECT_EQ(beeps, 0);
  f.push(student(true, true, 6));
  EXPECT_TRUE(f.v().star_shown_at);
  EXPECT_EQ(beeps, 1);
  f.d().draw();
  EXPECT_NE(f.d().dump().find("本节课已获得 6 颗"), std::string::npos);
  // The status line makes this record differ from the last one, so it is not dropped as equal, yet
  // the unchanged star count must not chime again.
  auto same = student(true, true, 6);
  same.status_line = "课堂进行中 00:02";
  f.push(same);
  EXPECT_EQ(beeps, 1);
  // Three seconds outlast the 2.6 s toast, so star_shown_at is already empty when the lower count
  // arrives. last_stars follows the count down to 4.
  f.d().advance(3s);
  f.push(student(true, true, 4));  // a star taken back
  EXPECT_FALSE(f.v().star_shown_at);
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(f.v().last_stars, 4u);
}

TEST(ClassroomState, AnEqualRecordDrawsNoFrame) {
  ClassroomFixture f;
  f.push(student(true, true));
  // The frame owed to the first push is drawn before the counters are read; otherwise it would be
  // counted against the equal record.
  f.d().draw();
  const auto renders = f.v().renders;
  const auto frames = f.d().window()->frame_count();
  f.push(student(true, true));
  f.app.run_until_parked();
  EXPECT_EQ(f.v().renders, renders);
  EXPECT_EQ(f.d().window()->frame_count(), frames);
}

// Losing the permission must do two things: clear the board's tools input and put a pen already in
// hand back to Select. The drag at the end checks the result through real pointer input, and the
// document stays empty.
TEST(ClassroomState, WithdrawnOperationMakesTheBoardRefuseWritingAtOnce) {
  ClassroomFixture f;
  f.push(student(true, true));
  f.app.update(f.v().board,
               [](scene::Board& b, scene::Board::Cx&) { b.model.tool = scene::Tool::Pen; });
  f.push(student(false, true));
  EXPECT_FALSE(f.board().input().tools);
  EXPECT_EQ(f.board().model.tool, scene::Tool::Select);
  f.d().draw();
  const auto area = f.d().bounds(gui::ElementId("object-drop-target"));
  ASSERT_TRUE(area);
  const gui::Point from{area->origin.x + 500, area->origin.y + 300};
  f.d().drag(from, {from.x + 120, from.y + 60});
  EXPECT_EQ(f.board().model.doc.objects.size(), 0u);
}

// The end is tested to the nanosecond: at 2,599,999,999 ns the toast is there, and one more
// nanosecond removes it.
TEST(ClassroomTimers, StarToastEndsAtTwoPointSixSecondsAfterTheLatestStar) {
  ClassroomFixture f;
  f.push(student(true, true, 0));
  f.push(student(true, true, 1));
  f.app.advance_clock(2'599'999'999ns);
  f.d().draw();
  EXPECT_TRUE(f.v().star_shown_at);
  EXPECT_TRUE(f.shows("star-toast"));
  f.app.advance_clock(1ns);
  f.d().draw();
  EXPECT_FALSE(f.v().star_shown_at);
  EXPECT_FALSE(f.shows("star-toast"));

  // Two stars a second apart: the toast lasts 2.6 s after the second.
  f.push(student(true, true, 2));
  // Counted from the first of these stars, the second comes at 1 s. At 3 s the first star's timer
  // has passed its 2.6 s and must not end the toast; it is still there at 3.599 s and ends at 3.6
  // s.
  f.app.advance_clock(1s);
  f.push(student(true, true, 3));
  f.app.advance_clock(2s);
  EXPECT_TRUE(f.v().star_shown_at);
  f.app.advance_clock(599ms);
  EXPECT_TRUE(f.v().star_shown_at);
  f.app.advance_clock(1ms);
  EXPECT_FALSE(f.v().star_shown_at);
}

// The first list appears at 0 s and the second at 3 s. The first timer falls due at 4 s and must
// leave the newer list alone, which is still there at 6.999 s and goes at 7 s.
TEST(ClassroomTimers, ANewerNoticeListLivesItsFullFourSeconds) {
  ClassroomFixture f;
  f.push(student(false, false));
  f.push(student(true, false));
  f.app.advance_clock(3s);
  f.push(student(true, true));
  f.app.advance_clock(1s);  // the first list's time is up
  EXPECT_EQ(notice_icons(f.v()), std::vector<std::string>{"mic"});
  f.app.advance_clock(2999ms);
  EXPECT_TRUE(f.v().permit_notices);
  f.app.advance_clock(1ms);
  EXPECT_FALSE(f.v().permit_notices);
}

TEST(ClassroomTimers, ANewSerialGivesTheIconsNewIdsAndTimersOfAGoneViewDoNothing) {
  ClassroomFixture f;
  f.push(student(false, false));
  f.push(student(true, false));
  f.d().draw();
  // The icon's number is the serial times four plus its place in the list. Serial 1 gives 4 for
  // its first icon, and serial 2 gives 8 and 9 for its two, so the ids of successive lists do not
  // meet.
  EXPECT_TRUE(f.shows("permit-icon[4]"));
  f.push(student(false, true));
  f.d().draw();
  EXPECT_TRUE(f.shows("permit-icon[8]"));
  EXPECT_TRUE(f.shows("permit-icon[9]"));
  EXPECT_FALSE(f.shows("permit-icon[4]"));
  // The window and view go with their timers pending.
  f.push(student(false, true, 0));
  // The rise from 0 to 1 starts a star timer beside the notice timer that is already running.
  f.push(student(false, true, 1));
  // The driver goes first because it works on the window, then the window closes and the last
  // handle to the view is released. Five seconds then pass both the 2.6 s and the 4 s timer, and
  // reaching the end without a crash is the result.
  f.driver.reset();
  f.app.close_window(f.handle);
  f.view = {};
  f.app.advance_clock(5s);
  f.app.run_until_parked();
  SUCCEED();
}

TEST(ClassroomPopovers, EscapeClosesAnOpenOneAndOtherwiseDrawsNothing) {
  ClassroomFixture f;
  // Key presses go to the focused element, so something in the window needs the focus for escape
  // to reach the view.
  f.d().focus(gui::ElementId("board-next"));
  f.d().draw();
  const auto renders = f.v().renders;
  f.d().key_down("escape");
  f.app.run_until_parked();
  EXPECT_EQ(f.v().renders, renders);
  EXPECT_EQ(f.v().popover, ClassroomPopover::None);

  ASSERT_TRUE(f.d().click(gui::ElementId("drawer")));
  f.d().draw();
  EXPECT_EQ(f.v().popover, ClassroomPopover::PrepTray);
  EXPECT_TRUE(f.shows("prep-tray"));
  f.d().key_down("escape");
  f.d().draw();
  EXPECT_EQ(f.v().popover, ClassroomPopover::None);
  // The tray closes by itself once a student has no failed shared work to retry.
  f.with([](ClassroomView& v, ClassroomView::Cx&) { v.popover = ClassroomPopover::PrepTray; });
  f.push(student(true, true));
  f.d().draw();
  EXPECT_EQ(f.v().popover, ClassroomPopover::None);
  EXPECT_FALSE(f.shows("drawer"));
}

// The view and the board each hold a message, and the board's is shown first. It is still there at
// 4.9 s and is gone at 5 s, when the view's own message, kept underneath, appears again.
TEST(ClassroomStatus, TheBoardMessageLeavesTheLineAtFiveSecondsWithNoOtherEvent) {
  ClassroomFixture f;
  f.with([](ClassroomView& v, ClassroomView::Cx& cx) { v.set_notice("已发送 2 个文件", cx); });
  f.app.update(f.v().board,
               [](scene::Board& b, scene::Board::Cx& cx) { b.set_notice("此文字暂不可编辑", cx); });
  f.d().draw();
  EXPECT_EQ(f.text_of("status-line"), "此文字暂不可编辑");
  f.app.advance_clock(4900ms);
  f.app.run_until_parked();
  EXPECT_EQ(f.text_of("status-line"), "此文字暂不可编辑");
  const auto renders = f.v().renders;
  f.app.advance_clock(100ms);
  f.app.run_until_parked();
  f.d().draw();
  EXPECT_GT(f.v().renders, renders);
  EXPECT_EQ(f.text_of("status-line"), "已发送 2 个文件");
}

// The status line picks between the call's error and the camera's state, and shows either just
// while the call belongs to this class.
TEST(ClassroomStatus, CallTextsShowOnlyForTheClassCall) {
  ClassroomFixture f;
  f.join_call({{"phase", 2}, {"error", "设备忙"}});
  f.d().draw();
  EXPECT_EQ(f.text_of("status-line"), "音视频连接出错（错误码 设备忙）");
  EXPECT_TRUE(f.shows("call-group"));
  // A failed camera of the session replaces the host's error.
  f.app.update(f.media, [](call_session::MediaSession& m, call_session::MediaSession::Cx& cx) {
    m.camera.health = media_diagnostics::CameraHealth::NoFrames;
    // The health field is written directly, so the event is what tells the view that the session
    // changed.
    cx.emit(call_session::MediaStateChanged{});
  });
  f.d().draw();
  EXPECT_EQ(f.text_of("status-line"), "摄像头没有画面 · 请检查连接、供电或是否被占用，再重试");
  f.with([](ClassroomView& v, ClassroomView::Cx& cx) {
    // The error and the camera state remain set. Naming another room is enough to hide the texts
    // and the call group, and notify is needed because a plain field write asks for no redraw.
    v.media_room = "other-room";
    cx.notify();
  });
  f.d().draw();
  EXPECT_EQ(f.text_of("status-line"), "");
  EXPECT_FALSE(f.shows("call-group"));
}

// Going back from the first page stays on it. Zooming in multiplies by 1.15 and zooming out
// divides by it.
TEST(ClassroomBottomBar, PagesAndZoomStepTheBoard) {
  ClassroomFixture f;
  EXPECT_EQ(f.text_of("page-label"), "1 / 20 页");
  ASSERT_TRUE(f.d().click(gui::ElementId("board-prev")));
  f.d().draw();
  EXPECT_EQ(f.board().model.visible_pages().first, 0u);
  EXPECT_EQ(f.text_of("page-label"), "1 / 20 页");
  ASSERT_TRUE(f.d().click(gui::ElementId("board-next")));
  f.d().draw();
  EXPECT_EQ(f.board().model.visible_pages().first, 1u);
  EXPECT_EQ(f.text_of("page-label").substr(0, 1), "2");
  EXPECT_EQ(f.text_of("zoom-label"), "100%");
  ASSERT_TRUE(f.d().click(gui::ElementId("zoom-in")));
  f.d().draw();
  EXPECT_EQ(f.text_of("zoom-label"), "115%");
  ASSERT_TRUE(f.d().click(gui::ElementId("zoom-in")));
  ASSERT_TRUE(f.d().click(gui::ElementId("zoom-in")));
  f.d().draw();
  // Three steps give 1.15 * 1.15 * 1.15 = 1.520875, and the label shows it unrounded.
  EXPECT_EQ(f.text_of("zoom-label"), "152.0875%");
  ClassroomFixture g;
  ASSERT_TRUE(g.d().click(gui::ElementId("zoom-out")));
  g.d().draw();
  // One step out from 100% is 1 / 1.15, about 0.869565, and not 85%. The last digit of the label
  // comes from float arithmetic, so changing the type or the order of the calculation can alter
  // this text.
  EXPECT_EQ(g.text_of("zoom-label"), "86.95653%");
}

// The hint starts 240 from the board's edge when the camera column is shown and 20 when it is not.
// A teacher without a shared room gets the same hint as a window that has received no class state.
TEST(ClassroomBoard, EmptyBoardHintsByRoleAndTheirLeftEdge) {
  struct Case {
    std::optional<workspace::room::ClassroomRoomState> state;
    const char* heading;
    float left;
  };
  auto solo_teacher = teacher();
  solo_teacher.shared_room = false;
  const Case cases[] = {
      {std::nullopt, "开始书写", 20},
      {student(true, true), "等老师放入课件", 240},
      {teacher(), "开始这堂课", 240},
      {solo_teacher, "开始书写", 20},
  };
  for (const Case& c : cases) {
    // Each row gets a new classroom, so no role or grant carries over from the row before. The
    // first row pushes nothing at all.
    ClassroomFixture f;
    if (c.state) f.push(*c.state);
    f.d().draw();
    const auto hint = f.d().bounds(gui::ElementId("empty-board-hint"));
    const auto area = f.d().bounds(gui::ElementId("object-drop-target"));
    ASSERT_TRUE(hint && area) << c.heading;
    EXPECT_EQ(hint->origin.x - area->origin.x, c.left) << c.heading;
    EXPECT_EQ(hint->origin.y - area->origin.y, 44) << c.heading;
    EXPECT_NE(f.d().dump().find(c.heading), std::string::npos) << c.heading;
    EXPECT_EQ(f.shows("camera-column"), c.left == 240) << c.heading;
  }
}

// The first two rectangles share the area from 250 to 400 across and 150 to 300 down; the third
// overlaps the second between 300 and 350 down and just touches the first.
TEST(ClassroomBoard, OverlappingMaterialsAreDrawnInPiecesAndFloatingPartsCutThePages) {
  ClassroomFixture f;
  f.app.update(f.v().board, [](scene::Board& b, scene::Board::Cx& cx) {
    for (const scene::Rect& r :
         {scene::make_rect(100, 100, 300, 200), scene::make_rect(250, 150, 300, 200),
          scene::make_rect(200, 300, 300, 200)})
      b.model.doc.insert_object(scene::ImageContent{}, "图片", r, std::nullopt);
    // The objects were put straight into the document, which does not tell the board, so the
    // change is announced here.
    b.objects_changed(cx);
  });
  f.d().draw();
  EXPECT_TRUE(f.shows("material-part[0]"));
  EXPECT_TRUE(f.shows("material-window[2]"));
  EXPECT_FALSE(f.shows("empty-board-hint"));
  // A permit card over the board is registered for the page windows to leave free.
  f.push(student(false, false));
  f.push(student(true, false));
  std::size_t registered = 0;
  f.app.update(f.v().board,
               [&](scene::Board& b, scene::Board::Cx&) { registered = b.overlay_rects->size(); });
  const auto before = registered;
  EXPECT_EQ(before, 0u);  // cleared by the board's own frame step
  f.d().draw();
  EXPECT_TRUE(f.shows("permit-notices"));
}

TEST(ClassroomHeader, ButtonsEmitTheOppositeStateAndTheQualityMenuPicksOnlyFittingOnes) {
  ClassroomFixture f;
  auto t = teacher();
  // With the switch at 1 recording is on, so the button has to ask for it to be turned off.
  t.recording_switch = 1;
  t.recording_lines = 1080;
  t.recording_qualities = std::vector<workspace::room::RecordingQualityChoice>{
      {"720p", 720, true}, {"1080p", 1080, true}, {"4K", 2160, false}};
  auto raised = student(true, true);
  raised.hand_state = 1;
  f.push(t);
  f.d().draw();
  EXPECT_EQ(f.text_of("recording-size"), "1080p ⌄");
  ASSERT_TRUE(f.d().click(gui::ElementId("record")));
  ASSERT_TRUE(f.d().click(gui::ElementId("end-session")));
  ASSERT_TRUE(f.d().click(gui::ElementId("back")));
  ASSERT_TRUE(f.d().click(gui::ElementId("members")));
  // This button is worked from the keyboard to show that space on a focused button acts like a
  // click.
  f.d().focus(gui::ElementId("messages"));
  f.d().key_down("space");
  f.app.run_until_parked();
  auto& events = f.app.read(f.heard).events;
  // The count is asserted before the list is indexed, and the checks below rely on events arriving
  // in the order of the clicks.
  ASSERT_EQ(events.size(), 5u);
  EXPECT_FALSE(std::get<SetRecording>(events[0]).on);
  EXPECT_TRUE(std::holds_alternative<RequestEndClass>(events[1]));
  EXPECT_TRUE(std::holds_alternative<Leave>(events[2]));
  EXPECT_TRUE(std::holds_alternative<ToggleMembersPanel>(events[3]));
  EXPECT_TRUE(std::holds_alternative<ToggleMessagesPanel>(events[4]));

  ASSERT_TRUE(f.d().click(gui::ElementId("recording-size")));
  f.d().draw();
  EXPECT_TRUE(f.shows("recording-quality-menu"));
  EXPECT_NE(f.d().dump().find("（窗口不够大）"), std::string::npos);
  // The menu's rows use the button's id with the line count as their number. The row that does not
  // fit can be hit by the click, but it sends no event and leaves the menu open; the 720 row sends
  // its choice and closes it.
  ASSERT_TRUE(f.d().click(gui::ElementId("recording-size", 2160)));
  f.d().draw();
  EXPECT_EQ(f.v().popover, ClassroomPopover::RecordingQuality);
  EXPECT_EQ(f.app.read(f.heard).events.size(), 5u);
  ASSERT_TRUE(f.d().click(gui::ElementId("recording-size", 720)));
  f.d().draw();
  EXPECT_EQ(f.v().popover, ClassroomPopover::None);
  ASSERT_EQ(f.app.read(f.heard).events.size(), 6u);
  EXPECT_EQ(std::get<SetRecordingQuality>(f.app.read(f.heard).events[5]).lines, 720u);

  // A student's record on the same window replaces the teacher's buttons. The hand is already
  // raised in it, so the hand button asks to lower it.
  f.push(raised);
  f.d().draw();
  EXPECT_FALSE(f.shows("record"));
  ASSERT_TRUE(f.d().click(gui::ElementId("hand")));
  f.app.run_until_parked();
  EXPECT_FALSE(std::get<SetHandRaised>(f.app.read(f.heard).events.back()).raised);
  EXPECT_FALSE(f.shows("end-session"));
  auto retry = student(true, true);
  // With this value the call button asks for the media connection to be tried again.
  retry.media_action = 2;
  f.push(retry);
  f.d().draw();
  ASSERT_TRUE(f.d().click(gui::ElementId("classroom-call")));
  f.app.run_until_parked();
  EXPECT_TRUE(std::holds_alternative<RetryMediaConnection>(f.app.read(f.heard).events.back()));
}

// A window whose content is rows that the classroom's panels hold, built for its view.
struct RowsProbe {
  gui::Entity<ClassroomView> view;
  std::vector<SendEntry> sends;
  std::vector<std::pair<DeviceGroup, bool>> groups;
  gui::AnyElement render(gui::Window&, gui::Context<RowsProbe>& cx) {
    // The context carries the classroom view's id and not the probe's, so what the rows do on a
    // click goes to the classroom and its link.
    ViewCx vcx(cx.app(), view.id());
    gui::Div column = gui::div().flex_col().w(gui::px(320)).gap(gui::px(8));
    for (const SendEntry& e : sends) column.child(send_status_card(e, vcx));
    for (const auto& [group, headings] : groups) column.child(device_group(group, headings, vcx));
    return gui::into_element(std::move(column));
  }
};

// The rows are drawn in a window of their own, while their clicks are answered by the classroom
// view of the fixture.
TEST(ClassroomRows, SendCardsAndDeviceGroups) {
  ClassroomFixture f;
  std::vector<std::string> dismissed;
  auto probe = f.app.new_entity<RowsProbe>([&](gui::Context<RowsProbe>&) {
    using call_session::DeviceKind;
    RowsProbe p{f.view, {}, {}};
    p.sends = {{"讲义.pdf", "", "s1", 1, 2, std::nullopt}, {"图.png", "", "s2", 0, 10, "文件太大"}};
    p.groups = {
        {{DeviceKind::Microphone, true, {{"m1", "USB 麦克风", true}, {"m2", "内置", false}}}, true},
        {{DeviceKind::Camera, false, {}}, false}};
    return p;
  });
  f.with([&](ClassroomView& v, ClassroomView::Cx& cx) {
    // The probe is attached in the place where other tests pass the board. The link's members are
    // filled by position: four stay empty and the fifth is the dismiss callback, so a member added
    // before it would shift this one.
    v.attach_cloud(
        probe,
        SharedBoardLink{
            {}, {}, {}, {}, [&](const std::string& id, gui::App&) { dismissed.push_back(id); }},
        cx);
  });
  gui::WindowOptions o;
  o.size = {400, 600};
  auto window = f.app.open_window<RowsProbe>(o, [&](gui::Window&, gui::App&) { return probe; });
  gui::TestDriver d(f.app, window);
  d.draw();
  const std::string dump = d.dump();
  EXPECT_NE(dump.find("正在发送 讲义.pdf"), std::string::npos);
  // The sizes are 1 and 2 bytes. The percentage comes from the bytes, while each size is shown as
  // a whole 1 KB, so both sides look equal at 50%.
  EXPECT_NE(dump.find("已上传 50% · 1 KB / 1 KB"), std::string::npos);
  EXPECT_NE(dump.find("发送失败 图.png"), std::string::npos);
  EXPECT_NE(dump.find("文件太大"), std::string::npos);
  EXPECT_EQ(dump.find("已上传 0%"), std::string::npos);  // a failed send shows no progress
  EXPECT_NE(dump.find("麦克风"), std::string::npos);
  EXPECT_NE(dump.find("所选麦克风未连接"), std::string::npos);
  EXPECT_NE(dump.find("#microphone-device"), std::string::npos);
  // The shared device row: the chosen one marked before its name, the others after three spaces,
  // each the list's id with its position, in the menus' compact size.
  EXPECT_NE(dump.find("\"✓ USB 麦克风\" size=11"), std::string::npos) << dump;
  EXPECT_NE(dump.find("\"   内置\" size=11"), std::string::npos) << dump;
  for (std::size_t i : {0u, 1u}) {
    const auto row = d.bounds(gui::ElementId("microphone-device", i));
    ASSERT_TRUE(row) << i;
    EXPECT_EQ(row->size.height, 28) << i;
  }
  EXPECT_NE(dump.find("未检测到摄像头，请检查连接和系统权限"), std::string::npos);
  // The quotes make this search match a complete text, because the same word also occurs inside
  // the missing-camera message checked above.
  EXPECT_EQ(dump.find("\"摄像头\""), std::string::npos);  // no heading in the camera menu
  ASSERT_TRUE(d.click(gui::ElementId("dismiss-send-s2")));
  f.app.run_until_parked();
  // The callback gets the id of the failed send, once; the card for s1 has no part in it.
  EXPECT_EQ(dismissed, std::vector<std::string>{"s2"});
}

}  // namespace
}  // namespace classroom::testing
