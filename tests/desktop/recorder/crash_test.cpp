// The growing recording survives a kill -9 of its process: the bytes already on disk never
// change, and the file plays up to its last whole fragment.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstring>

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
  for (int i = 0;; ++i) {
    window.show(recorder_fixture::halves(640, 360, i % 2 ? Qt::yellow : Qt::white, Qt::darkBlue));
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
}

TEST(KilledRecording, KeepsEveryWrittenByteAndPlays) {
  TempFolder folder;
  const auto path = folder.path() / "killed.mp4";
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
  ASSERT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);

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

}  // namespace
}  // namespace native::recorder
