#pragma once
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

// Whole-file reads and replacements of the user's private files.
namespace base {

enum class SaveStep { Folder, Create, Write, Flush, Rename };
struct SaveFailure {
  SaveStep step;
  int error;  // errno
};

// Replaces folder/name with data. Creates the folder and its missing parents (new ones 0700),
// writes a temporary ".tmp" + 6 random characters created exclusively (0600) in the same folder,
// flushes it to the disk and renames it over the target. On failure the temporary file is
// removed and the old file is unchanged. `before_rename` runs just before the rename (tests stop
// the process there).
std::expected<void, SaveFailure> replace_file(const std::filesystem::path& folder,
                                              std::string_view name, std::string_view data,
                                              const std::function<void()>& before_rename = {});

// Writes all of data to the open descriptor, retrying interrupted writes.
bool write_all(int fd, std::string_view data);

enum class ReadFailure { Missing, NotPlainFile, TooLarge, Io };

// The content of a plain file (not a link) of at most max_bytes; its size is checked before
// reading and at most max_bytes + 1 bytes are ever read.
std::expected<std::string, ReadFailure> read_small_file(const std::filesystem::path& path,
                                                        std::size_t max_bytes);

}  // namespace base
