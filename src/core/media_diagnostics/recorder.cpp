#include "core/media_diagnostics/recorder.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <thread>

#include "core/base/clock.hpp"
#include "core/base/rfc3339.hpp"
#include "core/media_diagnostics/log_dir.hpp"

namespace media_diagnostics {
namespace {

std::mutex version_mutex;
std::optional<std::string> stored_version;

std::once_flag log_opened;
std::optional<base::Channel<Json>> recorder;  // set once by open_log, read-only afterwards

// Held shared by each record call and exclusively by flush_and_close, so that an event whose
// recording began before the close is in the file: a signal that ends the process just after
// the log opened must not lose the event that opened it.
std::shared_mutex closing;

// The writer is joined, never detached: whatever was recorded before the process ends is in
// the file when it ends. The destructor covers an exit() that skipped flush_and_close.
struct Writer {
  std::mutex mutex;
  std::thread thread;
  ~Writer() { flush_and_close(); }
};
Writer writer;

std::string current_version() {
  std::lock_guard lock(version_mutex);
  return stored_version.value_or("unknown");
}

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

bool set_version(std::string version) {
  std::lock_guard lock(version_mutex);
  if (stored_version) return false;
  stored_version = std::move(version);
  return true;
}

void write_lines(base::Channel<Json> queue, int fd) {
  std::uint64_t written = 0;
  while (auto event = queue.receive()) {
    std::string line = base::json::dump(*event);
    if (written + line.size() > kLogLimitBytes) break;
    line += '\n';
    if (!write_all(fd, line)) break;
    written += line.size();
  }
  queue.close();
  ::close(fd);
}

void open_log() {
  auto dir = log_dir();
  if (!dir) return;
  // An empty folder is the working folder, which exists (creating "" would fail).
  // The log names the user's classes and devices: a folder this opens is private to the user.
  if (!dir->empty() && !dir->has_filename()) *dir = dir->parent_path();  // "logs/"
  std::error_code ec;
  if (!dir->empty() && !std::filesystem::exists(*dir, ec)) {
    if (dir->has_parent_path()) std::filesystem::create_directories(dir->parent_path(), ec);
    if (::mkdir(dir->c_str(), 0700) != 0 && errno != EEXIST) return;
  }
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  const std::filesystem::path path =
      *dir / ("media-" + std::string(stamp) + "-" + std::to_string(::getpid()) + ".jsonl");
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  base::Channel<Json> queue(kQueueCapacity);
  try {
    std::lock_guard lock(writer.mutex);
    writer.thread = std::thread([queue, fd] {
      pthread_setname_np(pthread_self(), "media-log");
      write_lines(queue, fd);
    });
  } catch (const std::system_error&) {
    ::close(fd);
    return;
  }
  std::fprintf(stderr, "Media diagnostics: %s\n", path.c_str());
  recorder = std::move(queue);
}

void flush_and_close() {
  // Marks the log as opened when nothing opened it yet, so that no later event opens one.
  std::call_once(log_opened, [] {});
  std::unique_lock closed(closing);
  std::lock_guard lock(writer.mutex);
  if (recorder) recorder->close();
  if (writer.thread.joinable() && writer.thread.get_id() != std::this_thread::get_id())
    writer.thread.join();
}

void record(std::string_view event, Json data) {
  std::shared_lock recording(closing);
  std::call_once(log_opened, open_log);
  if (!recorder) return;
  Json line = Json::object();
  line["at"] =
      base::rfc3339::format(base::rfc3339::Timestamp::from_unix_ns(base::system_clock().unix_ns()));
  line["version"] = current_version();
  line["pid"] = static_cast<std::uint64_t>(::getpid());
  line["event"] = std::string(event);
  line["data"] = std::move(data);
  recorder->try_send(std::move(line));
}

}  // namespace media_diagnostics
