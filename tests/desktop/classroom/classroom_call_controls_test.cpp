// The header's call group and device menus in a real offscreen classroom window over the
// scripted call: what the switches do with and without permission, the camera retry, the menus'
// groups, texts and clicks.
#include <gtest/gtest.h>

#include "desktop/classroom/call_controls.hpp"
#include "desktop/classroom/classroom_fixture.hpp"

namespace classroom::testing {
namespace {

using media_diagnostics::CameraHealth;

base::json::Json joined(base::json::Json extra) {
  base::json::Json s = {{"phase", 2}, {"mic", true}, {"camera", true}, {"micVolume", 30}};
  for (const auto& [k, v] : extra.items()) s[k] = v;
  return s;
}

void set_session(ClassroomFixture& f, bool audio, bool video, CameraHealth health) {
  f.app.update(f.media, [&](call_session::MediaSession& m, call_session::MediaSession::Cx& cx) {
    m.microphone_allowed = audio;
    m.camera_allowed = video;
    m.camera.health = health;
    cx.emit(call_session::MediaStateChanged{});
  });
  f.d().draw();
}

TEST(CallControls, LevelDotsAndHoverTexts) {
  const std::pair<std::uint64_t, std::uint32_t> dots[] = {{0, 0},  {1, 1},  {20, 1},
                                                          {21, 2}, {81, 5}, {400, 5}};
  for (const auto& [level, lit] : dots) EXPECT_EQ(lit_dots(level), lit) << level;
  EXPECT_EQ(mic_hint(false, false), "老师已关闭你的麦克风");
  EXPECT_EQ(mic_hint(true, false), "老师已关闭你的麦克风");
  EXPECT_EQ(mic_hint(true, true), "静音");
  EXPECT_EQ(mic_hint(false, true), "麦克风已关闭，点击开启");
  EXPECT_EQ(camera_hint(false, false), "老师已关闭你的摄像头");
  EXPECT_EQ(camera_hint(true, true), "关闭摄像头");
  EXPECT_EQ(camera_hint(false, true), "摄像头已关闭，点击开启");
}

TEST(CallControls, SwitchesOffAlwaysOnOnlyWithPermission) {
  const struct {
    const char* id;
    bool on, allowed;
    std::vector<std::string> commands;
  } cases[] = {
      {"mic", true, false, {"mic 0"}},  // off needs no permission
      {"mic", false, false, {}},        // the teacher closed it: nothing happens
      {"mic", false, true, {"mic 1"}}, {"camera", true, false, {"camera 0"}},
      {"camera", false, false, {}},    {"camera", false, true, {"camera 1"}},
  };
  for (const auto& c : cases) {
    ClassroomFixture f;
    f.join_call(joined({{c.id, c.on}}));
    set_session(f, c.allowed, c.allowed, CameraHealth::Live);
    f.backend->log.clear();
    ASSERT_TRUE(f.d().click(gui::ElementId(c.id))) << c.id;
    f.app.run_until_parked();
    EXPECT_EQ(f.backend->commands(), c.commands)
        << c.id << " on " << c.on << " allowed " << c.allowed;
  }
}

TEST(CallControls, CameraRetryOnlyAfterAFailure) {
  const std::pair<CameraHealth, bool> cases[] = {{CameraHealth::Live, false},
                                                 {CameraHealth::Missing, true},
                                                 {CameraHealth::Interrupted, true}};
  for (const auto& [health, shown] : cases) {
    ClassroomFixture f;
    f.join_call(joined({}));
    set_session(f, true, true, health);
    EXPECT_EQ(f.shows("retry-camera"), shown) << static_cast<int>(health);
  }
  ClassroomFixture f;  // not without the camera permission
  f.join_call(joined({}));
  set_session(f, true, false, CameraHealth::Missing);
  EXPECT_FALSE(f.shows("retry-camera"));
}

// A device that fails or a microphone switched moves no button of the bar: the level meter keeps
// its place and the camera retry comes in ahead of them all.
TEST(CallControls, TheBarsButtonsKeepTheirPlacesWhenADeviceChanges) {
  using base::json::Json;
  const struct {
    const char* name;
    Json before, after;
    CameraHealth health_before, health_after;
  } cases[] = {
      {"the camera fails",
       {{"mic", true}, {"camera", true}},
       {{"mic", true}, {"camera", true}},
       CameraHealth::Live,
       CameraHealth::SelectionFailed},
      {"the microphone goes off",
       {{"mic", true}},
       {{"mic", false}},
       CameraHealth::Live,
       CameraHealth::Live},
      {"the camera goes off",
       {{"camera", true}},
       {{"camera", false}},
       CameraHealth::Live,
       CameraHealth::Live},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClassroomFixture f;
    f.join_call(joined(c.before));
    set_session(f, true, true, c.health_before);
    f.d().draw();
    std::vector<float> places;
    for (const char* id : {"mic", "camera", "camera-devices"}) {
      const auto b = f.d().bounds(gui::ElementId(id));
      ASSERT_TRUE(b) << id;
      places.push_back(b->origin.x);
    }
    f.join_call(joined(c.after));
    set_session(f, true, true, c.health_after);
    f.d().draw();
    std::size_t i = 0;
    for (const char* id : {"mic", "camera", "camera-devices"}) {
      const auto b = f.d().bounds(gui::ElementId(id));
      ASSERT_TRUE(b) << id;
      EXPECT_EQ(b->origin.x, places[i++]) << id << " moved";
    }
  }
}

TEST(CallControls, DeviceMenusGroupsTextsAndClicks) {
  ClassroomFixture f;
  // The camera is off, so the flag reaches no camera failure: the menu alone tells it.
  f.join_call(
      joined({{"camera", false},
              {"cameraSelectionMissing", true},
              {"cameraDevices", {{{"id", "c1"}, {"name", "USB 摄像头"}}}},
              {"micDevices",
               {{{"id", "m1"}, {"name", "内置麦克风"}}, {{"id", "m2"}, {"name", "耳机"}}}}}));
  f.d().draw();
  ASSERT_TRUE(f.d().click(gui::ElementId("camera-devices")));
  f.d().draw();
  std::string dump = f.d().dump();
  ASSERT_TRUE(dump_has_id(dump, "camera-menu")) << dump;
  EXPECT_TRUE(dump_has_text(dump, "所选摄像头未连接"));
  EXPECT_FALSE(dump_has_text(dump, "摄像头"));  // no group title in the one-group menu
  EXPECT_TRUE(dump_has_text(dump, "切换设备不会改变当前静音状态"));
  EXPECT_EQ(f.text_of("status-line"), "");  // the missing camera adds no status text

  ASSERT_TRUE(f.d().click(gui::ElementId("microphone-devices")));
  f.d().draw();
  dump = f.d().dump();
  EXPECT_FALSE(dump_has_id(dump, "camera-menu"));
  ASSERT_TRUE(dump_has_id(dump, "microphone-menu"));
  EXPECT_TRUE(dump_has_text(dump, "麦克风"));
  EXPECT_TRUE(dump_has_text(dump, "扬声器"));
  EXPECT_TRUE(dump_has_text(dump, "未检测到扬声器，请检查连接和系统权限"));
  f.backend->log.clear();
  ASSERT_TRUE(f.d().click(gui::ElementId(gui::SharedString("microphone-device"), 1)));
  f.app.run_until_parked();
  EXPECT_EQ(f.backend->commands(), std::vector<std::string>{"select-mic m2"});

  // Another room's call: no group and no menu.
  f.with([](ClassroomView& v, ClassroomView::Cx& cx) {
    v.media_room = "other-room";
    cx.notify();
  });
  f.d().draw();
  dump = f.d().dump();
  EXPECT_FALSE(dump_has_id(dump, "call-group"));
  EXPECT_FALSE(dump_has_id(dump, "mic-level"));
  EXPECT_FALSE(dump_has_id(dump, "microphone-menu"));
}

}  // namespace
}  // namespace classroom::testing
