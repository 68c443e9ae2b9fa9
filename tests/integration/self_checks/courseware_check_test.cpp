// "--courseware-check" run as the product runs it, offscreen, on our own test pages: a faithful
// page passes; one that commits as the follower, one that never connects, one whose state is far
// too deep and one that says its network is open fail with their reasons. The good page probes a
// loopback listener that counts what reaches it: the page host must let nothing out.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "../shell/run_program.hpp"
#include "core/control/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Counts the connections that reach it and answers each with an empty 200.
class Listener {
 public:
  // Opens a loopback socket on a port the system picks, reads that port back, then starts the
  // accepting thread. Listening begins before the constructor returns, so the port can be handed
  // out at once.
  Listener() {
    // Close-on-exec keeps the socket out of the client program that the tests start.
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Zeroed, so the port stays 0, which asks bind for any free one.
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at);
    ::listen(fd_, 16);
    // getsockname overwrites the address with the one really bound; only then does it hold the
    // port.
    socklen_t size = sizeof at;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&at), &size);
    port_ = ntohs(at.sin_port);
    thread_ = std::thread([this] {
      for (;;) {
        const int client = ::accept(fd_, nullptr, nullptr);
        // Either the socket was shut down or the destructor has begun. A connection accepted after
        // stop_ is set is closed without being counted.
        if (client < 0 || stop_) {
          if (client >= 0) ::close(client);
          return;
        }
        // Counted before the reply is written, so a client that hangs up early still counts.
        ++reached_;
        // The write sends sizeof reply - 1 bytes to leave out the string's closing zero.
        const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        (void)!::write(client, reply, sizeof reply - 1);
        ::close(client);
      }
    });
  }
  // stop_ is set first so that the thread, once shutdown wakes it from accept, sees that it should
  // leave. The join is required: destroying a std::thread that is still joinable ends the program.
  ~Listener() {
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  int port() const { return port_; }
  int reached() const { return reached_; }

 private:
  int fd_ = -1;
  int port_ = 0;
  // Atomic, like the counter below, because the accepting thread and the test's thread both use
  // it.
  std::atomic<bool> stop_{false};
  std::atomic<int> reached_{0};
  std::thread thread_;
};

// The test pages, copied with the listener's port written in.
void copy_pages(const fs::path& to, int port) {
  // The recursive copy creates the target folder itself; its parent must already exist.
  fs::copy(PELU_SOURCE_DIR "/tests/fixtures/courseware-check", to, fs::copy_options::recursive);
  // Only this page has the port written in; the other pages are used as copied.
  const fs::path good = to / "good" / "index.html";
  std::ifstream in(good);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  // Closed before the same file is opened again for writing below.
  in.close();
  // Searching from the start each time still ends, because the digits put in can't form the marker
  // again. The 14 is the marker's length.
  for (auto at = text.find("__PROBE_PORT__"); at != std::string::npos;
       at = text.find("__PROBE_PORT__"))
    text.replace(at, 14, std::to_string(port));
  // Opening truncates the old page, and the temporary stream is flushed and closed at the end of
  // this statement.
  std::ofstream(good) << text;
}

// Keeps the check's own lines and its indented reasons, in the order written, and drops all other
// output.
std::vector<std::string> check_lines(const std::string& err) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < err.size()) {
    const auto end = err.find('\n', at);
    // Without a final line feed, end is npos and is passed on as the length, which takes the rest
    // of the text. For "a\nb" the pieces are "a" and "b".
    std::string line = err.substr(at, end == std::string::npos ? end : end - at);
    if (line.starts_with("COURSEWARE_CHECK") || line.starts_with("  - ")) lines.push_back(line);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

struct CheckRun {
  Finished finished;
  std::vector<std::string> lines;
  std::size_t temp_files = 0;
};

// The pages live outside this run's scratch folder, so neither they nor pictures saved beside them
// count as temporary files.
CheckRun run_check(const fs::path& pages, const std::string& page,
                   const std::map<std::string, std::string>& extra) {
  TempFolder scratch;
  auto env = scratch_environment(scratch.path());
  env["QTWEBENGINE_DISABLE_SANDBOX"] = "1";  // the tests run as root
  for (const auto& [name, value] : extra) env[name] = value;
  CheckRun run;
  run.finished = run_program(PELUCLASS_PATH, {"--courseware-check", (pages / page).string()}, env,
                             nullptr, 90s);
  run.lines = check_lines(run.finished.err);
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(scratch.path() / "tmp", ec);
       it != fs::recursive_directory_iterator(); ++it)
    if (it->is_regular_file()) ++run.temp_files;
  return run;
}

