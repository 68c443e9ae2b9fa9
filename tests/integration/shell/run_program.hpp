#pragma once
// Runs the client program to its end with exactly the given environment, collecting its output.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

// A run of its own below `root`: home, logs and temporary files there, no display unless the
// platform names one.
inline std::map<std::string, std::string> scratch_environment(const std::filesystem::path& root,
                                                              const char* platform = "offscreen") {
  for (const char* sub : {"home", "logs", "tmp"}) std::filesystem::create_directories(root / sub);
  return {{"PATH", std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"},
          {"HOME", (root / "home").string()},
          {"WEXA_LOG_DIR", (root / "logs").string()},
          {"TMPDIR", (root / "tmp").string()},
          {"XDG_RUNTIME_DIR", (root / "tmp").string()},
          {"QT_QPA_PLATFORM", platform}};
}

struct Finished {
  int exit_code = -1;
  std::string out;
  std::string err;
  int signal = 0;          // the signal that ended the child, when one did
  bool timed_out = false;  // ended by the caller's deadline
};

// `on_output`, when given, is called after each read with what came so far and the child's pid.
// A child still running at `deadline` is killed by its pid.
inline Finished run_program(const std::string& program, const std::vector<std::string>& arguments,
                            const std::map<std::string, std::string>& environment,
                            const std::function<void(const Finished&, pid_t)>& on_output = nullptr,
                            std::chrono::milliseconds deadline = std::chrono::minutes(10)) {
  std::vector<std::string> env_text;
  for (const auto& [name, value] : environment) env_text.push_back(name + "=" + value);
  // A sanitizer build's settings (its suppressions) reach the child as well.
  for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && !environment.contains(name))
      env_text.push_back(std::string(name) + "=" + value);
  }
  std::vector<char*> envp, argv;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string path = program;
  argv.push_back(path.data());
  std::vector<std::string> args = arguments;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  close(err[1]);
  Finished finished;
  if (spawned != 0) {
    close(out[0]);
    close(err[0]);
    return finished;
  }
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&finished.out, &finished.err};
  int open_count = 2;
  const auto until = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    if (open_count == 0) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    const int ready = left.count() > 0 ? poll(fds, 2, static_cast<int>(left.count())) : 0;
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      kill(pid, SIGKILL);
      finished.timed_out = true;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
        if (on_output) on_output(finished, pid);
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  for (auto& fd : fds)
    if (fd.fd >= 0) close(fd.fd);
  int status = 0;
  waitpid(pid, &status, 0);
  finished.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (WIFSIGNALED(status)) finished.signal = WTERMSIG(status);
  return finished;
}
