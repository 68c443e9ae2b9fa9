#pragma once
// The test browser of the sign-in self-check: a script that completes the identity service's
// login form as a browser would, started in place of the system browser.
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "core/base/channel.hpp"
#include "core/control/auth/browser_login.hpp"

namespace control::auth {

using RunnerResult = std::expected<void, std::string>;

// The runner's thread: joined, never detached, when the last copy of its BrowserRunner goes, so
// the check does not end while its test browser still runs.
struct RunnerThread {
  std::thread thread;
  RunnerThread() = default;
  RunnerThread(const RunnerThread&) = delete;
  RunnerThread& operator=(const RunnerThread&) = delete;
  ~RunnerThread() {
    if (thread.joinable()) thread.join();
  }
};

struct BrowserRunner {
  base::Channel<RunnerResult> results = base::Channel<RunnerResult>::unbounded();
  std::shared_ptr<RunnerThread> thread = std::make_shared<RunnerThread>();
  std::filesystem::path script;
  std::string json;  // {"url", "role"}
  CancelFlag cancel;
};

// The script that the build installs next to the service's tooling.
std::filesystem::path browser_test_script();

// The browser step of a self-check: builds {"url", "role"} for the address and starts
// run_browser_test on runner.thread (after joining any earlier run). `runner` gives the channel,
// script and cancel flag.
BrowserStep start_browser_runner(BrowserRunner runner, std::string role);

// The runner thread's body: runs "python3 <script>" with the JSON text on its standard input and
// sends one result. Any failure also sets the cancel flag so that the waiting sign-in stops.
void run_browser_test(BrowserRunner runner);

}  // namespace control::auth
