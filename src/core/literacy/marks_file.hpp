#pragma once
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json.hpp"
#include "core/model/service/literacy_marks.hpp"

// The literacy marks file: a class's literacy results kept in the user's home until their upload
// is settled. Every change is one read-modify-write under a lock that holds across the threads
// of this process and across processes; the file is only ever replaced whole, so a reader sees
// the old list or the new one.
namespace literacy {

using model::service::Pending;

inline constexpr std::string_view kSaveFailedText = "无法保存识字记录";
inline constexpr std::string_view kBadFolderText = "记录目录无效";
inline constexpr std::string_view kMarksFileName = "literacy-marks.json";

// ".peluclass/literacy-marks.json" in the home folder: HOME, else USERPROFILE, else the
// account's home from the user database; never the shared temporary folder.
std::expected<std::filesystem::path, std::string> marks_path();

// The compact text the file holds: keys in declaration order, no white space, "[]" when empty.
std::string marks_text(const std::vector<Pending>& list);

class MarksFile {
 public:
  // Where a quarantined file is reported (a diagnostics event by default).
  using Report = std::function<void(std::string_view event, base::json::Json data)>;
  // The rename that puts a new text in place (renameat; replaced only to provoke failures).
  using RenameAt = int (*)(int, const char*, int, const char*);

  explicit MarksFile(std::filesystem::path path, Report report = {}, RenameAt rename = nullptr);

  // The list as the file holds it. A missing file is the empty list; a text that does not read
  // as a list is renamed aside (".corrupt-<UTC>") and reported, and the list is empty; a file
  // that cannot be read fails, so that no change writes over results it could not see.
  std::expected<std::vector<Pending>, std::string> read() const;
  // Replaces the whole file: a unique temporary file in the folder, synced, renamed over the
  // file, and the folder synced. On failure the old file stays as it was.
  std::expected<void, std::string> replace(const std::vector<Pending>& list) const;
  // Reads, changes and writes back the list under the lock.
  std::expected<void, std::string> update(
      const std::function<void(std::vector<Pending>&)>& change) const;
  // The same, writing back only when `change` says it changed the list.
  std::expected<void, std::string> update_if(
      const std::function<bool(std::vector<Pending>&)>& change) const;
  // Hands an event to the file's report (a diagnostics event by default).
  void report(std::string_view event, base::json::Json data) const {
    report_(event, std::move(data));
  }

  const std::filesystem::path& path() const { return path_; }

 private:
  struct Folder;
  std::expected<Folder, std::string> open_folder() const;
  std::expected<std::vector<Pending>, std::string> read_in(const Folder& folder) const;
  std::expected<void, std::string> replace_in(const Folder& folder,
                                              const std::vector<Pending>& list) const;

  std::filesystem::path path_;
  Report report_;
  RenameAt rename_;
};

}  // namespace literacy
