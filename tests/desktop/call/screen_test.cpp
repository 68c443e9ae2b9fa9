// Screen sharing over the fake engine: which sources are offered, thumbnails, the start and stop
// rules, and what the process announces to the class recorder and the window exclusion.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "desktop/call/fake_call_sdk.hpp"
#include "desktop/native/call/entries.hpp"
#include "desktop/native/call/wexa_call.h"

namespace native::call {
namespace {

using nlohmann::json;

// Builds an engine source for a monitor; owner_pid and the thumbnail keep their defaults, so a
// test that needs a picture fills it in itself.
ScreenSource screen(std::uint64_t monitor, std::string name) {
  ScreenSource s;
  s.type = ScreenSource::screen_type;
  s.handle = monitor;
  s.name = std::move(name);
  s.width = 1920;
  s.height = 1080;
  return s;
}

// The pid and the minimized flag are the two values the offered list is filtered by, so each test
// picks them relative to its own process id.
ScreenSource window(std::uint64_t id, std::string name, std::int64_t pid, bool minimized = false) {
  ScreenSource s;
  s.type = ScreenSource::window_type;
  s.handle = id;
  s.name = std::move(name);
  s.owner_pid = pid;
  s.minimized = minimized;
  return s;
}

// Fixture with one host on a fake engine and a hand-driven clock. The announced share, the window
// exclusion and the recording slot are reached through free functions without a host, so they
// outlive a test and TearDown has to put them back.
class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sdk = std::make_shared<FakeCallSdk>();
    sdk->enter_result.reset();
    sdk->exit_reason.reset();
    // 77 is the id that turns up in the engine's exclusion list once a whole screen is shared.
    host = create_host(
        77, [this] { return sdk; }, clock);
    sdk->host_lock = &host->mutex;
    set_window_exclusion_hook([this](bool on) { exclusion_calls.push_back(on); });
  }
  void TearDown() override {
    wexa_rtc_destroy_host(host);
    // The hook holds this fixture's pointer, so it must go before the fixture does. Clearing it
    // ahead of the flag reset also keeps that reset from reaching the hook.
    set_window_exclusion_hook({});
    set_own_window_exclusion(false);
    // The setter whose name ends in _locked expects its caller to hold recording_lock.
    const std::lock_guard guard(recording_lock());
    set_recording_microphone_locked({});
  }

  json status() { return json::parse(wexa_rtc_status(host)); }
  // Enters a room by playing the engine's part: the request goes out, the success callback is
  // called by hand, and one poll follows so that the host has dealt with it before the test
  // continues.
  void in_room(bool synthetic_screen = false) {
    wexa_rtc_enter_room(host, 1, "alice", "sig", "class-7", "", synthetic_screen ? 1 : 0,
                        synthetic_screen ? 1 : 0, 0, 0);
    host->on_enter_room(50);
    status();
  }
  json sources() { return json::parse(wexa_rtc_screen_sources(host)); }
  // Fills or empties the process-wide recording slot. The two raw pointers point into rec, which
  // is passed along with them as a shared_ptr.
  void recording(bool on) {
    const std::lock_guard guard(recording_lock());
    set_recording_microphone_locked(on ? MicrophoneInput{rec, &rec->sound_lock, &rec->mic}
                                       : MicrophoneInput{});
  }

  base::ManualClock clock{0, 1'000'000};
  std::shared_ptr<FakeCallSdk> sdk;
  Host* host = nullptr;
  // Values in the order the hook received them, so a test can check the number of switches as well
  // as the final state.
  std::vector<bool> exclusion_calls;
  struct Rec {
    std::mutex sound_lock;
    SoundTrack mic;
  };
  std::shared_ptr<Rec> rec = std::make_shared<Rec>();
};

TEST_F(ScreenTest, OwnAndMinimisedWindowsAreNeverOffered) {
  const auto self = static_cast<std::int64_t>(::getpid());
  // Window 12 drops out because it has our pid and 13 because it is minimized, while empty names
  // are kept. The offered order is therefore 11, 5, 14, 6, and position 2 means window 14, though
  // the engine's own third entry is 12.
  sdk->sources = {window(11, "Editor", self + 1), screen(5, "HDMI-1"),
                  window(12, "PeluClass", self),  window(13, "Player", self + 2, true),
                  window(14, "", self + 3),       screen(6, "")};
  EXPECT_EQ(sources()["sources"], json::array());  // no engine before the first call
  in_room();
  EXPECT_EQ(sources(),
            json::parse(R"({"permission":true,"sources":[)"
                        R"({"kind":"window","name":"Editor"},{"kind":"screen","name":"HDMI-1"},)"
                        R"({"kind":"window","name":""},{"kind":"screen","name":""}]})"));
  // Positions follow the offered list, not the engine's.
  ASSERT_EQ(wexa_rtc_start_screen_share(host, 2), 1);
  EXPECT_EQ(sdk->target.handle, 14U);
  EXPECT_TRUE(sdk->target_properties.highlight);
  EXPECT_FALSE(sdk->target_properties.high_performance);
  EXPECT_TRUE(sdk->excluded.empty());  // the class window is cut out of screens only
  // The fields are monitor id, window id and the synthetic flag; a window share leaves the monitor
  // at 0.
  EXPECT_EQ(share_source(), (ShareSource{0, 14, false}));
}

