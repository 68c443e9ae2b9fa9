/*
 * Answers asset requests from the static table by binary search, so the views it hands out stay
 * valid for the whole run.
 */
#include "desktop/app/assets.hpp"

#include <algorithm>

#include "desktop/app/asset_table.hpp"

namespace app {
namespace {

class BuiltInAssets final : public gui::AssetSource {
 public:
  std::string_view load(std::string_view path) const override {
    const auto table = asset_table();
    auto it =
        std::lower_bound(table.begin(), table.end(), path,
                         [](const AssetEntry& e, std::string_view name) { return e.name < name; });
    // The search stops at the first name not below the path: "pen" would land on "pen.svg", which
    // this test turns away.
    if (it == table.end() || it->name != path) return {};
    return it->bytes;
  }
  std::vector<std::string> list(std::string_view) const override { return {}; }
};

}  // namespace

std::unique_ptr<gui::AssetSource> assets() {
  return std::make_unique<BuiltInAssets>();
}

}  // namespace app
