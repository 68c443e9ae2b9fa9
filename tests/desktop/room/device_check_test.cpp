// The device check before class: its status rules as tables of facts, and the card in an
// offscreen window over the scripted call backend, driven by presses in the element tree.
#include <gtest/gtest.h>

#include "desktop/check_support/failure.hpp"
#include "desktop/gui/testing/tree_dump.hpp"
#include "desktop/room/device_check.hpp"
#include "desktop/room/device_list_check.hpp"
#include "room_fixture.hpp"

namespace room::testing {
namespace {

using call_session::DeviceKind;

// The facts of a connected call with the rest at their defaults, as the starting point for most
// rows.
DeviceCheckFacts joined() {
  DeviceCheckFacts f;
  f.joined = true;
  return f;
}

// Applies a change to a copy of the joined facts, so that a row names only the facts it is about.
template <class F>
DeviceCheckFacts joined_with(F change) {
  DeviceCheckFacts f = joined();
  change(f);
  return f;
}

TEST(DeviceCheck, TheRowsReadTheFactsFirstRuleFirst) {
  struct Case {
    const char* name;
    DeviceCheckFacts facts;
    // Each row carries the rule it tests, so one table covers the camera, the microphone, the
    // speaker and the network.
    CheckStatus (*rule)(const DeviceCheckFacts&);
    CheckStatus want;
  };
  const auto camera = camera_status;
  const auto mic = microphone_status;
  const auto net = network_status;
  // Many rows set a second fact that would give another text by itself. They pass only if the
  // rules are tried in the right order, so a reordering of the rules shows up here.
  const std::vector<Case> cases = {
      {"camera before the call, connecting",
       DeviceCheckFacts{.connecting = true},
       camera,
       {2, "等待音视频连接…"}},
      {"camera before the call", DeviceCheckFacts{}, camera, {2, "尚未连接"}},
      {"camera withdrawn",
       joined_with([](auto& f) {
         // State 6 alone would say that no camera was found, but the teacher's ban is reported
         // first.
         f.camera_permitted = false;
         f.camera_state = 6;
       }),
       camera,
       {0, "老师已禁止摄像头"}},
      {"camera 6",
       joined_with([](auto& f) {
         // The camera counts as switched on here, and the missing device still decides the text.
         f.camera_state = 6;
         f.camera_on = true;
       }),
       camera,
       {0, "未检测到摄像头"}},
      {"camera 7",
       joined_with([](auto& f) { f.camera_state = 7; }),
       camera,
       {0, "所选摄像头未连接"}},
      {"camera 8",
       joined_with([](auto& f) { f.camera_state = 8; }),
       camera,
       {0, "无法启用所选摄像头"}},
      {"camera 9", joined_with([](auto& f) { f.camera_state = 9; }), camera, {0, "摄像头没有画面"}},
      {"camera 10",
       joined_with([](auto& f) { f.camera_state = 10; }),
       camera,
       {0, "摄像头画面已中断"}},
      {"camera 11",
       joined_with([](auto& f) {
         // On and with a picture, which would read as normal, but state 11 comes before that.
         f.camera_state = 11;
         f.camera_on = true;
         f.preview = true;
       }),
       camera,
       {0, "摄像头已关闭"}},
      {"camera on with a picture",
       joined_with([](auto& f) {
         f.camera_state = 5;
         f.camera_on = true;
         f.preview = true;
       }),
       camera,
       {1, "画面正常"}},
      {"camera 3 on without a picture",
       joined_with([](auto& f) {
         // Switched on without a preview means still opening, not a fault: the fault texts above
         // come from states 6 to 10.
         f.camera_state = 3;
         f.camera_on = true;
       }),
       camera,
       {2, "正在打开摄像头…"}},
      {"camera off",
       joined_with([](auto& f) { f.camera_state = 0; }),
       camera,
       {0, "已关闭，进入后可在视频区开启"}},
      {"mic before the call",
       DeviceCheckFacts{.connecting = true, .microphone_on = true},
       mic,
       {2, "等待音视频连接…"}},
      {"mic withdrawn",
       joined_with([](auto& f) {
         // The ban hides the missing selection, as choosing another microphone would not help.
         f.microphone_permitted = false;
         f.microphone_selection_missing = true;
       }),
       mic,
       {0, "老师已禁止开麦"}},
      {"mic selection missing",
       joined_with([](auto& f) {
         // A level of 50 would pass as being heard, so this row shows that the missing selection
         // is looked at before the level.
         f.microphone_selection_missing = true;
         f.microphone_on = true;
         f.level = 50;
       }),
       mic,
       {0, "所选麦克风未连接，请在下面重新选择"}},
      {"mic at 5",
       joined_with([](auto& f) {
         // The limit lies between 5 and 6: a level of 5 still asks the user to speak, and 6 counts
         // as being heard. Neither matters when the microphone is off, as the row with level 60
         // shows.
         f.microphone_on = true;
         f.level = 5;
       }),
       mic,
       {2, "说句话，看看音量条是否跳动"}},
      {"mic at 6",
       joined_with([](auto& f) {
         f.microphone_on = true;
         f.level = 6;
       }),
       mic,
       {1, "能听到你的声音"}},
      {"mic off", joined_with([](auto& f) { f.level = 60; }), mic, {0, "已静音"}},
      {"speaker before the test", DeviceCheckFacts{}, speaker_status, {2, "点右侧按钮播放测试音"}},
      {"no speaker found, test played",
       joined_with([](auto& f) {
         // With no speaker found, a played test proves nothing, so the row stays undecided. One
         // speaker is enough to confirm it.
         f.speakers = 0;
         f.speaker_test_played = true;
       }),
       speaker_status,
       {2, "未检测到扬声器，无法确认能否听到"}},
      {"one speaker found, test played",
       joined_with([](auto& f) {
         f.speakers = 1;
         f.speaker_test_played = true;
       }),
       speaker_status,
       {1, "已播放测试音，听到即正常"}},
      {"mic selection missing with none to choose",
       joined_with([](auto& f) {
         // With no microphone left, asking for another choice would lead nowhere, so the text asks
         // the user to connect one. With one available, as in the row after this, it points to the
         // list.
         f.microphone_on = true;
         f.microphone_selection_missing = true;
         f.microphones = 0;
       }),
       mic,
       {0, "未检测到麦克风，请连接麦克风"}},
      {"mic selection missing with another to choose",
       joined_with([](auto& f) {
         f.microphone_on = true;
         f.microphone_selection_missing = true;
         f.microphones = 1;
       }),
       mic,
       {0, "所选麦克风未连接，请在下面重新选择"}},
      {"speaker after the test",
       DeviceCheckFacts{.speaker_test_played = true},
       speaker_status,
       {1, "已播放测试音，听到即正常"}},
      {"network lost",
       joined_with([](auto& f) {
         // A good rtt from before the break is still there, and the lost connection comes ahead of
         // it.
         f.connected = false;
         f.rtt = 20;
       }),
       net,
       {0, "课堂连接中断，正在恢复"}},
      {"rtt 399 loss 14",
       joined_with([](auto& f) {
         // The highest values that still pass. Either limit alone fails the row: 400 ms without
         // loss, or 15% loss at 30 ms. An rtt of 0, or one set before the call is joined, gives no
         // figures at all but only "课堂已连接".
         f.rtt = 399;
         f.down_loss = 14;
       }),
       net,
       {1, "延迟 399 ms · 丢包 14%"}},
      {"rtt 400", joined_with([](auto& f) { f.rtt = 400; }), net, {0, "延迟 400 ms · 丢包 0%"}},
      {"loss 15",
       joined_with([](auto& f) {
         f.rtt = 30;
         f.down_loss = 15;
       }),
       net,
       {0, "延迟 30 ms · 丢包 15%"}},
      {"rtt 0", joined_with([](auto& f) { f.rtt = 0; }), net, {1, "课堂已连接"}},
      {"rtt before the call", DeviceCheckFacts{.rtt = 30}, net, {1, "课堂已连接"}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.rule(c.facts), c.want) << c.name;
  EXPECT_EQ(call_text(joined()), "音视频已连接");
  // A call that is neither joined nor connecting gets a text of its own, so the three lines cover
  // each outcome once.
  EXPECT_EQ(call_text(DeviceCheckFacts{.connecting = true}), "正在连接音视频…");
  EXPECT_EQ(call_text(DeviceCheckFacts{}), "音视频未连接");
}

// A device list in the form the host reports it, an array of objects with id and name, in the
// order given.
Json devices(std::initializer_list<std::pair<const char*, const char*>> list) {
  Json out = Json::array();
  for (const auto& [id, name] : list) out.push_back(Json{{"id", id}, {"name", name}});
  return out;
}

// A room whose device check is waiting to be done, held at the point where the call is still
// connecting. join() lets the host connect, and host() feeds it further reports. Both draw
// afterwards, so a test can look at the window straight away.
struct Check : RoomFixture {
  // The first frame asks for the grant; the host is still connecting when the card is first seen.
  Check() {
    with([](RoomView& v, RoomView::Cx& cx) {
      v.device_check_pending = true;
      cx.notify();
    });
    // The phase is set before the grant is offered. Otherwise the join could go on at once and the
    // waiting texts would not be seen.
    shared->join_phase = 1;
    script(offer(std::chrono::seconds(100)));
    draw();
  }
  void draw() {
    // Queued work is finished before drawing, so that the frame shows its result.
    app.run_until_idle();
    driver->draw();
  }
  // The host connects.
  void join() { host(Json{{"phase", 2}}); }
  // The host reports more.
  void host(const Json& patch) {
    // Merges the patch into what the host already reports: keys that it does not name keep their
    // values, so the phase from join() survives later calls.
    backend->script.update(patch);
    // Has the session take up the new report at once, without waiting for time to pass.
    app.update(media, [](call_session::MediaSession& m, call_session::MediaSession::Cx& cx) {
      m.apply_status(cx);
    });
    draw();
  }
  bool shows(const std::string& id) {
    // An element that was not drawn in the last frame has no bounds, so this asks about the window
    // as drawn, not about the view's fields.
    return driver->bounds(gui::ElementId(gui::SharedString(id))).has_value();
  }
  bool click(const std::string& id) {
    // The result is kept before the redraw. It tells whether the press met the element, not
    // whether the element acted on it, since a cover above it may take the press.
    const bool hit = driver->click(gui::ElementId(gui::SharedString(id)));
    draw();
    return hit;
  }
  std::string text(const std::string& id) { return gui::testing::text_in_dump(driver->dump(), id); }
  void set_notice(std::string notice) {
    with([&](RoomView& v, RoomView::Cx& cx) {
      // Set directly on the view, as no event of the scripted host is needed for the text.
      v.call.notice = std::move(notice);
      cx.notify();
    });
    draw();
  }
  // Searches the whole window and not only the card, so the words must not appear elsewhere in it.
  bool says(std::string_view words) { return driver->dump().find(words) != std::string::npos; }
};

TEST(DeviceCheckCard, BeforeTheCallOnlyTheWaitingTextsAndTheEnterButtonShow) {
  Check f;
  ASSERT_TRUE(f.shows("device-check-card"));
  EXPECT_TRUE(f.says("正在连接音视频…"));  // a join is wanted from the start
  EXPECT_TRUE(f.says("等待音视频连接…"));
  EXPECT_FALSE(f.shows("check-mic"));
  EXPECT_FALSE(f.shows("check-camera"));
  EXPECT_TRUE(f.shows("speaker-test"));
  EXPECT_TRUE(f.shows("enter-classroom"));
  EXPECT_TRUE(f.says("进入课堂后仍可在视频区切换摄像头、麦克风和扬声器。"));
  // The notice takes the place of the hint about switching devices later, so the hint must be
  // gone.
  f.set_notice("正在连接音视频…");
  EXPECT_FALSE(f.says("进入课堂后仍可在视频区切换摄像头、麦克风和扬声器。"));
}

TEST(DeviceCheckCard, AJoinedCallShowsThePictureTheLevelAndTheSwitches) {
  Check f;
  f.join();
  ASSERT_TRUE(f.in_call());
  // The frame is there before the report that the camera is on, so that the draw within host()
  // already finds a picture. Without one the row would say that the camera is opening.
  f.backend->camera_frames["u1"] = call_session::testing::solid_frame(1, 64, 36, 200);
  // A level of 40 is above the limit of 5, and 80 ms with 2% loss is within both network limits,
  // so the three rows turn out good.
  f.host(Json{{"camera", true}, {"mic", true}, {"micVolume", 40}, {"rtt", 80}, {"downLoss", 2}});
  EXPECT_TRUE(f.says("音视频已连接"));
  EXPECT_TRUE(f.says("画面正常"));
  EXPECT_TRUE(f.says("能听到你的声音"));
  EXPECT_TRUE(f.says("延迟 80 ms · 丢包 2%"));
  // The buttons name what a press will do, so a running microphone offers to be switched off.
  EXPECT_EQ(f.text("check-mic"), "关闭麦克风");
  EXPECT_EQ(f.text("check-camera"), "关闭摄像头");

  // Drops what joining has logged, so that the comparison below sees the two presses alone.
  f.backend->log.clear();
  ASSERT_TRUE(f.click("check-mic"));
  ASSERT_TRUE(f.click("check-camera"));
  EXPECT_EQ(f.backend->commands(), (std::vector<std::string>{"mic 0", "camera 0"}));

  // Withdrawn: the camera cannot come back from here, the microphone still can.
  f.app.update(f.media, [](call_session::MediaSession& m, call_session::MediaSession::Cx& cx) {
    // Changed on the session itself and not through the host's report. The microphone's permission
    // is left as it was.
    m.camera_allowed = false;
    cx.notify();
  });
  // With both off, the microphone's button turns into the one that switches it on, while the
  // camera has no button at all.
  f.host(Json{{"camera", false}, {"mic", false}});
  EXPECT_TRUE(f.says("老师已禁止摄像头"));
  EXPECT_FALSE(f.shows("check-camera"));
  EXPECT_EQ(f.text("check-mic"), "开启麦克风");
}

TEST(DeviceCheckCard, ThePickerOpensOneListAtATimeAndClosesOnChoiceOrAPressOutside) {
  Check f;
  f.join();
  // No speaker list is given, to set a kind without devices beside one with a single entry and one
  // with two.
  f.host(Json{{"micDevices", devices({{"built-in", "内建麦克风"}, {"headset", "USB 耳机麦克风"}})},
              {"micSelectedId", "built-in"},
              {"cameraDevices", devices({{"cam", "UGREEN Camera 2K"}})},
              {"cameraSelectedId", "cam"}});
  EXPECT_TRUE(f.shows("pick-camera-device"));    // one entry still gets the button
  EXPECT_FALSE(f.shows("pick-speaker-device"));  // none: only the label
  EXPECT_TRUE(f.says("系统默认扬声器"));

  ASSERT_TRUE(f.click("pick-microphone-device"));
  EXPECT_EQ(f.v().device_picker, DeviceKind::Microphone);
  ASSERT_TRUE(f.shows("microphone-device"));
  EXPECT_TRUE(f.says("✓ 内建麦克风"));
  EXPECT_TRUE(f.says("   USB 耳机麦克风"));

  // A press outside the list closes only the list: the press reaches nothing else.
  ASSERT_TRUE(f.click("enter-classroom"));
  EXPECT_FALSE(f.v().device_picker);
  // The press did meet the button's place, yet the check is still pending, so the button itself
  // did not act.
  EXPECT_TRUE(f.v().device_check_pending);
  ASSERT_TRUE(f.click("pick-camera-device"));
  EXPECT_EQ(f.v().device_picker, DeviceKind::Camera);
  EXPECT_FALSE(f.shows("microphone-device"));
  ASSERT_TRUE(f.click("pick-camera-device"));  // the same button again
  EXPECT_FALSE(f.v().device_picker);

  ASSERT_TRUE(f.click("pick-microphone-device"));
  f.backend->log.clear();
  // The index picks the entry within the list, counted from 0, so this is the headset and not the
  // microphone already selected.
  ASSERT_TRUE(f.driver->click(gui::ElementId(gui::SharedString("microphone-device"), 1)));
  f.draw();
  // The choice sends exactly one command, with the id of the device and not its name, and closes
  // the list.
  EXPECT_EQ(f.backend->commands(), std::vector<std::string>{"select-mic headset"});
  EXPECT_FALSE(f.v().device_picker);
  EXPECT_FALSE(f.shows("microphone-device"));

  // Escape closes the whole check and leaves the list as it was. The press on the button went
  // no further than the cover: the board beneath neither took the press nor the focus.
  ASSERT_TRUE(f.click("pick-microphone-device"));
  f.driver->key_down("escape");
  f.draw();
  EXPECT_FALSE(f.v().device_check_pending);
  // The picker field keeps its value although nothing of it is drawn, so code that reads it has to
  // look at the pending flag as well.
  EXPECT_EQ(f.v().device_picker, DeviceKind::Microphone);
  EXPECT_FALSE(f.shows("device-check"));
}

TEST(DeviceCheckCard, TheSpeakerTestPlaysOnTheCallAndTheEnterButtonEndsTheCheckForGood) {
  Check f;
  f.join();
  // Joining has logged commands of its own, which would otherwise stand before the speaker test.
  f.backend->log.clear();
  ASSERT_TRUE(f.click("speaker-test"));
  EXPECT_EQ(f.backend->commands(), std::vector<std::string>{"speaker-test 1050"});
  EXPECT_TRUE(f.says("已播放测试音，听到即正常"));
  // The view remembers the test itself; the host reports nothing back for it.
  EXPECT_TRUE(f.v().speaker_test_played);

  ASSERT_TRUE(f.click("enter-classroom"));
  EXPECT_FALSE(f.shows("device-check"));
  // Two seconds and another frame give any repeated work a chance to bring the check back.
  f.advance(std::chrono::seconds(2));
  f.draw();
  EXPECT_FALSE(f.shows("device-check"));
}

}  // namespace
}  // namespace room::testing

namespace room::testing {
namespace {

namespace samples = device_list_check;

// Returns a copy, so a status kept by a test does not change with the session.
Json status_of(RoomFixture& f) {
  return f.app.read(f.media).status;
}

TEST(SampleDevices, SetTwiceGivesTheSixKeysOnceAndOffRemovesOnlyThem) {
  RoomFixture f;
  f.app.update(f.media, [](call_session::MediaSession& m, call_session::MediaSession::Cx&) {
    // One key that the samples do not touch and one that they do, to see that the first is kept
    // and the second replaced.
    m.status = Json{{"phase", 0}, {"micDevices", Json::array()}};
  });
  samples::set_sample_devices(f.media, true, f.app);
  const Json once = status_of(f);
  samples::set_sample_devices(f.media, true, f.app);
  // Compared as text, so the order of the keys counts as well as their values.
  EXPECT_EQ(base::json::dump(status_of(f)), base::json::dump(once));
  // The phase and the six sample keys. The empty microphone list set above was replaced, not added
  // to.
  EXPECT_EQ(once.size(), 7u);
  EXPECT_EQ(
      base::json::dump(once["cameraDevices"]),
      R"([{"id":"facetime","name":"FaceTime 高清摄像头（内建）"},{"id":"ugreen","name":"UGREEN Camera 2K"}])");
  EXPECT_EQ(once["micSelectedId"], "built-in");
  EXPECT_EQ(base::json::dump(once["speakerDevices"][1]), R"({"id":"headset","name":"USB 耳机"})");
  // Reads the devices the way the picker gets them. The first is selected because its id equals
  // micSelectedId.
  const auto mics = f.app.read(f.media).devices(DeviceKind::Microphone);
  ASSERT_EQ(mics.size(), 2u);
  EXPECT_TRUE(mics[0].selected);

  samples::set_sample_devices(f.media, false, f.app);
  // The microphone list is removed too, although it was there before the samples: switching off
  // deletes the keys and does not restore earlier values.
  EXPECT_EQ(base::json::dump(status_of(f)), R"({"phase":0})");
  // Switching off has to leave a status that is not an object as it is: a null, an array or a
  // text.
  for (const Json& odd : {Json(), Json::array({1, 2}), Json("text")}) {
    f.app.update(f.media, [&](call_session::MediaSession& m, call_session::MediaSession::Cx&) {
      m.status = odd;
    });
    samples::set_sample_devices(f.media, false, f.app);
    EXPECT_EQ(status_of(f), odd);
  }
}

TEST(SampleDevices, TheFourStepsInOrderLeaveTheCheckClosedAndNoListOpen) {
  RoomFixture f;
  const gui::AnyWindowHandle window = f.handle;
  // The first step opens the check, puts the sample devices in the status and opens the microphone
  // list. The draw after it is needed before looking for elements.
  samples::open_check_with_devices(window, f.view, f.app);
  f.driver->draw();
  EXPECT_TRUE(f.v().device_check_pending);
  EXPECT_EQ(f.v().device_picker, DeviceKind::Microphone);
  EXPECT_TRUE(f.driver->bounds(gui::ElementId("microphone-device")).has_value());
  EXPECT_NE(f.driver->dump().find("USB 耳机麦克风"), std::string::npos);

  samples::close_check(window, f.view, f.app);
  f.driver->draw();
  EXPECT_FALSE(f.v().device_check_pending);
  EXPECT_FALSE(f.v().device_picker);
  EXPECT_FALSE(f.driver->bounds(gui::ElementId("device-check")).has_value());
  // Closing the check takes the sample devices out again, so the next step starts without them.
  EXPECT_FALSE(status_of(f).contains("micDevices"));

  // Opens the list by itself, without the check, and brings the sample devices back.
  samples::open_microphone_list(window, f.view, f.app);
  EXPECT_EQ(f.v().device_picker, DeviceKind::Microphone);
  EXPECT_TRUE(status_of(f).contains("speakerSelectedId"));
  samples::close_device_list(window, f.view, f.app);
  EXPECT_FALSE(f.v().device_check_pending);
  EXPECT_FALSE(f.v().device_picker);
  EXPECT_FALSE(status_of(f).contains("cameraDevices"));

  f.app.close_window(window);
  // The handle still names the window that was just closed. The step reports this by throwing, so
  // a script cannot go on as if it had worked.
  EXPECT_THROW(samples::close_device_list(window, f.view, f.app), check_support::CheckFailure);
}

}  // namespace
}  // namespace room::testing
