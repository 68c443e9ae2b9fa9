#pragma once
// Ink tiles: the settled ink of a group drawn into 512 × 512 device-pixel rasters off the UI
// thread and reused across frames and pans. These are the planning and raster pieces; the board
// view holds the caches.
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/scene/object.hpp"
#include "core/scene/page_index.hpp"
#include "desktop/gui/app/clock.hpp"
#include "desktop/gui/layout/geometry.hpp"
#include "desktop/gui/window/image.hpp"

namespace scene::ink_tiles {

inline constexpr int kTileSize = 512;
inline constexpr std::size_t kTilesInFlight = 4;
inline constexpr auto kSettle = std::chrono::milliseconds(120);
inline constexpr auto kIdleTile = std::chrono::seconds(3);

using InkGroupKey = InkGroup;

// A stroke as a tile draws it: device pixels relative to the group origin.
struct TileStroke {
  PointList points;  // shared, never copied
  float sx = 1, sy = 1, tx = 0, ty = 0;
  std::uint32_t color = 0;
  float width = 0;
  std::uint64_t signature = 0;
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
};

// (x, y, w, h): the object's board rectangle; (px, py): the group origin on the board; s: zoom ×
// window scale factor.
TileStroke make_tile_stroke(const Id& id, const InkContent& ink, const Rect& rect, Vec2 parent,
                            float s);
// The same without the point list, for planning a frame: only bounds and signature are read,
// and sharing every stroke's list anew each frame costs more than the plan itself.
TileStroke plan_tile_stroke(const Id& id, const InkContent& ink, const Rect& rect, Vec2 parent,
                            float s);

struct TileKey {
  InkGroupKey group;
  std::uint64_t content = 0;
  std::uint32_t scale_bits = 0;
  std::int32_t column = 0, row = 0;
  friend bool operator==(const TileKey&, const TileKey&) = default;
};
struct TileKeyHash {
  std::size_t operator()(const TileKey& k) const noexcept;
};
struct InkGroupKeyHash {
  std::size_t operator()(const InkGroupKey& k) const noexcept;
};

// A tile's image and the point lists it was drawn from: holding them keeps their storage from
// being reused by another stroke while the key, which hashes their identity, is still cached.
struct CachedTile {
  gui::Image image;
  gui::TimePoint last_used{};
  std::vector<PointList> sources;
};

std::uint64_t group_signature(float s, const std::vector<TileStroke>& strokes);
std::uint64_t content_hash(const std::vector<const TileStroke*>& strokes);

// Whole device pixels, halves away from zero, saturating; NaN gives 0.
std::int64_t round_device(double v);
std::int32_t saturate_i32(double v);

struct TileRange {
  std::int32_t first_column = 0, end_column = 0, first_row = 0, end_row = 0;
  friend bool operator==(const TileRange&, const TileRange&) = default;
};
// visible: logical window pixels; (ox, oy): the group origin in device pixels; k: window scale.
TileRange tile_range(float x, float y, float w, float h, float k, std::int64_t ox, std::int64_t oy);

// The strokes whose bounds overlap the tile strictly, in order.
std::vector<const TileStroke*> strokes_in_tile(const std::vector<TileStroke>& strokes,
                                               std::int32_t column, std::int32_t row);
// The same for every tile of the range at once, row by row (column fastest): one pass over the
// strokes rather than one per tile.
std::vector<std::vector<const TileStroke*>> strokes_by_tile(const std::vector<TileStroke>& strokes,
                                                            const TileRange& range);

// Straight-alpha BGRA, 512 × 512, of the strokes drawn into tile (column, row). Pure; safe on
// the background executor.
std::vector<std::uint8_t> render_tile_pixels(const std::vector<TileStroke>& strokes,
                                             std::int32_t column, std::int32_t row);
gui::Image render_tile(const std::vector<TileStroke>& strokes, std::int32_t column,
                       std::int32_t row);

// Settle bookkeeping for one group: true once the signature held for kSettle, or at once for a
// signature that settled before (the same strokes shown again, as on a page turned back: nothing
// is being drawn, so their tiles need not wait).
inline constexpr std::size_t kSettledKept = 64;
struct InkSettle {
  std::uint64_t signature = 0;
  gui::TimePoint changed_at{};
  std::vector<std::uint64_t> settled_before;  // the last kSettledKept, oldest first
};
bool settle(std::optional<InkSettle>& entry, std::uint64_t signature, gui::TimePoint now);

// Where a tile stands, whatever its content, and what was last drawn there: while the tile for
// new content renders, strokes added on top are drawn over the old one.
struct TileSpot {
  InkGroupKey group;
  std::uint32_t scale_bits = 0;
  std::int32_t column = 0, row = 0;
  friend bool operator==(const TileSpot&, const TileSpot&) = default;
};
struct TileSpotHash {
  std::size_t operator()(const TileSpot& s) const noexcept;
};
struct ShownStroke {
  std::uint64_t signature = 0;
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  // Where its points landed, so a stroke taken out later says which pixels it leaves.
  PointList points;
  float sx = 1, sy = 1, tx = 0, ty = 0, width = 0;
};
struct ShownTile {
  std::uint64_t content = 0;
  std::vector<ShownStroke> strokes;  // in drawing order
};

// What a missing tile's square drew as meshes over the tiles, kept as one raster of the square:
// while its tile renders, the frames after the first show the raster instead of filling the
// same meshes again.
struct DraftTile {
  std::uint64_t identity = 0;  // see draft_identity
  std::uint64_t content = 0;   // the tile's content the square waits for
  gui::Image image;
  gui::TimePoint last_used{};
};
// The square's content, the strokes drawn and the part of the square they are drawn in (device
// pixels from the square's corner).
std::uint64_t draft_identity(std::uint64_t content, const std::vector<const TileStroke*>& drawn,
                             float x, float y, float w, float h);

// The ink objects drawn from finished tiles in the last paint, by group: a group painted from
// tiles with the strokes it had last frame keeps its ids rather than refilling them.
class TiledIds {
 public:
  bool contains(const Id& id) const;
  void begin_frame();
  // The group's set to fill, emptied, when its strokes changed since it was filled; none when
  // it still holds them.
  IdSet* refill(const InkGroupKey& group, std::uint64_t signature, std::size_t count);
  // Groups not painted from tiles this frame leave.
  void end_frame();
  // The ids held, and how many times some left: together they tell whether a stroke may have
  // stopped being tiled since an earlier reading.
  std::size_t id_count() const;
  std::uint64_t losses() const { return losses_; }

