#pragma once
// The application's asset source: the built-in table, looked up by exact name. Nothing is read
// from disk.
#include <memory>

#include "desktop/gui/app/assets.hpp"

namespace app {

// A stateless source over asset_table(): a name finds its entry only when equal byte for byte
// (no folders, no other letter case, no missing extension); list() is empty for every folder.
std::unique_ptr<gui::AssetSource> assets();

}  // namespace app
