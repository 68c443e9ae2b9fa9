/*
 * Runs a Python script in the browser's place on a thread of its own and reports how it ended. The
 * step from start_browser_runner packs the address and role into JSON and starts the thread
 * without waiting for the script. The thread spawns the script, feeds it the JSON, waits for its
 * exit and sends one result to the channel.
 */
#include "core/control/auth/browser_runner.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <thread>

#include "core/base/json.hpp"
#include "core/control/auth/child_process.hpp"

namespace control::auth {
namespace {

// Writes all of `text`; false on any failure (a child that ended early gives EPIPE, and the
// SIGPIPE it raises is blocked on this thread and consumed).
bool write_all(int fd, std::string_view text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The zero timeout only takes a SIGPIPE already pending; after any other error it returns at
      // once.
      sigset_t pipe_signal;
      sigemptyset(&pipe_signal);
      sigaddset(&pipe_signal, SIGPIPE);
      timespec none{0, 0};
      sigtimedwait(&pipe_signal, nullptr, &none);
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
}

RunnerResult run_child(const BrowserRunner& runner) {
  auto child = spawn_program({"python3", runner.script.string()}, true);
  if (!child) return std::unexpected("无法运行登录测试");
  // A failed write is reported only after the wait below, so that a child that stopped reading is
  // still reaped.
  const bool written = write_all(child->stdin_fd, runner.json);
  ::close(child->stdin_fd);
  int status = 0;
  pid_t waited = -1;
  do {
    waited = ::waitpid(child->pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (!written) return std::unexpected("无法启动登录流程");
  if (waited < 0) return std::unexpected("登录测试进程失败");
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return std::unexpected("身份服务登录表单未完成");
  return {};
}

}  // namespace

std::filesystem::path browser_test_script() {
  return PELU_BROWSER_TEST_SCRIPT;
}

BrowserStep start_browser_runner(BrowserRunner runner, std::string role) {
  return [runner = std::move(runner), role = std::move(role)](const std::string& address) {
    BrowserRunner started = runner;
    started.thread.reset();  // the thread must not own its own joiner
    base::json::Json request = base::json::Json::object();
    request["url"] = address;
    request["role"] = role;
    started.json = base::json::dump(request);
    // Assigning to a joinable std::thread ends the process, so a second call blocks here until the
    // earlier script exits.
    if (runner.thread->thread.joinable()) runner.thread->thread.join();
    runner.thread->thread = std::thread(run_browser_test, std::move(started));
    return RunnerResult{};
  };
}

void run_browser_test(BrowserRunner runner) {
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
  RunnerResult result = run_child(runner);
  // The flag is set before the result is sent, so whoever receives a failure finds it already set.
  if (!result && runner.cancel) runner.cancel->store(true);
  runner.results.try_send(std::move(result));
}

}  // namespace control::auth