 private:
  struct Group {
    std::uint64_t signature = 0;
    std::size_t count = 0;
    IdSet ids;
    bool painted = false;
  };
  std::unordered_map<InkGroupKey, Group, InkGroupKeyHash> groups_;
  std::uint64_t losses_ = 0;
};

// A group drawn wholly from tiles, as it was planned: the next frames draw the same tiles without
// planning while its strokes (the same objects with the same point lists, boxes and pens) and
// the view stay as they were.
struct SettledStroke {
  Id id;
  PointList points;  // held, so that a changed stroke cannot come back at the same address
  Rect bounds;
  Vec2 extent;
  std::uint32_t color = 0;
  float width = 0;
};
struct SettledPlan {
  std::vector<SettledStroke> strokes;
  std::uint64_t signature = 0;  // of the planned strokes, as the tiled ids know it
  std::uint32_t scale_bits = 0;
  std::int64_t ox = 0, oy = 0;  // the group origin, device pixels
  TileRange range;
  std::vector<std::pair<TileKey, gui::Bounds>> tiles;  // in paint order, logical window pixels
};

using TileCache = std::unordered_map<TileKey, CachedTile, TileKeyHash>;
using ShownTiles = std::unordered_map<TileSpot, ShownTile, TileSpotHash>;
using PendingTiles = std::unordered_set<TileKey, TileKeyHash>;
using DraftTiles = std::unordered_map<TileSpot, DraftTile, TileSpotHash>;
using SettleMap = std::unordered_map<InkGroupKey, InkSettle, InkGroupKeyHash>;
using SettledPlans = std::unordered_map<InkGroupKey, SettledPlan, InkGroupKeyHash>;

// Drops tiles not used for more than kIdleTile; `dropped` sees each image that goes.
void evict_idle_tiles(TileCache& tiles, gui::TimePoint now,
                      const std::function<void(const gui::Image&)>& dropped = {});
void evict_idle_drafts(DraftTiles& drafts, gui::TimePoint now,
                       const std::function<void(const gui::Image&)>& dropped);

}  // namespace scene::ink_tiles
