// The live-call and embed checks over scripted host statuses: the lines they write, the
// audio-only rule, the microphone choice, the leave eight seconds after media first flowed, and
// the embed stages with their pause test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "core/control/temp_folder.hpp"
#include "desktop/studio/rtc_smoke.hpp"
#include "studio_fixture.hpp"

namespace studio::testing {
namespace {

using namespace std::chrono_literals;

// A status that satisfies the full call check: phase 2, first remote picture and sound seen, and
// counters above zero in both directions. Tests copy it and change a key to move on from there.
const Json kFlowing = Json::parse(
    R"({"phase":2,"firstRemote":true,"rxVideo":300,"txVideo":280,"rxFps":15,"firstAudio":true,"rxAudio":40})");

// Drives report_rtc_smoke by hand, one call per step, on the manual clock. The credentials path
// goes through a process-wide environment variable, so two of these must not be alive at once.
struct Check {
  Check() : f(false) {
    // The unnamed stream closes at the end of this statement, so the file is complete before a
    // join can read it.
    std::ofstream(folder.path() / "rtc.env") << "TRTC_SDK_APP_ID=1400000001\nTRTC_SECRET_KEY=k\n";
    setenv("WEXA_TRTC_ENV", (folder.path() / "rtc.env").c_str(), 1);
    env.write = [this](std::string_view l) { lines.emplace_back(l); };
    env.select_microphone = [this](const std::string& id) {
      selected.push_back(id);
      return true;
    };
    // Taken from the manual clock, the one step() moves, so spans measured from it depend on the
    // steps alone.
    state.last_line = f.app.foreground().now();
  }
  ~Check() { unsetenv("WEXA_TRTC_ENV"); }
  // One turn of the check: false means go on, true means finished, and an error carries the
  // failure text.
  std::expected<bool, std::string> step(Json status, std::chrono::milliseconds after = 200ms) {
    f.app.advance_clock(after);
    f.script->status = std::move(status);
    return f.studio_do(
        [&](Studio& s, Studio::Cx& cx) { return report_rtc_smoke(s, state, env, cx); });
  }
  std::size_t count(std::string_view prefix) const {
    std::size_t n = 0;
    for (const auto& l : lines) n += l.starts_with(prefix);
    return n;
  }
  TempFolder folder;
  StudioFixture f;
  RtcSmokeState state;
  RtcSmokeEnv env;
  std::vector<std::string> lines;
  std::vector<std::string> selected;
};

TEST(RtcSmoke, JoinsSeesMediaLeavesEightSecondsLaterAndFinishesOnTheLeave) {
  Check c;
  EXPECT_EQ(c.step(Json{{"phase", 1}}), false);
  ASSERT_EQ(c.f.script->entered.size(), 1u);
  EXPECT_TRUE(c.f.script->entered[0].synthetic);
  EXPECT_EQ(c.f.script->entered[0].room, "ze-ri-vora");
  EXPECT_EQ(c.step(kFlowing), false);
  EXPECT_EQ(c.count("RTC_MEDIA_OK "), 1u);
  EXPECT_EQ(c.f.s().scene, StudioScene::Video);
  // 7.8 s after the first media: still in the room; at 8 s the leave is asked for.
  for (int i = 0; i < 39; ++i) EXPECT_EQ(c.step(kFlowing), false);
  // The 39 steps above add 39 x 200 ms = 7.8 s to the first media step; the next one makes it 8.0
  // s.
  EXPECT_FALSE(c.state.exit_requested);
  EXPECT_EQ(c.step(kFlowing), false);
  EXPECT_TRUE(c.state.exit_requested);
  Json left = kFlowing;
  // Asking to leave does not end the run. It goes on until the host reports the exit as seen.
  left["exitSeen"] = false;
  EXPECT_EQ(c.step(left), false);
  left["exitSeen"] = true;
  EXPECT_EQ(c.step(left), true);
  EXPECT_EQ(c.lines.back(),
            "RTC_SMOKE_OK native_macos=true synthetic=true hardware_capture=false "
            "exit_callback=true\n");
  // Still one, although media flowed through more than forty steps: the report is not repeated.
  EXPECT_EQ(c.count("RTC_MEDIA_OK "), 1u);
  EXPECT_GE(c.count("MEDIA_CHECK_PROGRESS stage=2 "), 1u);
}

TEST(RtcSmoke, FailsWithTheStudiosNoticeOrTheHostsError) {
  {
    Check c;
    c.f.studio_do([](Studio& s, Studio::Cx&) { s.room = std::string(33, 'a'); });
    const auto failed = c.step(Json());
    // Tests for an error, not for the value false: an expected that holds false would count as
    // true here.
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "房间名格式无效");
    EXPECT_TRUE(c.f.script->entered.empty());
  }
  {
    Check c;
    EXPECT_EQ(c.step(Json{{"phase", 1}}), false);
    const auto failed = c.step(Json{{"phase", 0}, {"error", "join refused"}});
    ASSERT_FALSE(failed);
    // The host's error is written as JSON, hence the quotes around the text.
    EXPECT_EQ(failed.error(), "\nRTC_ERROR \"join refused\"");
  }
}

TEST(RtcSmoke, TheMicrophoneIsChosenByNameAndAnAudioOnlyRunReportsOnceASecond) {
  struct Case {
    const char* wanted;
    const char* line;
  };
  for (const Case& k : {Case{"USB", "RTC_MIC Some(\"usb-1\") selected=true\n"},
                        Case{"Nothing", "RTC_MIC None selected=false\n"}}) {
    Check c;
    c.env.mic = k.wanted;
    c.env.real_mic = "yes";  // set, not "1": the synthetic join, audio alone counts
    Json s = Json::parse(R"({"phase":2,"firstAudio":true,"rxAudio":12,"micDevices":[
        {"id":"built-in","name":"Built-in Audio"},{"id":"usb-1","name":"USB Headset"}]})");
    EXPECT_EQ(c.step(Json{{"phase", 1}}), false);
    EXPECT_EQ(c.step(s), false);
    EXPECT_EQ(c.count("RTC_MIC "), 1u);
    // The microphone line comes before the media report. "USB" is only part of the name "USB
    // Headset", yet it picks that device's id.
    EXPECT_EQ(c.lines.front(), k.line);
    EXPECT_EQ(c.count("RTC_MEDIA_OK "), 1u);  // no video needed
    EXPECT_EQ(c.f.s().scene, StudioScene::Pdf);
    // A baseline, because the steps above may have written audio lines already. Ten steps of 200
    // ms then add two.
    const std::size_t audio = c.count("RTC_AUDIO ");
    for (int i = 0; i < 10; ++i) c.step(s);  // two seconds
    EXPECT_EQ(c.count("RTC_AUDIO ") - audio, 2u);
    // Keys absent from the status are written as null, not as zero.
    EXPECT_EQ(c.lines.back(),
              "RTC_AUDIO rx=12 remoteVolume=null micVolume=null micUnit=null "
              "decoded=null\n");
  }
}

