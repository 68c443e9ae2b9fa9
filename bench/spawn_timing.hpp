#pragma once
// Times a program started afresh: from the spawn until a mark appears on its standard error.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace bench {

// Milliseconds from spawning `program` with exactly `environment` until `mark` appears on its
// standard error (with an empty `mark`, until it ends); -1 when it could not start or never
// printed the mark. The program runs to its end either way.
inline double ms_until_mark(const std::string& program, const std::vector<std::string>& arguments,
                            std::vector<std::string> environment, const std::string& mark) {
  using Clock = std::chrono::steady_clock;
  std::vector<char*> envp, argv;
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string path = program;
  std::vector<std::string> args = arguments;
  argv.push_back(path.data());
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int err[2];
  if (pipe2(err, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  const auto start = Clock::now();
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(err[1]);
  if (spawned != 0) {
    close(err[0]);
    return -1;
  }
  std::string text;
  double at = -1;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(err[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    if (!mark.empty() && at < 0 && text.find(mark) != std::string::npos)
      at = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (mark.empty()) at = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  return at;
}

}  // namespace bench
