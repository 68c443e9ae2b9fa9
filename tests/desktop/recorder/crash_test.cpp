// The growing recording survives a kill -9 of its process: the bytes already on disk never
// change, and the file plays up to its last whole fragment.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "core/base/digest.hpp"
#include "desktop/native/media_file.hpp"
#include "desktop/native/recorder/session.hpp"
#include "desktop/native/wexa.h"
#include "desktop/recorder/fixture.hpp"

extern char** environ;

namespace native::recorder {
namespace {

constexpr char kChildPath[] = "PELU_RECORDER_CHILD_FILE";

// The recording process of the kill test: records until it is killed. Runs only when the test
// below starts it.
TEST(RecorderChild, RecordsUntilKilled) {
  const char* path = std::getenv(kChildPath);
  if (!path) GTEST_SKIP() << "started by KilledRecording only";
  recorder_fixture::SyntheticWindow window;
  window.show(recorder_fixture::halves(640, 360, Qt::yellow, Qt::darkBlue));
  ASSERT_EQ(wexa_recording_start(window.id, path, 0, 0, 0, 0, 720), 1);
  {
    // When the recording began, on the clock the killing process shares.
    std::ofstream(std::string(path) + ".started")
        << std::chrono::steady_clock::now().time_since_epoch().count();
  }
  for (int i = 0;; ++i) {
    window.show(recorder_fixture::halves(640, 360, i % 2 ? Qt::yellow : Qt::white, Qt::darkBlue));
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
}

pid_t start_recording_child(const std::filesystem::path& path) {
  const std::string env_file = std::string(kChildPath) + "=" + path.string();
  std::vector<std::string> env_texts{env_file, "PULSE_SERVER=unix:/nonexistent/socket"};
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, kChildPath, std::strlen(kChildPath)) != 0 &&
        std::strncmp(*e, "PULSE_SERVER=", 13) != 0)
      env_texts.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& t : env_texts) envp.push_back(t.data());
  envp.push_back(nullptr);
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=RecorderChild.RecordsUntilKilled";
  char* argv[] = {self.data(), filter.data(), nullptr};
  pid_t child = 0;
  if (posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return 0;
  return child;
}

TEST(KilledRecording, KeepsEveryWrittenByteAndPlays) {
  TempFolder folder;
  const auto path = folder.path() / "killed.mp4";
  const pid_t child = start_recording_child(path);
  ASSERT_GT(child, 0);

  // Three whole fragments on disk, and the start of a fourth.
  std::string prefix;
  const bool grown = recorder_fixture::wait_for(
      [&] {
        const std::string bytes = recorder_fixture::read_file(path);
        const auto found = recorder_fixture::boxes(bytes);
        int moofs = 0;
        for (const auto& b : found) moofs += b.type == "moof";
        if (moofs < 4 || found.back().type != "mdat") return false;
        prefix = bytes.substr(0, found.back().offset + found.back().size);
        return true;
      },
      std::chrono::seconds(60));
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(grown);
  EXPECT_TRUE(WIFSIGNALED(status));

  const std::string after = recorder_fixture::read_file(path);
  ASSERT_GE(after.size(), prefix.size());
  EXPECT_TRUE(base::sha256(std::string_view(after).substr(0, prefix.size())) ==
              base::sha256(prefix));
  const auto kept = recorder_fixture::boxes(after);
  ASSERT_GE(kept.size(), 2u);
  EXPECT_EQ(kept[0].type, "ftyp");
  EXPECT_EQ(kept[1].type, "moov");

  const Json facts = media_probe(path.string());
  ASSERT_FALSE(facts.contains("error")) << facts.dump();
  EXPECT_EQ(facts["width"], 1280);
  EXPECT_GE(facts["videoFrames"].get<int>(), 3 * 30);  // whole 2 s fragments
  EXPECT_GE(facts["durationMs"].get<int>(), 6000);
  EXPECT_GE(facts["audioMs"].get<int>(), 5900);
}

// The encoder holds no pictures back: half a second after a fragment's last picture, a kill -9
// leaves that fragment on disk.
TEST(KilledRecording, KeepsTheFragmentThatEndedHalfASecondBefore) {
  TempFolder folder;
  const auto path = folder.path() / "killed.mp4";
  const pid_t child = start_recording_child(path);
  ASSERT_GT(child, 0);
  const auto started_file = std::filesystem::path(path.string() + ".started");
  std::string started;
  const bool begun = recorder_fixture::wait_for(
      [&] {
        started = recorder_fixture::read_file(started_file);
        return !started.empty();
      },
      std::chrono::seconds(60));
  if (begun) {
    const std::chrono::steady_clock::time_point start{
        std::chrono::steady_clock::duration{std::stoll(started)}};
    std::this_thread::sleep_until(start + std::chrono::milliseconds(2 * 2000 + 500));
  }
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(begun);

  const Json facts = media_probe(path.string());
  ASSERT_FALSE(facts.contains("error")) << facts.dump();
  EXPECT_GE(facts["videoFrames"].get<int>(), 2 * 30);  // the second fragment kept
}

}  // namespace
}  // namespace native::recorder
