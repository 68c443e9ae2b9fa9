// Screen sharing in the classroom window over the scripted call backend: the picker of the
// listed sources starts the share of a picked one, the own card stops it, and someone else's
// share shows over the board under its sharer's name.
#include <gtest/gtest.h>

#include "classroom_fixture.hpp"
#include "desktop/classroom/call_controls.hpp"

namespace classroom::testing {
namespace {

using base::json::Json;

// Runs the classroom window against a scripted call backend and checks three outcomes of a click
// or status change: the commands the backend logged, the elements drawn, and the view's popover.
// The derived fixture fills the source list and opens the picker directly, while the last two
// tests go through the share button or its handler. The order matters: a status is scripted and
// applied, pending work is run, and a draw follows before elements are looked up or clicked.
struct Sharing : ClassroomFixture {
  void list_sources() {
    backend->sources.sources = {{"屏幕 1", std::nullopt, false}, {"记事本", std::nullopt, true}};
    backend->sources.permission = true;
    app.update(media, [](call_session::MediaSession& m, call_session::MediaSession::Cx& cx) {
      m.refresh_screen_sources(cx);
    });
    // The listing answers on the event loop, so it has to run before the picker opens; otherwise
    // the picker would have no sources to draw.
    app.run_until_idle();
    with([](ClassroomView& v, ClassroomView::Cx& cx) {
      v.open_popover(ClassroomPopover::ScreenPicker, cx);
    });
    d().draw();
  }
};

TEST(ClassroomScreenShare, APickedSourceStartsItsShareAndThePickerCloses) {
  Sharing f;
  f.join_call(Json{{"phase", 2}});
  f.list_sources();
  ASSERT_TRUE(f.shows("screen-picker"));
  EXPECT_TRUE(f.d().bounds(gui::ElementId("screen-source", 1)).has_value());
  // Clearing the log here limits the comparison below to what the click itself sends, leaving out
  // the commands of the join.
  f.backend->log.clear();
  // Index 1 is the second listed source, and the same index reaches the backend as "share 1".
  ASSERT_TRUE(f.d().click(gui::ElementId("screen-source", 1)));
  f.d().draw();
  EXPECT_EQ(f.backend->commands(), std::vector<std::string>{"share 1"});
  EXPECT_EQ(f.v().popover, ClassroomPopover::None);
  EXPECT_FALSE(f.shows("screen-picker"));

  // "取消" closes it and drops the list.
  f.list_sources();
  ASSERT_TRUE(f.d().click(gui::ElementId("close-screen-picker")));
  f.d().draw();
  f.app.run_until_idle();
  f.d().draw();
  EXPECT_FALSE(f.shows("screen-picker"));
  EXPECT_FALSE(f.app.read(f.media).screen_sources);
}

TEST(ClassroomScreenShare, TheOwnCardStopsTheShareAndARemoteShareNamesItsSharer) {
  Sharing f;
  // The own share comes from the call's status here, not from a click, so the card has to draw its
  // name from "screenName".
  f.join_call(Json{{"phase", 2}, {"sharing", true}, {"screenName", "记事本"}});
  f.d().draw();
  ASSERT_TRUE(f.shows("own-share"));
  EXPECT_NE(f.d().dump().find("「记事本」"), std::string::npos);
  f.backend->log.clear();
  ASSERT_TRUE(f.d().click(gui::ElementId("stop-share")));
  EXPECT_EQ(f.backend->commands(), std::vector<std::string>{"stop-share"});

  // The class lists one member, so "u-teacher" resolves to the label 老师 while "u-someone" matches
  // no row and falls back to 对方.
  workspace::room::ClassroomRoomState state;
  workspace::room::LiveParticipant teacher;
  teacher.vendor_user_id = "u-teacher";
  teacher.label = "老师";
  state.participants.push_back(teacher);
  f.push(state);
  for (const auto& [sharer, caption] : std::vector<std::pair<std::string, std::string>>{
           {"u-teacher", "老师正在共享屏幕"}, {"u-someone", "对方正在共享屏幕"}}) {
    f.app.update(f.media, [&](call_session::MediaSession& m, call_session::MediaSession::Cx& cx) {
      f.backend->script = Json{{"phase", 2}, {"remoteScreen", sharer}};
      m.apply_status(cx);
    });
    f.d().draw();
    ASSERT_TRUE(f.shows("remote-share")) << sharer;
    const std::string dump = f.d().dump();
    EXPECT_NE(dump.find(caption), std::string::npos) << sharer;
    // The opposite caption must be absent. In the second pass this also catches the first sharer's
    // caption being left on screen.
    EXPECT_EQ(dump.find(sharer == "u-teacher" ? "对方正在共享屏幕" : "老师正在共享屏幕"),
              std::string::npos)
        << sharer;
    // No frame is supplied for the shared screen, so the view shows its waiting text.
    EXPECT_NE(f.d().dump().find("正在接收共享画面…"), std::string::npos);
  }
}

TEST(ClassroomScreenShare, TheHeaderButtonListsStopsOrWaitsByWhoShares) {
  EXPECT_EQ(share_hint(false, false), "共享屏幕");
  EXPECT_EQ(share_hint(false, true), "对方正在共享屏幕");
  EXPECT_EQ(share_hint(true, false), "结束共享");
  const struct {
    const char* name;
    Json status;
    bool allowed, shown, picker;
    std::vector<std::string> commands;
  } cases[] = {
      {"idle: lists, then opens the picker", {{"phase", 2}}, true, true, true, {}},
      {"sharing: stops", {{"phase", 2}, {"sharing", true}}, true, true, false, {"stop-share"}},
      {"another shares: nothing",
       {{"phase", 2}, {"remoteScreen", "u-other"}},
       true,
       true,
       false,
       {}},
      {"not allowed: no button", {{"phase", 2}}, false, false, false, {}},
  };
  // A fresh window for each case keeps one case's share, listing or popover from reaching the
  // next.
  for (const auto& c : cases) {
    Sharing f;
    f.backend->sources.sources = {{"屏幕 1", std::nullopt, false}};
    f.backend->sources.permission = true;
    f.join_call(c.status);
    f.app.update(f.media, [&](call_session::MediaSession& m, call_session::MediaSession::Cx&) {
      m.screen_allowed = c.allowed;
    });
    f.d().draw();
    ASSERT_EQ(f.shows("share-screen"), c.shown) << c.name;
    if (!c.shown) continue;
    f.backend->log.clear();
    ASSERT_TRUE(f.d().click(gui::ElementId("share-screen"))) << c.name;
    f.app.run_until_idle();
    f.d().draw();
    f.d().draw();
    // The idle case expects no command at all: listing the sources leaves no entry among the
    // commands, unlike stopping a share.
    EXPECT_EQ(f.backend->commands(), c.commands) << c.name;
    EXPECT_EQ(f.shows("screen-picker"), c.picker) << c.name;
    EXPECT_EQ(f.v().popover == ClassroomPopover::ScreenPicker, c.picker) << c.name;
    if (!c.picker) {
      EXPECT_FALSE(f.app.read(f.media).screen_sources) << c.name << ": nothing listed";
    }
  }
}

TEST(ClassroomScreenShare, AListThatArrivesAfterAnotherPopoverOpenedOpensNoPicker) {
  Sharing f;
  f.backend->sources.sources = {{"屏幕 1", std::nullopt, false}};
  f.backend->sources.permission = true;
  f.join_call(Json{{"phase", 2}});
  f.d().draw();
  f.with([](ClassroomView& v, ClassroomView::Cx& cx) { v.press_share_screen(cx); });
  // Confirms the listing is still pending; if it had already answered, the test would not exercise
  // a late list.
  ASSERT_TRUE(f.app.read(f.media).listing_screen_sources());
  // The camera menu opens before the listing answers.
  f.with([](ClassroomView& v, ClassroomView::Cx& cx) {
    v.open_popover(ClassroomPopover::CameraDevices, cx);
  });
  // The answer arrives during this run, when the camera menu already holds the popover.
  f.app.run_until_idle();
  f.d().draw();
  f.app.run_until_idle();
  f.d().draw();
  EXPECT_EQ(f.v().popover, ClassroomPopover::CameraDevices);
  EXPECT_FALSE(f.shows("screen-picker"));
  EXPECT_FALSE(f.app.read(f.media).screen_sources) << "the late list is dropped";
  // Closing the menu later does not bring the picker up.
  f.with([](ClassroomView& v, ClassroomView::Cx& cx) { (void)v.close_popover(cx); });
  f.d().draw();
  EXPECT_FALSE(f.shows("screen-picker"));
}

}  // namespace
}  // namespace classroom::testing
