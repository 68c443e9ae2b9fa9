// The recorder is process-wide and opens its log once, so each case runs in a child process
// with its own environment and reports through the files it leaves behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <regex>

#include "core/media_diagnostics/recorder.hpp"
#include "temp_folder.hpp"

namespace fs = std::filesystem;
using media_diagnostics::Json;

namespace {

// Runs `body` in a child with stderr sent to `stderr_file`; the child's exit status.
int run_child(const fs::path& stderr_file, const std::function<void()>& body) {
  // The parent itself never calls record, so each child inherits a recorder that has not been
  // opened yet. Environment and working folder changes made in the body also stay in the child.
  const pid_t pid = fork();
  if (pid == 0) {
    std::FILE* err = std::fopen(stderr_file.c_str(), "w");
    // Replacing descriptor 2 catches stderr output whether it is written through stdio or straight
    // to the descriptor.
    if (err) dup2(fileno(err), 2);
    body();
    std::fflush(stderr);
    // _exit skips exit handlers and static destructors, so the test framework copied by fork does
    // not finish a second time. It also skips stdio flushing, hence the fflush above, and a body
    // that needs its events on disk must call flush_and_close itself.
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal has no exit status and gives -1, so comparing with 0 also catches
  // crashes.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<fs::path> logs_in(const fs::path& folder) {
  std::vector<fs::path> found;
  // With the error code a folder that does not exist yields an empty list instead of an exception.
  // The order of the entries is unspecified.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) found.push_back(e.path());
  return found;
}

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A final line feed adds no empty entry: for "a\nb\n" start goes 0, 2, 4, and 4 is the size, so
  // the result is a and b.
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

TEST(Recorder, WritesOrderedLinesWithTheFixedMembers) {
  TempFolder temp;
  const fs::path logs = temp.path() / "logs";
  const fs::path err = temp.path() / "stderr";
  ASSERT_EQ(
      run_child(err,
                [&] {
                  setenv("WEXA_LOG_DIR", logs.c_str(), 1);
                  // Recorded before any version is set, so this line must carry "unknown".
                  media_diagnostics::record("app-start", Json{{"b", 1}, {"a", 2}});
                  const bool first = media_diagnostics::set_version(PELU_VERSION);
                  // Only the first call takes effect. The second returns false, and the lines that
                  // follow keep the first version.
                  const bool second = media_diagnostics::set_version("9.9.9");
                  media_diagnostics::record("versions", Json{{"first", first}, {"second", second}});
                  // With the two events above this makes 102, which fits the queue of 128 even if
                  // the writer has not taken a single one yet. A longer loop could lose events.
                  for (int i = 0; i < 100; ++i) media_diagnostics::record("n", i);
                  // Everything queued is in the file when this returns.
                  media_diagnostics::flush_and_close();
                }),
      0);
  auto files = logs_in(logs);
  ASSERT_EQ(files.size(), 1u);
  const std::string name = files[0].filename();
  EXPECT_TRUE(std::regex_match(name, std::regex(R"(media-\d{8}T\d{6}Z-\d+\.jsonl)"))) << name;
  // The whole of stderr is compared, so the path must be announced exactly once and nothing else
  // may be printed.
  EXPECT_EQ(slurp(err), "Media diagnostics: " + files[0].string() + "\n");
  // Private to the user: the folder it made and the log.
  struct stat st {};
  ASSERT_EQ(::stat(logs.c_str(), &st), 0);
  // The mask drops the file type bits that stat returns along with the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(files[0].c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  const std::string text = slurp(files[0]);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(text.find('\r'), std::string::npos);
  const auto lines = lines_of(text);
  ASSERT_EQ(lines.size(), 102u);
  // The members must come in this order and the offset is written as +00:00, not Z. Fractions of a
  // second may be absent or have 3, 6 or 9 digits.
  const std::regex shape(
      R"(\{"at":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00","version":"[^"]+","pid":\d+,"event":"[a-z-]+","data":.*\})");
  for (const auto& line : lines) EXPECT_TRUE(std::regex_match(line, shape)) << line;
  EXPECT_NE(lines[0].find(R"("version":"unknown","pid":)"), std::string::npos);
  // b stays ahead of a, so the data keeps its insertion order and is not sorted by key.
  EXPECT_NE(lines[0].find(R"("event":"app-start","data":{"b":1,"a":2}})"), std::string::npos);
  EXPECT_NE(lines[1].find(std::string(R"("version":")") + PELU_VERSION + "\""), std::string::npos);
  EXPECT_NE(lines[1].find(R"("data":{"first":true,"second":false})"), std::string::npos);
  // The numbers start at index 2, after app-start and versions. Matching each line to its index
  // shows that none was lost or moved.
  for (int i = 0; i < 100; ++i)
    EXPECT_TRUE(lines[2 + i].ends_with("\"data\":" + std::to_string(i) + "}")) << lines[2 + i];
}

TEST(Recorder, StopsForGoodAtTheSizeLimit) {
  TempFolder temp;
  const fs::path logs = temp.path() / "logs";
  ASSERT_EQ(run_child(temp.path() / "stderr",
                      [&] {
                        setenv("WEXA_LOG_DIR", logs.c_str(), 1);
                        // Quotes and the fixed members push each line slightly over 1 MiB, so
                        // seven lines fit in 8 MiB and the eighth does not. The small "after"
                        // event would still fit by size, so its absence shows that the writer
                        // stopped and did not just skip the large line.
                        const std::string mebibyte(1024 * 1024, 'x');
                        for (int i = 0; i < 9; ++i) media_diagnostics::record("big", mebibyte);
                        media_diagnostics::record("after", 1);
                        media_diagnostics::flush_and_close();
                      }),
            0);
  auto files = logs_in(logs);
  ASSERT_EQ(files.size(), 1u);
  const std::string text = slurp(files[0]);
  const auto lines = lines_of(text);
  EXPECT_EQ(lines.size(), 7u);  // eight would pass 8 MiB
  EXPECT_LE(text.size(), 8u * 1024 * 1024 + 1);
  EXPECT_EQ(text.find("\"after\""), std::string::npos);
}

// After flush_and_close nothing more is written, and no log is opened when none was.
TEST(Recorder, NothingIsRecordedAfterClosing) {
  TempFolder temp;
  const fs::path written = temp.path() / "written";
  const fs::path never = temp.path() / "never";
  ASSERT_EQ(run_child(temp.path() / "stderr",
                      [&] {
                        setenv("WEXA_LOG_DIR", written.c_str(), 1);
                        media_diagnostics::record("before", 1);
                        media_diagnostics::flush_and_close();
                        media_diagnostics::record("after", 2);
                        media_diagnostics::flush_and_close();  // a second call is harmless
                      }),
            0);
  auto files = logs_in(written);
  ASSERT_EQ(files.size(), 1u);
  const auto lines = lines_of(slurp(files[0]));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(R"("event":"before")"), std::string::npos);

