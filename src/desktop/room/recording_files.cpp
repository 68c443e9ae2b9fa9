/*
 * Keeps the recording settings, file names and file pairs on disk, and owns the threads that
 * upload them. session_folder and file_name give the parts of a path, which claim_pair then
 * reserves by creating its record. Two things are shared by the whole process, each behind its own
 * mutex: the path of the recording in progress and the list of upload workers. A worker marks its
 * own slot done, and a later run or stop_all joins the thread and erases the slot.
 */
#include "desktop/room/recording_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <ctime>
#include <fstream>
#include <list>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "core/base/rfc3339.hpp"
#include "core/base/uuid.hpp"
#include "desktop/room/class_record.hpp"

namespace room::recording {

using base::json::Json;

namespace {

bool is_quality(std::int64_t lines) {
  for (const Quality& q : RECORDING_QUALITIES)
    if (q.lines == lines) return true;
  return false;
}

bool make_private_folder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  // create_directories reports no error for a folder that is already there, so the test is on the
  // result on disk and not on its return value.
  if (ec || !fs::is_directory(folder, ec)) return false;
  // Set on each call, so a folder that existed with a wider mode is narrowed to 0700 too.
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
  return !ec;
}

bool create_new(const fs::path& path) {
  // O_EXCL makes the check and the creation one step: of two claims on the same name, only one
  // gets a descriptor.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

std::mutex active_mutex;
std::optional<fs::path> active_file;

}  // namespace

std::uint32_t configured_lines(const fs::path& folder) {
  std::ifstream in(folder / "settings.json", std::ios::binary);
  if (!in) return kDefaultLines;
  std::stringstream text;
  text << in.rdbuf();
  const auto parsed = base::json::parse(text.str());
  if (!parsed || !parsed->is_object()) return kDefaultLines;
  const auto it = parsed->find("lines");
  if (it == parsed->end() || !it->is_number_integer()) return kDefaultLines;
  // Compared in 64 bits before narrowing: 4294968376 cast to 32 bits first would turn into 1080
  // and pass as a quality.
  const auto lines = it->get<std::int64_t>();
  return is_quality(lines) ? static_cast<std::uint32_t>(lines) : kDefaultLines;
}

bool store_lines(const fs::path& folder, std::uint32_t lines) {
  if (!make_private_folder(folder)) return false;
  const fs::path target = folder / "settings.json";
  // Written beside the target and renamed over it, so a reader finds either the old settings or
  // the new ones, never half a file. A failed write returns before the rename and leaves the old
  // file in place.
  const fs::path sibling = folder / "settings.json.tmp";
  {
    std::ofstream out(sibling, std::ios::binary | std::ios::trunc);
    out << Json{{"lines", lines}}.dump();
    if (!out.flush()) return false;
  }
  std::error_code ec;
  fs::rename(sibling, target, ec);
  return !ec;
}

std::uint32_t choose_lines(std::uint32_t configured, float width, float height, float scale) {
  // The table is ascending, so walking it backwards meets the best quality first. With 1440
  // configured, 2160 is skipped and 1440, 1080 and 720 are tried in turn.
  for (auto it = RECORDING_QUALITIES.rbegin(); it != RECORDING_QUALITIES.rend(); ++it) {
    if (it->lines <= configured && quality_fits(it->lines, width, height, scale)) return it->lines;
  }
  return 720;
}

std::optional<fs::path> session_folder(const fs::path& folder, std::string_view session_id) {
  if (!base::Uuid::parse_canonical(session_id)) return std::nullopt;
  return folder / std::string(session_id);
}

std::string file_name(std::chrono::system_clock::time_point start) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(start);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  // The stamp takes 16 characters and a terminator. Two starts within one second get the same
  // name, and claim_pair then answers Exists for the second.
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return std::string(text) + ".mp4";
}

std::string time_text(std::chrono::system_clock::time_point at) {
  const auto ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
  return base::rfc3339::format(base::rfc3339::Timestamp::from_unix_ns(ns));
}

