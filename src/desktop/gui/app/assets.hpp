#pragma once
// Where named assets (icons, cursors, pictures) come from: the source the program installs.
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace gui::inline app {

class AssetSource {
 public:
  virtual ~AssetSource() = default;
  // The bytes of the asset named `path`, borrowed from the source for as long as it lives;
  // empty when there is none (not an error).
  virtual std::string_view load(std::string_view path) const = 0;
  // The names of the assets in the folder `path`.
  virtual std::vector<std::string> list(std::string_view path) const = 0;
};

// What an application serves until its program installs its own source: nothing.
class NoAssets final : public AssetSource {
 public:
  std::string_view load(std::string_view) const override { return {}; }
  std::vector<std::string> list(std::string_view) const override { return {}; }
};

// Files under a folder, for tests. Each file is read once and kept, so that its bytes stay
// borrowed; a path that climbs out of the folder finds nothing.
class DirectoryAssets final : public AssetSource {
 public:
  explicit DirectoryAssets(std::string root) : root_(std::move(root)) {}
  std::string_view load(std::string_view path) const override;
  std::vector<std::string> list(std::string_view path) const override;

 private:
  std::string root_;
  mutable std::mutex mutex_;
  mutable std::map<std::string, std::string, std::less<>> read_;
};

}  // namespace gui::inline app
