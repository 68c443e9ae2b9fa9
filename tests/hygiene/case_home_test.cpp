// Each test case runs in a home of its own: a fresh folder that no other case, and no other run
// on the same build tree, writes into; removed when the case passes, kept when it fails.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/control/temp_folder.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr const char* kLauncher = PELU_SOURCE_DIR "/scripts/case-home";
// Where the cases started by CaseHome.TwoCasesRunningAtOnceSeeDifferentHomes meet.
constexpr const char* kMeeting = "PELU_CASE_HOME_MEETING";

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// The files (not folders) under a folder.
std::vector<fs::path> files_in(const fs::path& folder) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_directory()) found.push_back(it->path());
  }
  return found;
}

std::string slurp(const fs::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Starts the launcher over a program; its output goes to `output`.
pid_t launch(const fs::path& root, const fs::path& kept, const std::vector<std::string>& command,
             const fs::path& output) {
  std::vector<std::string> arguments = {
      "/bin/sh", "-c",          "exec \"$0\" \"$@\" >\"$OUT\" 2>&1",
      kLauncher, root.string(), kept.string()};
  arguments.insert(arguments.end(), command.begin(), command.end());
  std::vector<char*> argv;
  for (auto& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  const ScopedEnv out("OUT", output.string());
  pid_t pid = -1;
  if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

int exit_code(pid_t pid) {
  int status = 0;
  if (pid <= 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Run by CTest like every case; also started twice at once by the case below, which names a
// meeting folder: then each writes its home there and waits for the other's.
TEST(CaseHome, IsFreshAndItsOwn) {
  const fs::path home = env("HOME");
  ASSERT_FALSE(home.empty());
  // Nothing another case or an earlier run wrote.
  EXPECT_EQ(files_in(home), std::vector<fs::path>{});
  const std::string meeting = env(kMeeting);
  if (meeting.empty()) return;
  std::ofstream(home / "mine") << getpid();
  // Written whole before the other can see it.
  std::ofstream(home / "note") << home.string();
  fs::rename(home / "note", fs::path(meeting) / std::to_string(getpid()));
  std::vector<fs::path> seen;
  for (int i = 0; i < 3000 && seen.size() < 2; ++i) {
    seen = files_in(meeting);
    if (seen.size() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(10));  // poll
  }
  ASSERT_EQ(seen.size(), 2u) << "the other case did not start";
  for (const auto& entry : seen) {
    if (entry.filename() == std::to_string(getpid())) continue;
    const fs::path other = slurp(entry);
    ASSERT_FALSE(other.empty());
    EXPECT_NE(fs::weakly_canonical(other), fs::weakly_canonical(home));
    EXPECT_FALSE(fs::weakly_canonical(other).string().starts_with(
        fs::weakly_canonical(home).string() + "/"));
  }
  // The other case's file is not in this home.
  EXPECT_EQ(files_in(home), std::vector<fs::path>{home / "mine"});
}

TEST(CaseHome, TwoCasesRunningAtOnceSeeDifferentHomes) {
  TempFolder scratch;
  const fs::path root = scratch.path() / "homes";
  const fs::path kept = scratch.path() / "kept";
  const fs::path meeting = scratch.path() / "meeting";
  fs::create_directories(meeting);
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  pid_t cases[2];
  {
    const ScopedEnv meet(kMeeting, meeting.string());
    for (int i = 0; i < 2; ++i)
      cases[i] = launch(root, kept, {self, "--gtest_filter=CaseHome.IsFreshAndItsOwn"},
                        scratch.path() / ("out" + std::to_string(i)));
  }
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(exit_code(cases[i]), 0) << slurp(scratch.path() / ("out" + std::to_string(i)));
  }
  EXPECT_EQ(files_in(meeting).size(), 2u);
  // Both passed: their homes are gone, and nothing was kept.
  EXPECT_TRUE(fs::is_empty(root));
  EXPECT_FALSE(fs::exists(kept));
}

TEST(CaseHome, AFailingCaseKeepsWhatItLeftNamedAfterTheCase) {
  TempFolder scratch;
  const fs::path root = scratch.path() / "homes";
  const fs::path kept = scratch.path() / "kept";
  const fs::path out = scratch.path() / "out";
  const pid_t failing = launch(root, kept,
                               {"/bin/sh", "-c",
                                "mkdir \"$HOME/locked\" && echo x >\"$HOME/evidence\" && "
                                "chmod 0 \"$HOME/locked\"; exit 3",
                                "--gtest_filter=Suite/Case.Name/1"},
                               out);
  EXPECT_EQ(exit_code(failing), 3);  // the case's own status
  EXPECT_TRUE(fs::is_empty(root));
  const auto kept_files = files_in(kept);
  ASSERT_EQ(kept_files.size(), 1u) << slurp(out);
  EXPECT_EQ(kept_files[0].filename(), "evidence");
  const fs::path home = kept_files[0].parent_path();
  EXPECT_TRUE(home.filename().string().starts_with("Suite_Case.Name_1.")) << home;
  EXPECT_NE(slurp(out).find("case-home: this case's home is kept in " + home.string()),
            std::string::npos)
      << slurp(out);

  // A failing case that left nothing behind keeps nothing.
  const pid_t empty = launch(root, kept, {"/bin/sh", "-c", "exit 1"}, out);
  EXPECT_EQ(exit_code(empty), 1);
  EXPECT_TRUE(fs::is_empty(root));
  EXPECT_EQ(files_in(kept).size(), 1u);
}

TEST(CaseHome, TheTemporaryFolderIsInsideTheHome) {
  const fs::path home = env("HOME");
  const fs::path temp = fs::temp_directory_path();
  EXPECT_EQ(fs::weakly_canonical(temp).parent_path(), fs::weakly_canonical(home));
  EXPECT_TRUE(fs::is_directory(temp));
  EXPECT_TRUE(env("LOCALAPPDATA").empty());
}

}  // namespace
