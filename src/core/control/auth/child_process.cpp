#include "core/control/auth/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

extern char** environ;

namespace control::auth {

std::optional<Child> spawn_program(const std::vector<std::string>& argv, bool piped_stdin) {
  int pipe_fds[2] = {-1, -1};
  if (piped_stdin && ::pipe2(pipe_fds, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (piped_stdin)
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], 0);
  else
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // Nothing else of this process reaches the program: the HTTP client's pooled connections and
  // other descriptors opened without close-on-exec would otherwise live on in a browser.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  // The program gets the default signal mask, not ours: the desktop program blocks SIGTERM and
  // SIGINT on every thread to hear them on one, and a blocked mask is inherited across exec.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);

  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int failed = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (piped_stdin) ::close(pipe_fds[0]);
  if (failed != 0) {
    if (piped_stdin) ::close(pipe_fds[1]);
    return std::nullopt;
  }
  return Child{pid, piped_stdin ? pipe_fds[1] : -1};
}

namespace {

// One thread reaps every child that nobody waits for, woken by each child's pidfd. It is joined
// when the process ends; children still running then are inherited by init, which reaps them.
class Reaper {
 public:
  void add(pid_t pid) {
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    std::lock_guard lock(mutex_);
    if (wake_fd_ < 0) {
      wake_fd_ = ::eventfd(0, EFD_CLOEXEC);
      if (wake_fd_ < 0) {
        if (pidfd >= 0) ::close(pidfd);
        return;
      }
      thread_ = std::thread([this] { run(); });
    }
    children_.push_back({pid, pidfd});
    wake();
  }
  ~Reaper() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      if (wake_fd_ >= 0) wake();
    }
    if (thread_.joinable()) thread_.join();
    for (const auto& child : children_) reap(child, WNOHANG);
    if (wake_fd_ >= 0) ::close(wake_fd_);
  }

 private:
  struct Watched {
    pid_t pid;
    int pidfd;  // -1 when the kernel has none: then reaped whenever the thread wakes
  };

  void wake() {
    const std::uint64_t one = 1;
    while (::write(wake_fd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
  }

  // True when the child is gone (reaped now or earlier).
  static bool reap(const Watched& child, int options) {
    int status = 0;
    pid_t got;
    while ((got = ::waitpid(child.pid, &status, options)) < 0 && errno == EINTR) {
    }
    if (got == 0) return false;
    if (child.pidfd >= 0) ::close(child.pidfd);
    return true;
  }

  void run() {
    std::vector<pollfd> fds;
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        std::erase_if(children_, [](const Watched& child) { return reap(child, WNOHANG); });
        fds.assign(1, pollfd{wake_fd_, POLLIN, 0});
        for (const auto& child : children_)
          if (child.pidfd >= 0) fds.push_back({child.pidfd, POLLIN, 0});
      }
      if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return;
      if (fds[0].revents != 0) {
        std::uint64_t count = 0;
        (void)::read(wake_fd_, &count, sizeof count);
      }
    }
  }

  std::mutex mutex_;
  std::vector<Watched> children_;
  int wake_fd_ = -1;
  bool stopping_ = false;
  std::thread thread_;
};

Reaper& reaper() {
  static Reaper instance;
  return instance;
}

}  // namespace

void reap_in_background(pid_t pid) {
  reaper().add(pid);
}

}  // namespace control::auth
