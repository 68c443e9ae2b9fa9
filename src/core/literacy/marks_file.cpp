/*
 * Keeps the list of pending marks as one JSON text at a given path. Reading and changing take the
 * same way: the process mutex, then open_folder, which makes the folder and takes the file lock,
 * then read_in, replace_in or both on the descriptors it returned. read_in turns a missing or
 * damaged file into an empty list and other trouble into an error, which stops an update before
 * replace_in is reached. The Folder must outlive the work it covers, as its lock descriptor keeps
 * other processes out.
 */
#include "core/literacy/marks_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include <fmt/format.h>

#include "core/base/fd.hpp"
#include "core/media_diagnostics/recorder.hpp"
#include "core/model/wire/front_end.hpp"
#include "core/model/wire/schema.hpp"

namespace literacy {
namespace {

using base::json::Json;

// Changes of this process take turns here first; flock then orders them against other processes
// (and would alone, but a second descriptor per thread is not needed to rely on that).
std::mutex& process_lock() {
  static std::mutex lock;
  return lock;
}

using base::Fd;

std::unexpected<std::string> save_failed() {
  return std::unexpected(std::string(kSaveFailedText));
}

// write may take only part of the text: of 10 bytes it can accept 4, and the loop goes on with the
// remaining 6. A result of 0 counts as failure, so the loop cannot spin.
bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// A failure midway gives nothing instead of the part read so far, since read_in would take a
// cut-off text for a damaged file and move it aside.
std::optional<std::string> read_all(int fd) {
  std::string text;
  char buffer[65536];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

std::string utc_stamp() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &tm);
  return text;
}

void append_mark(std::string& out, const model::service::Mark& m) {
  out += fmt::format(R"({{"seq":{},"hanzi":)", m.seq);
  model::wire::append_json_string(out, m.hanzi);
  out += fmt::format(R"(,"correct":{},"ms":{},"attempt":{},"flipped":{},"at":{}}})", m.correct,
                     m.ms, m.attempt, m.flipped, m.at);
}

}  // namespace

struct MarksFile::Folder {
  Fd dir;
  Fd lock;  // held (flock) while the folder is open for a change
  std::string name;
};

std::expected<std::filesystem::path, std::string> marks_path() {
  std::string home;
  // An empty variable counts as unset, so an empty HOME falls through to the next source.
  if (const char* value = std::getenv("HOME"); value != nullptr && *value != '\0') {
    home = value;
  } else if (const char* profile = std::getenv("USERPROFILE");
             profile != nullptr && *profile != '\0') {
    home = profile;
  } else {
    passwd entry{};
    passwd* found = nullptr;
    std::string buffer(16384, '\0');
    // The strings of the entry live in buffer, so pw_dir is copied to home before the buffer goes.
    // A result of 0 with found still null means that the user has no entry.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] != '\0') {
      home = found->pw_dir;
    }
  }
  if (home.empty()) return std::unexpected(std::string(kBadFolderText));
  return std::filesystem::path(home) / ".peluclass" / kMarksFileName;
}

std::string marks_text(const std::vector<Pending>& list) {
  std::string out = "[";
  for (const auto& p : list) {
    // The text starts as a single bracket, so a length above 1 means that an entry precedes this
    // one.
    if (out.size() > 1) out.push_back(',');
    out += R"({"tenant":)";
    model::wire::append_json_string(out, p.tenant);
    out += R"(,"student":)";
    model::wire::append_json_string(out, p.student);
    out += fmt::format(R"(,"startedAt":{},"shuffled":{},"mark":)", p.started_at, p.shuffled);
    append_mark(out, p.mark);
    out.push_back('}');
  }
  out.push_back(']');
  return out;
}

MarksFile::MarksFile(std::filesystem::path path, Report report, RenameAt rename)
    : path_(std::move(path)),
      report_(report ? std::move(report) : Report([](std::string_view event, Json data) {
        media_diagnostics::record(event, std::move(data));
      })),
      rename_(rename != nullptr ? rename : &::renameat) {}