TEST(CoursewareCheck, PagesEndInTheirLines) {
  // One listener serves all the cases, so its count adds up over the runs and is checked once,
  // after the loop.
  Listener listener;
  TempFolder pages;
  copy_pages(pages.path() / "pages", listener.port());
  struct Case {
    const char* page;
    const char* clicks;
    int code;
    std::string first;                 // the first line, or its beginning
    std::vector<std::string> reasons;  // the "  - " lines that must be there
  };
  // The space at the end of some beginnings closes the last number: "restores=2 " does not match
  // "restores=20". Where a line stops at "states=", the count is left open.
  const std::vector<Case> cases = {
      {"good", "3", 0, "COURSEWARE_CHECK_OK states=", {}},
      {"good", "0", 0, "COURSEWARE_CHECK_OK states=1 pages=1 commits=0 records=0 restores=2 ", {}},
      {"follower-commit", "1", 1, "COURSEWARE_CHECK_FAILED states=", {"  - 跟随时提交了状态"}},
      {"silent", "1", 1, "COURSEWARE_CHECK_FAILED 页面 10 秒内没有调用 pelu.connect · board=", {}},
      {"deep", "1", 1, "COURSEWARE_CHECK_FAILED states=0 ", {"  - 连接：课件状态层级过深"}},
      {"open",
       "0",
       1,
       "COURSEWARE_CHECK_FAILED states=1 pages=1 commits=0 restores=2",
       {"  - 课件包能访问外网"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.page) + " clicks=" + c.clicks);
    const CheckRun run =
        run_check(pages.path() / "pages", c.page, {{"WEXA_COURSEWARE_CLICKS", c.clicks}});
    EXPECT_EQ(run.finished.signal, 0);
    EXPECT_EQ(run.finished.exit_code, c.code) << run.finished.err;
    ASSERT_FALSE(run.lines.empty()) << run.finished.err;
    EXPECT_TRUE(run.lines[0].starts_with(c.first)) << run.lines[0];
    // Each listed reason must appear as a whole line, anywhere in the output; further reasons do
    // not fail the case.
    for (const std::string& reason : c.reasons) {
      EXPECT_NE(std::find(run.lines.begin(), run.lines.end(), reason), run.lines.end())
          << reason << "\n"
          << run.finished.err;
    }
    // Only passing pages must report the network as blocked; the failing ones are judged by their
    // beginning and reasons.
    if (c.code == 0) {
      EXPECT_TRUE(run.lines[0].ends_with(" net=blocked")) << run.lines[0];
    }
    EXPECT_EQ(run.temp_files, 0u);
  }
  EXPECT_EQ(listener.reached(), 0) << "the page host let a request out";
}

TEST(CoursewareCheck, HoldTakesBothShots) {
  Listener listener;
  TempFolder pages;
  copy_pages(pages.path() / "pages", listener.port());
  // The second picture's name has to come from the file's own ending. Changing the first ".png" in
  // the path would give "shots-2.png/cw.png" instead of "shots.png/cw-2.png".
  const fs::path shots = pages.path() / "shots.png";  // a folder whose name holds ".png"
  fs::create_directory(shots);
  const CheckRun run = run_check(pages.path() / "pages", "good",
                                 {{"WEXA_COURSEWARE_CLICKS", "0"},
                                  {"WEXA_COURSEWARE_HOLD", "0"},
                                  {"WEXA_COURSEWARE_SHOT", (shots / "cw.png").string()}});
  EXPECT_EQ(run.finished.exit_code, 0) << run.finished.err;
  // Exactly four lines in a fixed order: the hold, the two pictures, then the result.
  ASSERT_EQ(run.lines.size(), 4u) << run.finished.err;
  EXPECT_TRUE(run.lines[0].starts_with("COURSEWARE_CHECK_HOLD pid="));
  EXPECT_EQ(run.lines[1], "COURSEWARE_CHECK_SHOT ok " + (shots / "cw.png").string());
  EXPECT_EQ(run.lines[2], "COURSEWARE_CHECK_SHOT ok " + (shots / "cw-2.png").string());
  EXPECT_TRUE(run.lines[3].starts_with("COURSEWARE_CHECK_OK "));
  // file_size throws if the picture is missing, so this checks that it exists as well as that it
  // isn't empty.
  EXPECT_GT(fs::file_size(shots / "cw.png"), 0u);
  EXPECT_GT(fs::file_size(shots / "cw-2.png"), 0u);
}

}  // namespace
