/*
 * Turns SIGTERM and SIGINT into one callback on a watching thread, which polls a signalfd for them
 * and an eventfd for the destructor's stop request.
 */
#include "desktop/app/quit_signals.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace app {

QuitSignals::QuitSignals(std::function<void(int)> on_signal) {
  sigset_t quit;
  sigemptyset(&quit);
  sigaddset(&quit, SIGTERM);
  sigaddset(&quit, SIGINT);
  // Must precede the reading: an unblocked signal would take its default action and end the
  // process.
  pthread_sigmask(SIG_BLOCK, &quit, nullptr);
  signal_fd_ = ::signalfd(-1, &quit, SFD_CLOEXEC);
  stop_fd_ = ::eventfd(0, EFD_CLOEXEC);
  if (signal_fd_ < 0 || stop_fd_ < 0) return;  // the signals then stay blocked, unheard
  watcher_ = std::thread([this, on_signal = std::move(on_signal)] {
    pthread_setname_np(pthread_self(), "quit-signals");
    pollfd fds[2] = {{signal_fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
    for (;;) {
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      // Looked at first, so a signal that arrives together with the stop request is not reported.
      if (fds[1].revents != 0) return;
      signalfd_siginfo info{};
      if (::read(signal_fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        on_signal(static_cast<int>(info.ssi_signo));
        return;
      }
    }
  });
}

QuitSignals::~QuitSignals() {
  if (watcher_.joinable()) {
    const std::uint64_t one = 1;
    // Giving up on EINTR would leave the watcher in poll and the join below waiting forever.
    while (::write(stop_fd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
    watcher_.join();
  }
  if (signal_fd_ >= 0) ::close(signal_fd_);
  if (stop_fd_ >= 0) ::close(stop_fd_);
}

}  // namespace app