Claim claim_pair(const fs::path& mp4) {
  // The system calls read the path as a C string and would stop at a NUL, claiming another name
  // than the one asked for.
  if (mp4.native().find('\0') != std::string::npos) return Claim::Failed;
  if (!make_private_folder(mp4.parent_path())) return Claim::Failed;
  const fs::path record = fs::path(mp4).replace_extension("json");
  std::error_code ec;
  // These checks can be outrun by another claim. When creating the record then fails, it is looked
  // up once more, to tell a name just taken (Exists) from a folder that can't be written (Failed).
  if (fs::exists(mp4, ec) || fs::exists(record, ec)) return Claim::Exists;
  // The recorder creates the MP4 itself and refuses one that exists, so only the record is
  // created here.
  if (!create_new(record)) return fs::exists(record, ec) ? Claim::Exists : Claim::Failed;
  return Claim::Created;
}

std::optional<fs::path> active_recording() {
  std::lock_guard lock(active_mutex);
  return active_file;
}

void set_active_recording(std::optional<fs::path> mp4) {
  std::lock_guard lock(active_mutex);
  active_file = std::move(mp4);
}

Json start_record(std::string_view server, std::string_view tenant, std::string_view session_id,
                  std::string_view started_at) {
  return Json{{"server", server},
              {"tenantId", tenant},
              {"classSessionId", session_id},
              {"startedAt", started_at}};
}

// --- the upload threads

struct UploadWorkers::State {
  struct Worker {
    std::jthread thread;
    bool done = false;
  };
  mutable std::mutex mutex;
  std::condition_variable_any changed;
  // A list, because each thread holds a reference to its own slot: adding or erasing other workers
  // must not move it.
  std::list<Worker> workers;

  // Joins the finished ones; under the lock.
  void reap() {
    for (auto it = workers.begin(); it != workers.end();) {
      if (!it->done) {
        ++it;
        continue;
      }
      // Joining under the lock can't deadlock: done is set under this same lock, so the thread has
      // already let go of it. A thread detached by stop_all is no longer joinable and is only
      // erased.
      if (it->thread.joinable()) it->thread.join();
      it = workers.erase(it);
    }
  }
};

UploadWorkers::UploadWorkers() : state_(new State) {}

UploadWorkers& UploadWorkers::instance() {
  // Never destroyed: threads left after the bounded wait still reach it at exit.
  static UploadWorkers* workers = new UploadWorkers;
  return *workers;
}

void UploadWorkers::run(std::function<void(std::stop_token)> work) {
  // Held until the thread is stored in its slot. Even work that ends at once must wait for this
  // lock before it sets done, so no one reaps a slot that is still being filled.
  std::lock_guard lock(state_->mutex);
  state_->reap();
  State::Worker& slot = state_->workers.emplace_back();
  State* state = state_;
  slot.thread = std::jthread([state, &slot, work = std::move(work)](std::stop_token stop) {
    work(stop);
    std::lock_guard inner(state->mutex);
    slot.done = true;
    state->changed.notify_all();
  });
}

std::size_t UploadWorkers::stop_all(std::chrono::milliseconds limit) {
  std::unique_lock lock(state_->mutex);
  for (auto& w : state_->workers) w.thread.request_stop();
  // The wait releases the lock, which the workers need to report that they are done.
  state_->changed.wait_for(lock, limit, [&] {
    for (const auto& w : state_->workers)
      if (!w.done) return false;
    return true;
  });
  state_->reap();
  // Detached slots stay in the list with done still false, so running() goes on counting them
  // until their work ends.
  std::size_t left = 0;
  for (auto& w : state_->workers) {
    // Still uploading after the wait: it ends with the process; its slot stays valid.
    if (w.thread.joinable()) w.thread.detach();
    ++left;
  }
  return left;
}

std::size_t UploadWorkers::running() const {
  std::lock_guard lock(state_->mutex);
  std::size_t n = 0;
  for (const auto& w : state_->workers) n += !w.done;
  return n;
}

}  // namespace room::recording
