#pragma once
// Where named assets (icons) come from: the app's embedded resources or a folder.
#include <optional>
#include <string>
#include <string_view>

namespace gui::inline app {

class AssetSource {
 public:
  virtual ~AssetSource() = default;
  virtual std::optional<std::string> load(std::string_view path) const = 0;
};

// Qt resources under a prefix, e.g. ":/assets".
class ResourceAssets final : public AssetSource {
 public:
  explicit ResourceAssets(std::string prefix) : prefix_(std::move(prefix)) {}
  std::optional<std::string> load(std::string_view path) const override;

 private:
  std::string prefix_;
};

class DirectoryAssets final : public AssetSource {
 public:
  explicit DirectoryAssets(std::string root) : root_(std::move(root)) {}
  std::optional<std::string> load(std::string_view path) const override;

 private:
  std::string root_;
};

}  // namespace gui::inline app
