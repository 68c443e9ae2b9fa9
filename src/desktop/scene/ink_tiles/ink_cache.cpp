/*
 * Ends a frame's mesh bookkeeping: entries whose id was not marked as used go, leaving their ids
 * behind, before the marks are cleared.
 */
#include "desktop/scene/ink_tiles/ink_cache.hpp"

namespace scene::ink_tiles {

void release_unused(InkCache& cache) {
  const auto unused = [&](const auto& entry) {
    if (cache.used.contains(entry.first)) return false;
    cache.released.insert(entry.first);
    return true;
  };
  cache.readiness_drops += std::erase_if(cache.meshes, unused);
  cache.readiness_drops += std::erase_if(cache.tessellations, unused);
  cache.used.clear();
}

}  // namespace scene::ink_tiles