// Opens the file's folder (created 0700 with its parents when missing; a link in its place is
// refused) and takes the lock file beside the marks file.
std::expected<MarksFile::Folder, std::string> MarksFile::open_folder() const {
  const auto parent = path_.parent_path();
  const auto name = path_.filename().string();
  if (parent.empty() || name.empty() || name == "." || name == "..") {
    return std::unexpected(std::string(kBadFolderText));
  }
  std::error_code error;
  if (!std::filesystem::exists(parent, error)) {
    if (parent.has_parent_path()) std::filesystem::create_directories(parent.parent_path(), error);
    // EEXIST is accepted because another process may have made the folder since the test above;
    // the open below still requires a real folder. Only this last folder gets 0700, its parents
    // the default rights.
    if (::mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) return save_failed();
  }
  Folder folder;
  folder.name = name;
  folder.dir = Fd(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder.dir.ok()) return save_failed();
  // The lock sits on a file of its own because replace_in renames a new file over the marks file:
  // a lock on the old one would not hold back a process that opens the new one.
  const std::string lock_name = name + ".lock";
  folder.lock = Fd(::openat(folder.dir.get(), lock_name.c_str(),
                            O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!folder.lock.ok()) return save_failed();
  int locked = -1;
  do {
    locked = ::flock(folder.lock.get(), LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) return save_failed();
  return folder;
}

std::expected<std::vector<Pending>, std::string> MarksFile::read_in(const Folder& folder) const {
  Fd file(::openat(folder.dir.get(), folder.name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!file.ok()) {
    // A link in the file's place is refused with another errno and so fails; it does not count as
    // missing.
    if (errno == ENOENT) return std::vector<Pending>{};
    return save_failed();
  }
  const auto text = read_all(file.get());
  if (!text) return save_failed();
  auto list = model::wire::from_slice<std::vector<Pending>>(*text);
  if (list) return std::move(*list);
  // Unreadable results are kept aside, not written over: the new list starts beside them.
  const std::string stamp = utc_stamp();
  std::string aside;
  // The stamp has whole seconds only and a rename replaces an existing target, so a free name is
  // looked for: first the stamp alone, then with -1, -2 and so on.
  for (int n = 0;; ++n) {
    aside = folder.name + ".corrupt-" + stamp + (n == 0 ? "" : fmt::format("-{}", n));
    struct stat st {};
    if (::fstatat(folder.dir.get(), aside.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) break;
  }
  // An empty list returned with the damaged file still in place would let the next write replace
  // it, so this fails instead.
  if (::renameat(folder.dir.get(), folder.name.c_str(), folder.dir.get(), aside.c_str()) != 0) {
    return save_failed();
  }
  Json data = Json::object();
  data["file"] = aside;
  data["bytes"] = text->size();
  data["reason"] = list.error().message;
  // The report runs with both locks held, so it must not call this file's reading or changing
  // methods, which take the same mutex.
  report_("literacy-marks-quarantined", std::move(data));
  return std::vector<Pending>{};
}

namespace {

// Copies of the marks file that a write left behind when its process died before the rename.
// The folder lock is held, so no write of any process is under way and every copy is stale.
void remove_stale_copies(int folder_fd, const std::string& file_name) {
  // closedir also closes the descriptor given to fdopendir, so the folder is opened a second time
  // and folder_fd stays usable for the caller.
  const int fd = ::openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return;
  }
  // For literacy-marks.json this matches literacy-marks.json.4242-0.part; the lock file and the
  // .corrupt- copies lack the .part ending and stay.
  const std::string prefix = file_name + ".";
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.starts_with(prefix) && name.ends_with(".part")) stale.emplace_back(name);
  }
  ::closedir(dir);
  for (const auto& name : stale) ::unlinkat(folder_fd, name.c_str(), 0);
}

}  // namespace

std::expected<void, std::string> MarksFile::replace_in(const Folder& folder,
                                                       const std::vector<Pending>& list) const {
  static std::atomic<unsigned> counter{0};
  remove_stale_copies(folder.dir.get(), folder.name);
  const std::string text = marks_text(list);
  std::string temporary;
  Fd file;
  // O_EXCL refuses a name that exists, such as a stale copy that could not be deleted, and the
  // next counter value is tried, up to 16 times. An error other than EEXIST ends the loop at once.
  for (int attempt = 0; attempt < 16 && !file.ok(); ++attempt) {
    temporary = fmt::format("{}.{}-{}.part", folder.name, ::getpid(), counter.fetch_add(1));
    file = Fd(::openat(folder.dir.get(), temporary.c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.ok() && errno != EEXIST) break;
  }
  if (!file.ok()) return save_failed();
  // The content is synced before the rename; otherwise a crash could leave the final name on a
  // file whose data never reached the disk.
  const bool written = write_all(file.get(), text) && ::fsync(file.get()) == 0;
  file = Fd();
  if (!written ||
      rename_(folder.dir.get(), temporary.c_str(), folder.dir.get(), folder.name.c_str()) != 0) {
    ::unlinkat(folder.dir.get(), temporary.c_str(), 0);
    return save_failed();
  }
  if (::fsync(folder.dir.get()) != 0) return save_failed();
  return {};
}

std::expected<std::vector<Pending>, std::string> MarksFile::read() const {
  // Reading locks as well, because read_in may rename a damaged file. The guard is declared before
  // the folder, so the file lock is released first and the mutex last.
  std::lock_guard guard(process_lock());
  auto folder = open_folder();
  if (!folder) return std::unexpected(folder.error());
  return read_in(*folder);
}

std::expected<void, std::string> MarksFile::replace(const std::vector<Pending>& list) const {
  std::lock_guard guard(process_lock());
  auto folder = open_folder();
  if (!folder) return std::unexpected(folder.error());
  return replace_in(*folder, list);
}

std::expected<void, std::string> MarksFile::update(
    const std::function<void(std::vector<Pending>&)>& change) const {
  std::lock_guard guard(process_lock());
  auto folder = open_folder();
  if (!folder) return std::unexpected(folder.error());
  auto list = read_in(*folder);
  if (!list) return std::unexpected(list.error());
  // The callback runs under both locks: it must not come back into a MarksFile, and other
  // processes wait until it ends.
  change(*list);
  return replace_in(*folder, *list);
}

std::expected<void, std::string> MarksFile::update_if(
    const std::function<bool(std::vector<Pending>&)>& change) const {
  std::lock_guard guard(process_lock());
  auto folder = open_folder();
  if (!folder) return std::unexpected(folder.error());
  auto list = read_in(*folder);
  if (!list) return std::unexpected(list.error());
  // On false nothing is written, so anything the callback did to the list is lost.
  if (!change(*list)) return {};
  return replace_in(*folder, *list);
}

}  // namespace literacy