TEST_F(ScreenTest, ThumbnailsAreCheckedAndOpaque) {
  ScreenSource s = screen(5, "HDMI-1");
  s.thumbnail_width = 2;
  s.thumbnail_height = 2;
  // Four pixels of four bytes, each with a fourth byte of 0, which must come out as 255.
  s.thumbnail = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0};
  ScreenSource short_thumb = s;
  // One byte less than the 2 * 2 * 4 = 16 that the stated size calls for.
  short_thumb.thumbnail.resize(15);
  ScreenSource none = screen(6, "DP-1");
  sdk->sources = {s, short_thumb, none};
  std::vector<unsigned char> buffer(64, 0xee);
  int w = 0;
  int h = 0;
  EXPECT_EQ(wexa_rtc_source_thumbnail(host, 0, buffer.data(), 64, &w, &h), 0);  // not listed
  in_room();
  sources();
  ASSERT_EQ(wexa_rtc_source_thumbnail(host, 0, buffer.data(), 64, &w, &h), 16);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(buffer[0], 1);
  EXPECT_EQ(buffer[3], 255);
  EXPECT_EQ(buffer[15], 255);
  EXPECT_EQ(buffer[16], 0xee);  // only the thumbnail's own bytes are written
  // Four refusals, each returning 0: a buffer one byte too small, a picture shorter than its size
  // claims, a source without a picture, and a position equal to the count of three.
  EXPECT_EQ(wexa_rtc_source_thumbnail(host, 0, buffer.data(), 15, &w, &h), 0);
  EXPECT_EQ(wexa_rtc_source_thumbnail(host, 1, buffer.data(), 64, &w, &h), 0);
  EXPECT_EQ(wexa_rtc_source_thumbnail(host, 2, buffer.data(), 64, &w, &h), 0);
  EXPECT_EQ(wexa_rtc_source_thumbnail(host, 3, buffer.data(), 64, &w, &h), 0);
}

TEST_F(ScreenTest, StartRulesAndStopReportedOnce) {
  sdk->sources = {screen(5, "HDMI-1"), screen(6, "DP-1")};
  sources();
  EXPECT_EQ(wexa_rtc_start_screen_share(host, 0), 0);  // not in a room
  in_room();
  EXPECT_EQ(wexa_rtc_start_screen_share(host, 0), 0);  // the listing before the call is gone
  sources();
  EXPECT_EQ(wexa_rtc_start_screen_share(host, 2), 0);  // position == count
  ASSERT_EQ(wexa_rtc_start_screen_share(host, 0), 1);
  EXPECT_EQ(sdk->excluded, std::vector<std::uint64_t>{77});
  EXPECT_TRUE(sdk->target_properties.high_performance);
  EXPECT_FALSE(sdk->target_properties.highlight);
  EXPECT_EQ(sdk->share_params.resolution, 114);
  EXPECT_EQ(sdk->share_params.fps, 10U);
  EXPECT_FALSE(sdk->share_params.adjust_resolution);
  EXPECT_EQ(wexa_rtc_start_screen_share(host, 1), 0);  // a second start while sharing
  json s = status();
  EXPECT_EQ(s["sharing"], true);
  EXPECT_EQ(s["screenName"], "HDMI-1");

  // Two stop reports arrive before a single poll; the first reason, 3, is the one kept.
  host->on_screen_capture_stopped(3);
  host->on_screen_capture_stopped(4);
  s = status();
  EXPECT_EQ(s["sharing"], false);
  EXPECT_EQ(s["screenStopReason"], 3);
  EXPECT_FALSE(s.contains("screenName"));
  EXPECT_TRUE(share_source().empty());                 // the poll announced the end
  ASSERT_EQ(wexa_rtc_start_screen_share(host, 1), 1);  // no stop needed first
  // A new start clears the reason left by the previous share.
  EXPECT_FALSE(status().contains("screenStopReason"));

  // An engine error during a share ends it too, and its code is reported as screenError.
  host->on_error(-1308);
  s = status();
  EXPECT_EQ(s["sharing"], false);
  EXPECT_EQ(s["screenError"], -1308);
  EXPECT_TRUE(sdk->called("stop_screen_capture"));
  // The log already holds a stop_screen_capture, which would make the last check fail.
  sdk->clear_ops();
  wexa_rtc_stop_screen_share(host);  // nothing shared: harmless
  EXPECT_FALSE(sdk->called("stop_screen_capture"));
}

