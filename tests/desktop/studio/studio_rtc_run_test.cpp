// "--rtc-smoke" of the client program: the studio joins its room on the media server with the
// synthetic camera and microphone, beside a second participant that this test puts in the room
// over the same engine; media must flow both ways before the program leaves. Janus and both
// participants run in a network namespace of this test (the program inherits it).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "core/control/temp_folder.hpp"
#include "core/rtc_auth/user_sig.hpp"
#include "desktop/native/call/entries.hpp"
#include "desktop/native/call/host.hpp"
#include "desktop/native/call/webrtc/engine/webrtc_call_sdk.hpp"
#include "desktop/native/call/wexa_call.h"
#include "integration/shell/run_program.hpp"
#include "janus/janus_child.hpp"
#include "support/call/engine_leaks.hpp"
#include "support/call/media_namespace.hpp"

namespace {

using nlohmann::json;

constexpr const char* kRoom = "studio-room-1";
constexpr const char* kPin = "studio-pin-4417";
constexpr const char* kSecret = "studio-secret-9c41d2";
constexpr const char* kUser = "studio_user_1";
constexpr const char* kSmokeOk =
    "RTC_SMOKE_OK native_macos=true synthetic=true hardware_capture=false exit_callback=true\n";

// The development credentials file of a test build, and the run's environment over it.
std::map<std::string, std::string> studio_environment(const TempFolder& root,
                                                      const std::string& credentials,
                                                      const std::string& room,
                                                      const std::string& signalling) {
  const auto file = root.path() / "trtc.env";
  std::ofstream(file) << credentials;
  auto env = scratch_environment(root.path());
  env["WEXA_TRTC_ENV"] = file.string();
  env["WEXA_RTC_TEST_ROOM"] = room;
  if (!signalling.empty()) env["WEXA_RTC_TEST_SIGNALLING"] = signalling;
  return env;
}

// A short-lived signature made here (the file then carries no secret key) and the room's pin as
// the private map key, which only this path of the file passes on.
const std::string& signature() {
  static const std::string made = rtc_auth::make_user_sig(
      kSecret, kUser, 1400000001, static_cast<std::uint64_t>(std::time(nullptr)), 3600);
  return made;
}
std::string good_credentials() {
  return std::string("TRTC_SDK_APP_ID=1400000001\nTRTC_USER_ID=") + kUser +
         "\nTRTC_USER_SIG=" + signature() + "\nTRTC_PRIVATE_MAP_KEY=" + kPin + "\n";
}

// The JSON on the line that starts with `mark`, or null.
json line_json(const std::string& text, const std::string& mark) {
  const auto at = text.find(mark);
  if (at == std::string::npos) return nullptr;
  const auto end = text.find('\n', at);
  return json::parse(text.substr(at + mark.size(), end - at - mark.size()), nullptr, false);
}

class StudioCallRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!janus_child::installed()) return;
    ready_ = testing_support::make_media_namespace(&why_);
  }

  void SetUp() override {
    if (!janus_child::installed())
      GTEST_SKIP() << "janus is not installed (scripts/install-deps installs it)";
    ASSERT_TRUE(ready_) << why_;
    ASSERT_TRUE(native::call::webrtc::engine::WebRtcCallSdk::available());
    janus_child::Config config;
    config.address = testing_support::kMediaAddress;
    config.interface_name = testing_support::kMediaInterface;
    config.template_dir = JANUS_TEMPLATE_DIR;
    // The studio brings the media SDK's development signature, no token of this server.
    config.token_auth = false;
    std::string error;
    ASSERT_TRUE(janus_.start(config, &error)) << error;
    ASSERT_TRUE(janus_.create_room(kRoom, kPin, &error)) << error;
    const std::string url = janus_.url();
    peer_ = native::call::create_host(
        1,
        [url] {
          return std::make_shared<native::call::webrtc::engine::WebRtcCallSdk>(
              native::call::webrtc::engine::Options{url});
        },
        base::system_clock());
  }

  void TearDown() override {
    if (peer_ != nullptr) wexa_rtc_destroy_host(peer_);
    janus_.stop();
  }

  janus_child::JanusServer janus_;
  native::call::Host* peer_ = nullptr;
  static inline bool ready_ = false;
  static inline std::string why_;
};

