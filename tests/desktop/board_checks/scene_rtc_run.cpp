// "--scene-rtc-smoke" of the client program: the bare board's call path over Janus beside a
// second participant that this test puts in the room (synthetic camera and tone). Janus and both
// participants run in a network namespace of this test (the program inherits it). The lines on
// standard error are checked exactly, with the exit status and the scratch folder left empty.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/control/temp_folder.hpp"
#include "integration/shell/check_lines.hpp"
#include "integration/shell/run_program.hpp"
#include "support/call/engine_leaks.hpp"
#include "support/call/test_room.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kSmokeOk = "SCENE_RTC_SMOKE_OK exit_seen=true frames_cleared=true";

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
    if (!ready_) GTEST_SKIP() << "no test network: " << why_;
    ASSERT_TRUE(native::call::webrtc::engine::WebRtcCallSdk::available());
    std::string error;
    room_.emplace("board-room-7", "board-pin-2291");
    ASSERT_TRUE(room_->start(&error)) << error;
  }

  void TearDown() override { room_.reset(); }

  SmokeRun run(const std::map<std::string, std::string>& extra = {}) {
    TempFolder scratch;
    auto env = scratch_environment(scratch.path());
    fs::permissions(scratch.path() / "tmp", fs::perms::owner_all, fs::perm_options::replace);
    for (auto& [name, value] : room_->environment(scratch.path() / "call", "board_user_1"))
      env[name] = value;
    env["WEXA_VIDEO_TEST_PATH"] = PELU_VIDEO_OBJECT_TEST;
    // GLib's settings would keep the desktop's dconf cache in the runtime folder, which is the
    // scratch folder checked below; what the program itself leaves is what counts.
    env["GSETTINGS_BACKEND"] = "memory";
    for (const auto& [name, value] : extra) env[name] = value;
    SmokeRun r;
    r.finished = run_program(PELUCLASS_PATH, {"--scene-rtc-smoke"}, env, nullptr, 100s);
    r.lines = check_lines(r.finished.err);
    std::erase(r.lines, std::string());
    r.peer_saw_exit = room_->other_left();
    r.temp_files = files_under(scratch.path() / "tmp");
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(scratch.path() / "logs", ec)) {
      std::ifstream in(entry.path());
      r.media_log.append(std::istreambuf_iterator<char>(in), {});
    }
    return r;
  }

  std::optional<testing_support::TestRoom> room_;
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
  room_->add_peer();
  const SmokeRun r = run();
  ASSERT_EQ(r.finished.exit_code, 0)
      << r.finished.err << "\n"
      << r.media_log.substr(0, 6000) << room_->janus().log_problems();
  ASSERT_EQ(r.lines.size(), 2u) << r.finished.err;
  expect_live_objects_line(r.lines[0]);
  EXPECT_EQ(r.lines[1], kSmokeOk);
  EXPECT_TRUE(r.peer_saw_exit) << "the second participant never saw the program leave";
  EXPECT_EQ(r.temp_files, std::vector<std::string>{});
}

// A failure ends the run with its sentence alone and status 1, never a signal.
TEST_F(SceneRtcRun, AViewDeletionThatHangsUpFailsWithItsSentence) {
  room_->add_peer();
  const SmokeRun r = run({{"PELU_FAULT_POINT", "scene-rtc-delete-view-hangs-up"}});
  EXPECT_EQ(r.finished.exit_code, 1) << r.finished.err;
  EXPECT_EQ(r.finished.signal, 0);
  ASSERT_EQ(r.lines.size(), 1u) << r.finished.err;
  EXPECT_TRUE(r.lines[0].starts_with("assertion `left == right` failed: deleting view ended call"))
      << r.lines[0];
  EXPECT_NE(r.lines[0].find("right: 2"), std::string::npos) << r.lines[0];
}

TEST_F(SceneRtcRun, AJoinThatIsRefusedFailsAtOnceWithTheQuotedReason) {
  // No second participant is needed: the room name is refused before any server is asked.
  const SmokeRun r = run({{"WEXA_RTC_TEST_ROOM", "课堂"}});
  EXPECT_EQ(r.finished.exit_code, 1) << r.finished.err;
  ASSERT_EQ(r.lines.size(), 1u) << r.finished.err;
  EXPECT_EQ(r.lines[0],
            "TRTC credentials/join: \"房间名仅支持 1–32 位字母、数字、短横线或下划线\"");
}

// Without the test video the board never paints one and the check times out in step 2 (after
// its 70 s); it leaves the call before the process ends, while the call is still up.
TEST_F(SceneRtcRun, AMissingVideoTimesOutAtItsStepAndTheCallIsLeftFirst) {
  room_->add_peer();
  const SmokeRun r = run({{"WEXA_VIDEO_TEST_PATH", "/nonexistent/video-test.mp4"}});
  EXPECT_EQ(r.finished.exit_code, 1) << r.finished.err;
  EXPECT_EQ(r.lines, std::vector<std::string>{"scene RTC timeout at 2"}) << r.finished.err;
  const auto leave = r.media_log.find("\"event\":\"media-leave-request\"");
  ASSERT_NE(leave, std::string::npos) << r.media_log.substr(0, 6000);
  const std::string record = r.media_log.substr(leave, r.media_log.find('\n', leave) - leave);
  EXPECT_NE(record.find("scene_rtc_smoke.cpp"), std::string::npos) << record;
  EXPECT_NE(record.find("\"phase\":2"), std::string::npos) << record;
  EXPECT_TRUE(r.peer_saw_exit);
}

}  // namespace
