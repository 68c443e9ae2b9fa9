/*
 * Keeps the JSON record beside each recording and finds, lists and removes recordings through it.
 * Saving takes a lock, reads the record afresh, merges the named keys and swaps in a finished
 * file, so writers that change different keys do not undo each other. Readers take no lock,
 * because the rename lets them see either the old or the new record whole.
 */
#include "core/control/recordings/store.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

#include "core/base/rfc3339.hpp"

namespace control::recordings {
namespace {

// Appends to the full name: a.json gets a.json.lock, whose extension keeps it out of list_records.
// The lock needs its own file because each save replaces the record file itself.
fs::path lock_path(const fs::path& record) {
  fs::path lock = record;
  lock += ".lock";
  return lock;
}

// An exclusive lock on the record's lock file for one scope; shared by threads and processes.
class RecordLock {
 public:
  // Waits until the lock is free. flock belongs to the open file, and each object opens its own,
  // so threads of one process exclude one another too.
  explicit RecordLock(const fs::path& record)
      : fd_(::open(lock_path(record).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
      ::close(fd_);
      // Marks the lock as not held, which callers must test, and keeps the destructor from closing
      // the descriptor twice.
      fd_ = -1;
    }
  }
  // Closing the descriptor releases the lock; the lock file stays for the next writer.
  ~RecordLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool held() const { return fd_ >= 0; }

 private:
  int fd_;
};

// write may take only part of the text, so the rest is offered again until none is left.
bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The temporary file lies in the same folder, since rename replaces a file in one step only within
// a file system. mkstemp fills in the X characters in place.
bool replace_file(const fs::path& path, std::string_view text) {
  std::string temp = path.string() + ".tmp-XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  // Synced before the rename, so that the record's name does not come to point at contents not yet
  // written to disk.
  const bool written = write_all(fd, text) && ::fchmod(fd, 0600) == 0 && ::fsync(fd) == 0;
  // close comes first in the condition so that it runs whether or not the write succeeded.
  if (::close(fd) != 0 || !written || ::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace

// Looks exactly one level down: folder/x/a.json is found, folder/a.json is not. A subfolder that
// cannot be read has its own error code and does not end the outer loop.
std::vector<fs::path> list_records(const fs::path& folder) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (fs::directory_iterator top(folder, ec), end; !ec && top != end; top.increment(ec)) {
    std::error_code inner_ec;
    if (!top->is_directory(inner_ec)) continue;
    for (fs::directory_iterator it(top->path(), inner_ec); !inner_ec && it != end;
         it.increment(inner_ec))
      if (it->path().extension() == ".json") found.push_back(it->path());
  }
  std::sort(found.begin(), found.end());  // component by component
  return found;
}

std::optional<Json> read_record(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return base::json::parse(text.str());
}

// Only the named keys are taken from the caller's record; the rest comes from disk. Saving
// "uploaded" thus keeps a "parts" entry that another writer added meanwhile.
std::expected<void, std::string> save_record(const fs::path& path, const Json& record,
                                             std::initializer_list<std::string_view> keys) {
  RecordLock lock(path);
  if (!lock.held()) return std::unexpected(std::string(kSaveFailedText));
  Json merged = record;
  // If the file is missing or holds no object, there is nothing to merge with and the caller's
  // record is written whole.
  if (auto current = read_record(path); current && current->is_object() && record.is_object()) {
    merged = std::move(*current);
    for (std::string_view key : keys) {
      const auto found = record.find(std::string(key));
      if (found != record.end())
        merged[std::string(key)] = *found;
      else
        base::json::remove_member(merged, key);
    }
  }
  if (!replace_file(path, base::json::dump(merged)))
    return std::unexpected(std::string(kSaveFailedText));
  return {};
}

std::optional<fs::path> find_local_recording(const fs::path& folder,
                                             std::string_view recording_id) {
  for (const auto& record : list_records(folder)) {
    const auto value = read_record(record);
    if (!value || !value->is_object()) continue;
    const auto id = value->find("recordingId");
    if (id == value->end() || !id->is_string() || id->get_ref<const std::string&>() != recording_id)
      continue;
    std::error_code ec;
    const fs::path mp4 = mp4_of(record);
    // A record whose MP4 is gone does not end the search, as a later record may carry the same id.
    if (fs::exists(fs::status(mp4, ec))) return mp4;
  }
  return std::nullopt;
}

// An answer of another shape gives an empty list rather than an error, and the items are passed on
// unchecked.
std::expected<std::vector<Json>, std::string> list_lesson_recordings(const ControlClient& client,
                                                                     std::string_view tenant,
                                                                     std::string_view lesson_id) {
  auto path = tenant_path(tenant, "lessons/" + path_segment(lesson_id) + "/recordings");
  if (!path) return std::unexpected(path.error());
  auto answer = client.request<Json>("GET", *path);
  if (!answer) return std::unexpected(answer.error());
  std::vector<Json> out;
  if (answer->is_object()) {
    const auto list = answer->find("recordings");
    if (list != answer->end() && list->is_array()) out.assign(list->begin(), list->end());
  }
  return out;
}

std::string time_text(fs::file_time_type time) {
  // The file clock may count from another epoch than Unix time, so it is converted before the
  // nanoseconds are taken.
  const auto system = std::chrono::file_clock::to_sys(time);
  const auto ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(system.time_since_epoch()).count();
  return base::rfc3339::format(base::rfc3339::Timestamp::from_unix_ns(ns));
}

void remove_recording(const fs::path& record) {
  std::error_code ec;
  // An MP4 that is already gone gives false without an error, and removal goes on. On a real error
  // the record stays, so the recording remains listed and can be removed later.
  if (!fs::remove(mp4_of(record), ec) && ec) return;
  fs::remove(record, ec);
  fs::remove(lock_path(record), ec);
}

}  // namespace control::recordings
