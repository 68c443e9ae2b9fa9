#pragma once
// The cached tiles as the ink tile painter hands them on: the pictures shared, not copied.
#include <cstdint>
#include <vector>

#include "desktop/scene/ink_tiles/ink_tiles.hpp"

namespace scene::ink_tiles {

struct TileRef {
  gui::Image pixels;  // shared with the cache
  TileKey key;        // where it stands
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

std::vector<TileRef> tile_refs(const TileCache& tiles);

}  // namespace scene::ink_tiles