TEST_F(StudioCallRun, MediaFlowsBothWaysWithASecondParticipantThenTheProgramLeaves) {
  wexa_rtc_enter_room(peer_, 1, "second", "", kRoom, kPin, 1, 0, 1, 1);
  TempFolder root;
  const auto env = studio_environment(root, good_credentials(), kRoom, janus_.url());
  std::atomic<bool> done = false;
  Finished run;
  std::thread program([&] {
    run = run_program(PELUCLASS_PATH, {"--rtc-smoke"}, env);
    done = true;
  });
  // The second participant's side, polled as the desktop polls its host, for as long as the
  // program runs: what it received from the program at most, and whether the program was there.
  std::uint64_t pictures = 0;
  std::uint64_t sound = 0;
  std::string seen_user;
  json last;
  while (!done) {
    last = json::parse(wexa_rtc_status(peer_), nullptr, false);
    if (last.is_object()) {
      pictures = std::max(pictures, last.value("remoteFrames", std::uint64_t{0}));
      sound = std::max(sound, last.value("decodedAudioFrames", std::uint64_t{0}));
      if (last.value("remotePresent", false)) seen_user = last.value("remoteUser", "");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));  // the desktop poller's pace
  }
  program.join();
  ASSERT_EQ(run.exit_code, 0) << run.err << "\n" << janus_.log_problems();

  // What the program measured: its own pictures sent, the second participant's received.
  const json media = line_json(run.err, "RTC_MEDIA_OK ");
  ASSERT_TRUE(media.is_object()) << run.err;
  EXPECT_EQ(media["phase"], 2);
  EXPECT_EQ(media["firstRemote"], true);
  EXPECT_EQ(media["firstAudio"], true);
  for (const char* key : {"rxVideo", "txVideo", "rxFps", "rxAudio"})
    EXPECT_GT(media.value(key, 0), 0) << key << " " << media.dump();
  EXPECT_EQ(media.value("remoteUser", ""), "second");
  EXPECT_NE(run.err.find(kSmokeOk), std::string::npos) << run.err;
  EXPECT_LT(run.err.find("RTC_MEDIA_OK"), run.err.find("RTC_SMOKE_OK"));
  // The file's signature and pin stay out of the lines.
  EXPECT_EQ(run.err.find(signature()), std::string::npos);
  EXPECT_EQ(run.err.find(kPin), std::string::npos);
  for (const char* key : {"userSig", "token", "privateMapKey"})
    EXPECT_FALSE(media.contains(key)) << key;

  // And what the second participant received from the program, which then left the room.
  EXPECT_EQ(seen_user, kUser);
  EXPECT_GT(pictures, 5u) << last.dump();
  EXPECT_GT(sound, 20u) << last.dump();
  EXPECT_EQ(last.value("remotePresent", true), false) << last.dump();
}

// Bad input ends the run at its first steps, before any media server is asked.
TEST(StudioCallRunInput, ABadRoomOrBadCredentialsFailTheRunWithTheirTextAndNoFileValue) {
  struct Case {
    const char* room;
    std::string credentials;
    const char* failure;
  };
  const Case cases[] = {
      {"studio-room-1-studio-room-1-abcde", good_credentials(), "房间名格式无效"},  // 33 bytes
      {"课堂", good_credentials(), "房间名格式无效"},
      {"", good_credentials(), "房间名格式无效"},
      {kRoom, "TRTC_SDK_APP_ID=zero\nTRTC_USER_SIG=sig-value-77a1\n", "缺少有效 TRTC_SDK_APP_ID"},
      {kRoom, "TRTC_SDK_APP_ID=1400000001\nTRTC_USER_ID=user_1\nTRTC_USER_SIG=sig-value-77a1\n",
       nullptr},  // a signature that does not open: its own text, checked below
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.room);
    TempFolder root;
    const Finished run = run_program(PELUCLASS_PATH, {"--rtc-smoke"},
                                     studio_environment(root, c.credentials, c.room, ""));
    EXPECT_EQ(run.exit_code, 1) << run.err;
    const auto at = run.err.find("MEDIA_CHECK_FAILED: ");
    ASSERT_NE(at, std::string::npos) << run.err;
    if (c.failure != nullptr) {
      EXPECT_EQ(run.err.substr(at + 20, std::string(c.failure).size()), c.failure);
    }
    EXPECT_EQ(run.err.find("RTC_SMOKE_OK"), std::string::npos);
    EXPECT_EQ(run.err.find("sig-value-77a1"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(signature()), std::string::npos) << run.err;
  }
}

}  // namespace