TEST(EmbedSmoke, WalksTheScenesAndChecksThatTheHiddenVideoPaused) {
  // Plays the whole walk and returns the last step's result with the scene after it. Only the
  // position reported for the hidden video varies.
  auto run = [](std::int64_t paused_at) {
    Check c;
    c.state.rtc = false;
    EXPECT_EQ(c.step(Json{{"webReady", true}, {"videoReady", true}}), false);
    EXPECT_EQ(c.f.s().scene, StudioScene::Web);
    EXPECT_EQ(c.step(Json{{"webTest", true}}), false);
    EXPECT_EQ(c.f.s().scene, StudioScene::Video);
    Json shown = {
        {"videoVisible", true}, {"videoMs", 1200}, {"materialWidth", 301}, {"materialHeight", 201}};
    EXPECT_EQ(c.step(shown), false);
    // Visibility and size already suffice here, since raising the position alone to 1201 lets the
    // next step pass.
    EXPECT_EQ(c.state.stage, 2u);  // 1200 is not enough
    shown["videoMs"] = 1201;
    EXPECT_EQ(c.step(shown), false);
    EXPECT_EQ(c.f.s().scene, StudioScene::Pdf);
    EXPECT_EQ(c.step(Json()), false);
    // Braces evaluate left to right, so the step runs before the scene is read. With parentheses
    // the order would be open.
    return std::pair{c.step(Json{{"videoPlaying", false}, {"videoMs", paused_at}}), c.f.s().scene};
  };
  // The position was 1201 when the video was hidden. A drift of 150 (1351) still counts as paused,
  // while 151 (1352) fails.
  const auto [kept, scene] = run(1201 + 150);
  EXPECT_EQ(kept, false);
  EXPECT_EQ(scene, StudioScene::Video);
  const auto moved = run(1201 + 151).first;
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error(), "VIDEO_DID_NOT_PAUSE");
}

}  // namespace
}  // namespace studio::testing