  // A new child is needed here because closing is final for a process. This one closes before
  // anything was recorded, and the later record must not even create the folder.
  ASSERT_EQ(run_child(temp.path() / "stderr",
                      [&] {
                        setenv("WEXA_LOG_DIR", never.c_str(), 1);
                        media_diagnostics::flush_and_close();
                        media_diagnostics::record("after", 2);
                      }),
            0);
  EXPECT_FALSE(fs::exists(never));
}

TEST(Recorder, WithoutAFolderRecordingDoesNothing) {
  TempFolder temp;
  const fs::path err = temp.path() / "stderr";
  ASSERT_EQ(
      run_child(err,
                [&] {
                  // With all four variables gone there is no place left to derive a log folder
                  // from.
                  for (const char* name : {"WEXA_LOG_DIR", "LOCALAPPDATA", "XDG_DATA_HOME", "HOME"})
                    unsetenv(name);
                  // Moving into the temporary folder makes a log written to a relative path show
                  // up in the file count below.
                  chdir(temp.path().c_str());
                  media_diagnostics::record("app-start", nullptr);
                  media_diagnostics::record("again", nullptr);
                }),
      0);
  EXPECT_EQ(slurp(err), "");
  EXPECT_EQ(logs_in(temp.path()).size(), 1u);  // the stderr file only
}

TEST(Recorder, AnEmptyLogFolderVariableMeansTheWorkingFolder) {
  TempFolder temp;
  const fs::path err = temp.path() / "stderr";
  ASSERT_EQ(run_child(err,
                      [&] {
                        setenv("WEXA_LOG_DIR", "", 1);
                        chdir(temp.path().c_str());
                        // There is no flush_and_close before the child exits, so the test relies
                        // on the log being created and announced by the time record returns.
                        media_diagnostics::record("app-start", nullptr);
                      }),
            0);
  std::vector<std::string> logs;
  // The captured stderr file lies in the same folder, so only the .jsonl files are counted.
  for (const auto& file : logs_in(temp.path()))
    if (file.extension() == ".jsonl") logs.push_back(file.filename());
  ASSERT_EQ(logs.size(), 1u);
  // The announced path is the bare file name, with no folder or "./" in front.
  EXPECT_EQ(slurp(err), "Media diagnostics: " + logs[0] + "\n");
}

TEST(WriteLines, LimitIsTestedWithoutTheLineFeed) {
  TempFolder temp;
  const fs::path file = temp.path() / "log.jsonl";
  base::Channel<Json> queue(media_diagnostics::kQueueCapacity);
  // The two quotes of a JSON string bring the text to exactly 8 MiB, which is still allowed. Its
  // line feed is not counted against the limit, hence the extra byte in the file size below.
  ASSERT_TRUE(queue.try_send(Json(std::string(8 * 1024 * 1024 - 2, 'x'))));  // 8 MiB as text
  ASSERT_TRUE(queue.try_send(Json(1)));
  ASSERT_TRUE(queue.try_send(Json(2)));
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT, 0600);
  // This returns although nobody closes the queue: the next value, 1, would pass the limit, and
  // that ends the writer.
  media_diagnostics::write_lines(queue, fd);
  EXPECT_EQ(fs::file_size(file), 8u * 1024 * 1024 + 1);
  EXPECT_FALSE(queue.try_send(Json(3)));  // the writer has stopped: every offer fails
}

TEST(WriteLines, FullQueueRefusesTheNextEvent) {
  base::Channel<Json> queue(media_diagnostics::kQueueCapacity);
  // Nothing receives from this queue, so it fills up after exactly 128 events and the next offer
  // fails at once instead of waiting.
  for (int i = 0; i < 128; ++i) ASSERT_TRUE(queue.try_send(Json(i)));
  EXPECT_FALSE(queue.try_send(Json(128)));
}

TEST(PickFields, KeepsListOrderAndSkipsAbsentKeys) {
  const Json status = Json::parse(R"({"c":3,"a":1,"b":null})");
  const std::vector<std::string> keys = {"b", "a", "z"};
  // The order comes from the key list, not from the status, where a precedes b. A key whose value
  // is null is present and is kept.
  EXPECT_EQ(base::json::dump(media_diagnostics::pick_fields(status, keys)), R"({"b":null,"a":1})");
  // A status that is not an object has no keys to pick and gives an empty object, not an error.
  EXPECT_EQ(base::json::dump(media_diagnostics::pick_fields(Json::array({1}), keys)), "{}");
}

}  // namespace
