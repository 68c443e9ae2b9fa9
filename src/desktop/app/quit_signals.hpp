#pragma once
// SIGTERM and SIGINT end a desktop program when the session closes or the terminal asks it to:
// they are taken from the default action (which would lose the diagnostics log) and handed to
// the program on a thread of its own.
#include <functional>
#include <thread>

namespace app {

class QuitSignals {
 public:
  // Blocks both signals in the calling thread, and so in every thread it starts later; construct
  // it first thing on the main thread. `on_signal` runs on the watching thread with the signal
  // number, at most once.
  explicit QuitSignals(std::function<void(int)> on_signal);
  // Stops watching and joins the watcher; signals stay blocked until the process ends.
  ~QuitSignals();
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

 private:
  int signal_fd_ = -1;
  int stop_fd_ = -1;
  std::thread watcher_;
};

}  // namespace app
