/*
 * Flattens the tile cache into a list in the cache's own iteration order; a tile without a picture
 * still gets an entry, sized 0 × 0.
 */
#include "desktop/scene/ink_tiles/tile_refs.hpp"

namespace scene::ink_tiles {

std::vector<TileRef> tile_refs(const TileCache& tiles) {
  std::vector<TileRef> out;
  out.reserve(tiles.size());
  for (const auto& [key, tile] : tiles) {
    const std::uint32_t w = tile.image ? static_cast<std::uint32_t>(tile.image->width()) : 0;
    const std::uint32_t h = tile.image ? static_cast<std::uint32_t>(tile.image->height()) : 0;
    out.push_back({tile.image, key, w, h});
  }
  return out;
}

}  // namespace scene::ink_tiles
