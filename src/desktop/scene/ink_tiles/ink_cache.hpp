#pragma once
// What the board keeps to draw its ink: the tessellation and placed mesh of each stroke a frame
// draws as a mesh, the tiles of settled ink with what each spot last showed, the squares still
// waiting for their tiles, and the counts the frame step keeps of them (read by tests and
// benchmarks).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/scene/object_list.hpp"
#include "desktop/gui/app/task.hpp"
#include "desktop/scene/ink_mesh/ink_mesh.hpp"
#include "desktop/scene/ink_tiles/ink_tiles.hpp"

namespace scene::ink_tiles {

// What the readiness of every ink object depends on: the document's objects and the three
// readiness sets, each by its size and the times entries left it.
struct ReadinessStamp {
  ListCursor objects;
  std::uint64_t objects_version = 0;
  std::size_t tessellations = 0, meshes = 0, tiled = 0;
  std::uint64_t drops = 0, tiled_losses = 0;
  friend bool operator==(const ReadinessStamp&, const ReadinessStamp&) = default;
};

struct InkCache {
  // Per ink object id.
  std::unordered_map<Id, ink_mesh::CachedTessellation, IdHash> tessellations;
  std::unordered_map<Id, ink_mesh::MeshEntry, IdHash> meshes;
  ListCursor meshes_swept;  // where the mesh caches last read the document's change log
  // The strokes whose meshes this frame read. At the frame's end the others' tessellations and
  // meshes go: their tiles hold them, or they are off screen, and a frame that needs them again
  // makes them again from the model. Memory follows the screen, not the lesson.
  IdSet used;
  // Strokes drawn before whose tessellation went so: as ready as one still cached.
  IdSet released;

  TileCache tiles;
  ShownTiles shown;  // what each spot last showed, for strokes added on top
  PendingTiles pending;
  DraftTiles drafts;  // by spot: the meshes of a square still waiting, as drawn
  SettleMap settle;
  SettledPlans settled_plans;  // dropped with any of their tiles
  TiledIds tiled_ids;
  std::vector<gui::Task<>> wakes;  // redraws 120 ms after ink changed

  // Raised whenever tessellations or meshes lose entries (the tiled ids count their own).
  std::uint64_t readiness_drops = 0;
  // The last answer of "every ink object is ready", with what it was read from.
  struct AllReady {
    ReadinessStamp stamp;
    bool ready = false;
  };
  mutable std::optional<AllReady> all_ready;  // a cache, kept by const readers

  std::uint64_t tessellated = 0;      // tessellations made
  std::uint64_t painted = 0;          // ink objects painted
  std::uint64_t tile_paints = 0;      // groups drawn from tiles this frame
  std::uint64_t fallback_paints = 0;  // groups drawn as meshes this frame
  std::uint64_t tiles_rendered = 0;
  std::size_t groups_planned = 0;  // this frame
  std::uint64_t plans_reused = 0;  // groups drawn from their settled plan
};

// Drops the tessellations and meshes no paint of the frame read, keeping their ids as released,
// and starts the next frame's reading.
void release_unused(InkCache& cache);

}  // namespace scene::ink_tiles
