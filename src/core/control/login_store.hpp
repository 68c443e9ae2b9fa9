#pragma once
// The saved-login files of one service client: one small file per service address, holding a
// refresh token. Files are 0600 in a 0700 folder, never read or written through a link, and
// replaced whole through a temporary file and a rename.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace control {

struct IoError {
  std::string kind;  // "NotFound", "PermissionDenied", ..., "Other"
  std::string message;
};

class LoginStore {
 public:
  static constexpr std::size_t kMaxBytes = 32'768;

  explicit LoginStore(std::optional<std::filesystem::path> folder) : folder_(std::move(folder)) {}

  const std::optional<std::filesystem::path>& folder() const { return folder_; }
  // "{sha256 hex of key}.json"
  static std::string file_name(std::string_view key);

  std::expected<std::optional<std::string>, IoError> load(std::string_view key) const;
  std::expected<void, IoError> save(std::string_view key, std::string_view data) const;
  std::expected<void, IoError> clear(std::string_view key) const;

 private:
  std::optional<std::filesystem::path> folder_;
};

// The name of an errno value as an I/O error kind.
std::string io_error_kind(int error);

}  // namespace control