TEST_F(ScreenTest, SyntheticScreenIsTheOnlySource) {
  sdk->sources = {screen(5, "HDMI-1")};
  in_room(true);
  EXPECT_EQ(sources(),
            json::parse(R"({"permission":true,"sources":[{"kind":"screen","name":"测试画面"}]})"));
  std::vector<unsigned char> buffer(64);
  int w = 0;
  int h = 0;
  EXPECT_EQ(wexa_rtc_source_thumbnail(host, 0, buffer.data(), 64, &w, &h), 0);
  ASSERT_EQ(wexa_rtc_start_screen_share(host, 0), 1);
  EXPECT_TRUE(sdk->called("custom_video_on"));
  EXPECT_FALSE(sdk->called("start_screen_capture"));
  // Both ids are 0 here, so only the flag tells this share from no share at all.
  EXPECT_EQ(share_source(), (ShareSource{0, 0, true}));
  EXPECT_EQ(status()["screenName"], "测试画面");
  // Counts only frames 1280 wide, the width of the synthetic screen picture.
  const auto sent = [this] {
    return std::count_if(sdk->custom_video.begin(), sdk->custom_video.end(),
                         [](const VideoFrame& f) { return f.width == 1280; });
  };
  EXPECT_EQ(sent(), 1);  // the poll just made sent the first picture
  // 199 ms and then 1 ms test both sides of the limit: nothing new just below 200, a picture at
  // exactly 200.
  clock.advance_ms(199);
  status();
  EXPECT_EQ(sent(), 1);  // at most one picture per 200 ms
  clock.advance_ms(1);
  status();
  EXPECT_EQ(sent(), 2);
  const auto pic = synthetic_screen_picture(100);  // bar at 800 mod 1280
  // A full plane of 1280 * 720 = 921600 bytes plus half as much again for colour gives 1382400.
  // The assertion stops the test before the indexes below could run past a shorter buffer.
  ASSERT_EQ(pic.size(), 1382400U);
  EXPECT_EQ(pic[800], 220);
  // The bar covers 44 pixels, 800 to 843. Pixel 844 lies in band 844 / 160 = 5, counted from zero.
  EXPECT_EQ(pic[800 + 43], 220);
  EXPECT_EQ(pic[800 + 44], 104);  // past the bar, in the sixth band
  EXPECT_EQ(pic[0], 64);
  EXPECT_EQ(pic[160], 104);
  // First byte after the brightness plane; 128 is neutral colour.
  EXPECT_EQ(pic[1280 * 720], 128);
  wexa_rtc_stop_screen_share(host);
  EXPECT_TRUE(sdk->called("custom_video_off"));
  EXPECT_TRUE(share_source().empty());
}

// What is announced and whether our windows are hidden, against the recording slot.
TEST_F(ScreenTest, ExclusionFollowsScreenSharesDuringRecordings) {
  // The pid differs from ours so that the window stays in the list at position 1.
  sdk->sources = {screen(5, "HDMI-1"), window(11, "Editor", ::getpid() + 1)};
  in_room();
  sources();
  struct Step {
    const char* what;
    bool record;
    int start;  // -1 stop, else the position to share
    ShareSource announced;
    bool excluded;
  };
  // The rows run in order on one host, each starting from the state the last one left. The sixth
  // shows that an exclusion, once on, outlasts the recording and ends only with the share.
  const Step steps[] = {
      {"screen without recording", false, 0, {5, 0, false}, false},
      {"stop", false, -1, {}, false},
      {"window while recording", true, 1, {0, 11, false}, false},
      {"stop", true, -1, {}, false},
      {"screen while recording", true, 0, {5, 0, false}, true},
      {"recording ends, screen still shared", false, -2, {5, 0, false}, true},
      {"stop", false, -1, {}, false},
  };
  for (const Step& step : steps) {
    // The slot is set before the share changes, so a start already sees whether a recording runs.
    recording(step.record);
    if (step.start >= 0) {
      ASSERT_EQ(wexa_rtc_start_screen_share(host, static_cast<std::uint32_t>(step.start)), 1)
          << step.what;
    } else if (step.start == -1) {
      wexa_rtc_stop_screen_share(host);
    } else {
      // Reached with -2: the share is left alone and only a poll runs after the slot was emptied.
      status();
    }
    EXPECT_EQ(share_source(), step.announced) << step.what;
    EXPECT_EQ(own_windows_excluded(), step.excluded) << step.what;
  }
  // Seven steps lead to just two hook calls, on at the fifth and off at the last; unchanged states
  // are not reported again.
  EXPECT_EQ(exclusion_calls, (std::vector<bool>{true, false}));
}

// The announcement is one per process while hosts can be several, so a host that shares nothing
// must not wipe what another has announced.
TEST_F(ScreenTest, AnotherHostsEmptyShareDoesNotEndThisOne) {
  sdk->sources = {screen(5, "HDMI-1")};
  in_room();
  sources();
  ASSERT_EQ(wexa_rtc_start_screen_share(host, 0), 1);
  Host* other = create_host(
      2, [this] { return sdk; }, clock);
  wexa_rtc_stop_screen_share(other);
  wexa_rtc_destroy_host(other);
  EXPECT_EQ(share_source(), (ShareSource{5, 0, false}));
  // Leaving the room without stopping the share first must also withdraw the announcement by the
  // next poll.
  wexa_rtc_exit_room(host);
  status();
  EXPECT_TRUE(share_source().empty());
}

}  // namespace
}  // namespace native::call
