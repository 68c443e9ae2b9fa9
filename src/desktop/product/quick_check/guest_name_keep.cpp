/*
 * Holds the file's bytes in memory from construction until restore writes them back, so it must be
 * built before anything overwrites the file. Without a path both do nothing.
 */
#include "desktop/product/quick_check/guest_name_keep.hpp"

#include <cstring>
#include <system_error>

#include "core/base/private_file.hpp"

namespace product::quick_check {

namespace {
// 1,048,576 bytes, well above the 64 KiB saved_guest_name reads.
constexpr std::size_t kLargestKept = 1 << 20;
}

GuestNameKeep::GuestNameKeep(std::optional<std::filesystem::path> path) : path_(std::move(path)) {
  if (!path_) return;
  if (auto bytes = base::read_small_file(*path_, kLargestKept)) bytes_ = std::move(*bytes);
}

std::expected<void, std::string> GuestNameKeep::restore() const {
  if (!path_) return {};
  if (!bytes_) {
    std::error_code error;
    // Removing a file that is already absent sets no error, so that counts as restored.
    std::filesystem::remove(*path_, error);
    if (error) return std::unexpected("the guest-name file stays: " + error.message());
    return {};
  }
  const auto saved = base::replace_file(path_->parent_path(), path_->filename().string(), *bytes_);
  if (!saved)
    return std::unexpected(std::string("the guest-name file is not put back: ") +
                           std::strerror(saved.error().error));
  return {};
}

}  // namespace product::quick_check
