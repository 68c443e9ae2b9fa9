#pragma once
// The pictures the program carries, made into static bytes at build time from src/desktop/assets.
#include <span>
#include <string_view>

namespace app {

struct AssetEntry {
  std::string_view name;   // the file name alone, e.g. "pen.svg"
  std::string_view bytes;  // static for the whole run
};

// Sorted by name, byte for byte; no two entries share one.
std::span<const AssetEntry> asset_table();

}  // namespace app
