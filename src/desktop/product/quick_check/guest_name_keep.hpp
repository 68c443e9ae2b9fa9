#pragma once
// The guest-name file as a check found it, given back on every way out of the check: the check
// joins as a guest, which saves its own name over the user's.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace product::quick_check {

class GuestNameKeep {
 public:
  // Reads the file's bytes now; a file that does not read is kept as absent.
  explicit GuestNameKeep(std::optional<std::filesystem::path> path);
  // Puts the bytes back, or removes the file when there were none; the failure's text.
  std::expected<void, std::string> restore() const;

 private:
  std::optional<std::filesystem::path> path_;
  std::optional<std::string> bytes_;
};

}  // namespace product::quick_check
