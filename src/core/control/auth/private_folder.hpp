#pragma once
// A new, empty, uniquely named folder (0700) in the system's temporary folder, removed with all
// its contents when the owner goes away. The self-checks keep their saved logins in one, so they
// never touch the user's own.
#include <filesystem>
#include <optional>

namespace control::auth {

class PrivateFolder {
 public:
  static std::optional<PrivateFolder> create();
  PrivateFolder(PrivateFolder&& other) noexcept : path_(std::move(other.path_)) {
    other.path_.clear();
  }
  PrivateFolder& operator=(PrivateFolder&&) = delete;
  PrivateFolder(const PrivateFolder&) = delete;
  ~PrivateFolder();
  const std::filesystem::path& path() const { return path_; }

 private:
  explicit PrivateFolder(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

}  // namespace control::auth
