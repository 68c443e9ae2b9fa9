// "--scene-rtc-smoke" of the client program: the bare board's call path over Janus beside a
// second participant that this test puts in the room (synthetic camera and tone). Janus and both
// participants run in a network namespace of this test (the program inherits it). The lines on
// standard error are checked exactly, with the exit status and the scratch folder left empty.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <atomic>
#include <map>
#include <thread>
#include <string>
#include <vector>

#include "core/control/temp_folder.hpp"
#include "core/rtc_auth/user_sig.hpp"
#include "desktop/native/call/entries.hpp"
#include "desktop/native/call/host.hpp"
#include "desktop/native/call/webrtc/webrtc_call_sdk.hpp"
#include "desktop/native/call/wexa_call.h"
#include "integration/shell/run_program.hpp"
#include "janus/janus_child.hpp"
#include "support/call/media_namespace.hpp"

// LeakSanitizer, for the engine's library-internal state in the second participant (as the call
// engine's own media tests suppress it).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:_dl_init\n"
         "leak:g_intern_static_string\n"
         "leak:RAND_get0_primary\n"
         "leak:RAND_get0_public\n"
         "leak:RAND_get0_private\n"
         "leak:ERR_clear_error\n";
}

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kRoom = "board-room-7";
constexpr const char* kPin = "board-pin-2291";
constexpr const char* kSecret = "board-secret-51e0ab";
constexpr const char* kUser = "board_user_1";
constexpr const char* kSmokeOk = "SCENE_RTC_SMOKE_OK exit_seen=true frames_cleared=true";

std::string credentials() {
  const std::string sig = rtc_auth::make_user_sig(
      kSecret, kUser, 1400000001, static_cast<std::uint64_t>(std::time(nullptr)), 3600);
  return std::string("TRTC_SDK_APP_ID=1400000001\nTRTC_USER_ID=") + kUser + "\nTRTC_USER_SIG=" +
         sig + "\nTRTC_PRIVATE_MAP_KEY=" + kPin + "\n";
}

// The lines of the check: the shell's own (the diagnostics log's name, the font probe) left out.
std::vector<std::string> check_lines(const std::string& err) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < err.size()) {
    const auto end = err.find('\n', at);
    const std::string line = err.substr(at, end == std::string::npos ? end : end - at);
    if (!line.starts_with("Media diagnostics: ") && !line.starts_with("TEXT_SHAPE_OK: ") &&
        !line.starts_with("WARN: ") && !line.empty())
      lines.push_back(line);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

std::vector<std::string> files_under(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec);
       it != fs::recursive_directory_iterator(); ++it)
    if (!it->is_directory()) names.push_back(it->path().lexically_relative(folder).string());
  return names;
}

struct SmokeRun {
  Finished finished;
  std::vector<std::string> lines;
  std::vector<std::string> temp_files;
  bool peer_saw_exit = false;  // the second participant saw the program leave before it ended
  std::string media_log;       // the run's media diagnostics, shown when a case fails
};

class SceneRtcRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!janus_child::installed()) return;
    ready_ = testing_support::make_media_namespace(&why_);
  }

  void SetUp() override {
    if (!janus_child::installed())
      GTEST_SKIP() << "janus is not installed (scripts/install-deps installs it)";
    if (!ready_) GTEST_SKIP() << "no test network (needs root): " << why_;
    ASSERT_TRUE(native::call::webrtc::WebRtcCallSdk::available());
    janus_child::Config config;
    config.address = testing_support::kMediaAddress;
    config.interface_name = testing_support::kMediaInterface;
    config.template_dir = JANUS_TEMPLATE_DIR;
    config.token_auth = false;  // the development signature, no token of this server
    std::string error;
    ASSERT_TRUE(janus_.start(config, &error)) << error;
    ASSERT_TRUE(janus_.create_room(kRoom, kPin, &error)) << error;
  }

  void TearDown() override {
    if (peer_ != nullptr) wexa_rtc_destroy_host(peer_);
    janus_.stop();
  }

  // The second participant with synthetic camera and tone, in the room before the program.
  void start_peer() {
    const std::string url = janus_.url();
    peer_ = native::call::create_host(
        1,
        [url] {
          return std::make_shared<native::call::webrtc::WebRtcCallSdk>(
              native::call::webrtc::Options{url});
        },
        base::system_clock());
    wexa_rtc_enter_room(peer_, 1, "second", "", kRoom, kPin, 1, 0, 1, 1);
  }

  SmokeRun run(const std::map<std::string, std::string>& extra = {}) {
    TempFolder scratch;
    const auto file = scratch.path() / "trtc.env";
    std::ofstream(file) << credentials();
    auto env = scratch_environment(scratch.path());
    fs::permissions(scratch.path() / "tmp", fs::perms::owner_all, fs::perm_options::replace);
    env["WEXA_TRTC_ENV"] = file.string();
    env["WEXA_RTC_TEST_ROOM"] = kRoom;
    env["WEXA_RTC_TEST_SIGNALLING"] = janus_.url();
    env["WEXA_VIDEO_TEST_PATH"] = PELU_VIDEO_OBJECT_TEST;
    // GLib's settings would keep the desktop's dconf cache in the runtime folder, which is the
    // scratch folder checked below; what the program itself leaves is what counts.
    env["GSETTINGS_BACKEND"] = "memory";
    for (const auto& [name, value] : extra) env[name] = value;
    SmokeRun r;
    std::atomic<bool> done = false;
    std::thread program([&] {
      r.finished = run_program(PELUCLASS_PATH, {"--scene-rtc-smoke"}, env, nullptr, 100s);
      done = true;
    });
    // The second participant's host is polled as the desktop polls its own, for as long as the
    // program runs: whether it saw the program come and go.
    bool seen = false;
    while (!done) {
      if (peer_ != nullptr) {
        const auto status = nlohmann::json::parse(wexa_rtc_status(peer_), nullptr, false);
        if (status.is_object()) {
          const bool present = status.value("remotePresent", false);
          if (present) seen = true;
          else if (seen) r.peer_saw_exit = true;
        }
      }
      std::this_thread::sleep_for(10ms);
    }
    program.join();
    r.lines = check_lines(r.finished.err);
    std::error_code ec;
    fs::remove(file, ec);
    r.temp_files = files_under(scratch.path() / "tmp");
    for (const auto& entry : fs::recursive_directory_iterator(scratch.path() / "logs", ec)) {
      std::ifstream in(entry.path());
      r.media_log.append(std::istreambuf_iterator<char>(in), {});
    }
    return r;
  }

  janus_child::JanusServer janus_;
  native::call::Host* peer_ = nullptr;
  static inline bool ready_ = false;
  static inline std::string why_;
};

// "LIVE_OBJECTS_OK frames=N … decoded_audio_frames=M" with N and M positive.
void expect_live_objects_line(const std::string& line) {
  const std::string head = "LIVE_OBJECTS_OK frames=";
  ASSERT_TRUE(line.starts_with(head)) << line;
  std::size_t used = 0;
  const auto frames = std::stoull(line.substr(head.size()), &used);
  EXPECT_GT(frames, 10u) << line;
  const std::string middle =
      " duplicate_views=true movie_concurrent=true delete_all_keeps_call=true "
      "decoded_audio_frames=";
  const auto rest = line.substr(head.size() + used);
  ASSERT_TRUE(rest.starts_with(middle)) << line;
  const std::string audio = rest.substr(middle.size());
  ASSERT_FALSE(audio.empty()) << line;
  EXPECT_EQ(audio.find_first_not_of("0123456789"), std::string::npos) << line;
  EXPECT_GT(std::stoull(audio), 0u) << line;
}

TEST_F(SceneRtcRun, WindowsVideoAndRemovalsKeepTheCallThenTheLeaveClearsItsPictures) {
  start_peer();
  const SmokeRun r = run();
  ASSERT_EQ(r.finished.exit_code, 0) << r.finished.err << "\n"
                                     << r.media_log.substr(0, 6000) << janus_.log_problems();
  ASSERT_EQ(r.lines.size(), 2u) << r.finished.err;
  expect_live_objects_line(r.lines[0]);
  EXPECT_EQ(r.lines[1], kSmokeOk);
  EXPECT_TRUE(r.peer_saw_exit) << "the second participant never saw the program leave";
  EXPECT_EQ(r.temp_files, std::vector<std::string>{});
}

// Each failure ends the run with its sentence alone and status 1, and leaves the call first so
// the other participant sees the program go.
TEST_F(SceneRtcRun, AViewDeletionThatHangsUpFailsWithItsSentence) {
  start_peer();
  const SmokeRun r = run({{"PELU_FAULT_POINT", "scene-rtc-delete-view-hangs-up"}});
  EXPECT_EQ(r.finished.exit_code, 1) << r.finished.err;
  EXPECT_EQ(r.finished.signal, 0);
  ASSERT_EQ(r.lines.size(), 1u) << r.finished.err;
  EXPECT_TRUE(r.lines[0].starts_with("assertion `left == right` failed: deleting view ended call"))
      << r.lines[0];
  EXPECT_NE(r.lines[0].find("right: 2"), std::string::npos) << r.lines[0];
  EXPECT_TRUE(r.peer_saw_exit);
}

TEST_F(SceneRtcRun, AJoinThatIsRefusedFailsAtOnceWithTheQuotedReason) {
  // No second participant is needed: the room name is refused before any server is asked.
  const SmokeRun r = run({{"WEXA_RTC_TEST_ROOM", "课堂"}});
  EXPECT_EQ(r.finished.exit_code, 1) << r.finished.err;
  ASSERT_EQ(r.lines.size(), 1u) << r.finished.err;
  EXPECT_TRUE(r.lines[0].starts_with("TRTC credentials/join: \"")) << r.lines[0];
  EXPECT_TRUE(r.lines[0].ends_with("\"")) << r.lines[0];
}

}  // namespace
