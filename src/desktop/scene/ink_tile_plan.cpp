#include "desktop/scene/ink_tile_plan.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <unordered_set>

#include "desktop/scene/ink_paint.hpp"
#include "desktop/scene/visible_rects.hpp"

namespace scene::ink_tiles {

namespace {

// More tiles than this for one group in one frame means a broken view (the clip is at most the
// board, a few tiles wide); such a frame paints meshes instead of scheduling thousands of jobs.
constexpr std::int64_t kMaxTilesPerFrame = 1024;

// A tile to render: its strokes share their point lists only once it is scheduled.
struct MissingTile {
  TileKey key;
  std::vector<const TileStroke*> in;
};

bool in_selection(const Board& board, const Id& id) {
  return std::find(board.model.selection.begin(), board.model.selection.end(), id) !=
         board.model.selection.end();
}

// strokes, inks: the group's planned strokes and, parallel, the ink they were planned from.
void schedule(Board& board, const MissingTile& tile, const std::vector<TileStroke>& strokes,
              const std::vector<const InkContent*>& inks, Board::Cx& cx) {
  std::vector<TileStroke> drawn;
  std::vector<PointList> sources;
  drawn.reserve(tile.in.size());
  sources.reserve(tile.in.size());
  for (const TileStroke* t : tile.in) {
    drawn.push_back(*t);
    drawn.back().points = inks[std::size_t(t - strokes.data())]->points;
    sources.push_back(drawn.back().points);
  }
  const std::int32_t column = tile.key.column, row = tile.key.row;
  auto job = render_tile_job(cx.app(), std::move(drawn), column, row);
  cx.spawn([job = std::move(job), key = tile.key, sources = std::move(sources)](
               gui::WeakEntity<Board> weak, gui::App& app) mutable {
      return await_tile(weak, app, std::move(job), key, std::move(sources));
    }).detach();
  (void)board;
}

void remember_shown(Board& board, const TileSpot& spot, std::uint64_t content,
                    const std::vector<const TileStroke*>& in) {
  ShownTile& shown = board.ink_shown[spot];
  if (shown.content == content && !shown.strokes.empty()) return;
  shown.content = content;
  shown.strokes.clear();
  shown.strokes.reserve(in.size());
  for (const TileStroke* t : in)
    shown.strokes.push_back({t->signature, t->min_x, t->min_y, t->max_x, t->max_y});
}

// How a spot whose tile is missing can still show the tile it showed before.
struct Underlay {
  const CachedTile* tile = nullptr;
  std::size_t added_from = 0;  // strokes only added on top: those from here
  // Otherwise: the device rectangle (group origin) that the strokes taken out or put in cover;
  // outside it the old tile is right.
  std::optional<std::array<float, 4>> dirty;
};

Underlay shown_under(const Board& board, const TileSpot& spot,
                     const std::vector<const TileStroke*>& in) {
  auto shown = board.ink_shown.find(spot);
  if (shown == board.ink_shown.end()) return {};
  auto tile = board.ink_tiles.find(
      TileKey{spot.group, shown->second.content, spot.scale_bits, spot.column, spot.row});
  if (tile == board.ink_tiles.end() || !tile->second.image) return {};
  const std::vector<ShownStroke>& before = shown->second.strokes;
  if (before.empty()) return {};
  if (before.size() < in.size()) {
    std::size_t n = 0;
    while (n < before.size() && in[n]->signature == before[n].signature) ++n;
    if (n == before.size()) return {&tile->second, n, std::nullopt};
  }
  // Strokes taken out or put in change only the pixels under them, as long as the strokes kept
  // keep their order.
  std::unordered_set<std::uint64_t> now, then;
  now.reserve(in.size());
  then.reserve(before.size());
  for (const TileStroke* t : in) now.insert(t->signature);
  for (const ShownStroke& b : before) then.insert(b.signature);
  std::vector<std::uint64_t> kept_then, kept_now;
  std::array<float, 4> dirty{INFINITY, INFINITY, -INFINITY, -INFINITY};
  auto cover = [&](float x0, float y0, float x1, float y1) {
    dirty = {std::min(dirty[0], x0), std::min(dirty[1], y0), std::max(dirty[2], x1),
             std::max(dirty[3], y1)};
  };
  for (const ShownStroke& b : before) {
    if (now.contains(b.signature)) {
      kept_then.push_back(b.signature);
    } else {
      cover(b.min_x, b.min_y, b.max_x, b.max_y);
    }
  }
  for (const TileStroke* t : in) {
    if (then.contains(t->signature)) {
      kept_now.push_back(t->signature);
    } else {
      cover(t->min_x, t->min_y, t->max_x, t->max_y);
    }
  }
  if (kept_then != kept_now || !(dirty[0] <= dirty[2]) || !(dirty[1] <= dirty[3])) return {};
  // Covering most of the tile, the old one saves nothing.
  const float area = (dirty[2] - dirty[0]) * (dirty[3] - dirty[1]);
  if (!(area < 0.5f * float(kTileSize) * float(kTileSize))) return {};
  return {&tile->second, 0, dirty};
}

}  // namespace

InkGroupKey group_of(const SceneObject& object) { return ink_group_of(object); }

bool cut_by_an_eraser(const Board& board, const SceneObject& object) {
  const auto* ink = object.as<InkContent>();
  if (!ink || !ink->points) return false;
  if (const auto* erase = std::get_if<gesture::Erase>(&board.model.gesture)) {
    if (erase->pass.visible_pieces(object.id, *ink->points)) return true;
  }
  return std::ranges::any_of(board.live_erasers, [&](const LiveEraserRecord& r) {
    return r.preview.visible_pieces(object.id, *ink->points).has_value();
  });
}

InkPlan paint(Board& board, const InkGroupKey& group, const std::vector<VisibleObject>& visible,
              gui::Bounds clip, gui::Window& window, Board::Cx& cx) {
  InkPlan plan;
  for (std::size_t i = 0; i < visible.size(); ++i) {
    const SceneObject& o = *visible[i].object;
    if (!o.as<InkContent>() || !(group_of(o) == group)) continue;
    if (in_selection(board, o.id) || cut_by_an_eraser(board, o)) {
      plan.direct.push_back(i);
    } else {
      plan.tiled.push_back(i);
    }
  }
  if (std::getenv("WEXA_INK_OUTLINES") != nullptr) return plan;

  Vec2 parent{0, 0};
  if (group.parent) {
    auto area = board.model.doc.parent_area(*group.parent, group.page);
    if (!area) return plan;
    parent = area->position;
  }
  const float k = window.scale_factor();
  const float zoom = board.model.zoom;
  const float s = zoom * k;
  const std::int64_t ox =
      round_device((double(parent.x) * zoom + board.model.pan.x + board.bounds.origin.x) * k);
  const std::int64_t oy =
      round_device((double(parent.y) * zoom + board.model.pan.y + board.bounds.origin.y) * k);

  std::vector<TileStroke> strokes;
  std::vector<const InkContent*> inks;  // parallel to strokes: their point lists
  std::vector<std::size_t> slots;       // parallel to strokes: their visible index
  strokes.reserve(plan.tiled.size());
  inks.reserve(plan.tiled.size());
  slots.reserve(plan.tiled.size());
  for (std::size_t i : plan.tiled) {
    const VisibleObject& v = visible[i];
    const auto* ink = v.object->as<InkContent>();
    if (!ink->points) continue;
    strokes.push_back(plan_tile_stroke(v.object->id, *ink, v.bounds, parent, s));
    inks.push_back(ink);
    slots.push_back(i);
  }
  const std::uint64_t signature = group_signature(s, strokes);
  const gui::TimePoint now = cx.foreground().now();
  std::optional<InkSettle> entry;
  if (auto it = board.ink_settle.find(group); it != board.ink_settle.end()) entry = it->second;
  const bool settled = settle(entry, signature, now);
  board.ink_settle[group] = *entry;
  ++board.ink_groups_planned;

  const TileRange range =
      tile_range(clip.origin.x, clip.origin.y, clip.size.width, clip.size.height, k, ox, oy);
  const std::int64_t columns = std::int64_t(range.end_column) - range.first_column;
  const std::int64_t rows = std::int64_t(range.end_row) - range.first_row;
  if (columns > 0 && rows > 0 && columns * rows > kMaxTilesPerFrame) {
    ++board.ink_fallback_paints;
    return plan;
  }
  std::vector<TileImage> tiles;
  std::vector<MissingTile> missing;
  std::vector<MeshPatch> patches;
  const std::uint32_t scale_bits = std::bit_cast<std::uint32_t>(s);
  const float side = float(kTileSize) / k;
  const std::vector<std::vector<const TileStroke*>> cells = strokes_by_tile(strokes, range);
  const std::int32_t width = range.end_column - range.first_column;
  for (std::int32_t r = range.first_row; r < range.end_row; ++r) {
    for (std::int32_t c = range.first_column; c < range.end_column; ++c) {
      const std::vector<const TileStroke*>& in =
          cells[std::size_t(r - range.first_row) * std::size_t(width) +
                std::size_t(c - range.first_column)];
      if (in.empty()) continue;
      TileKey key{group, content_hash(in), scale_bits, c, r};
      const gui::Bounds square{{float((double(kTileSize) * c + double(ox)) / k),
                                float((double(kTileSize) * r + double(oy)) / k)},
                               {side, side}};
      const TileSpot spot{group, scale_bits, c, r};
      if (auto cached = board.ink_tiles.find(key); cached != board.ink_tiles.end()) {
        cached->second.last_used = now;
        tiles.push_back({square, cached->second.image});
        remember_shown(board, spot, key.content, in);
      } else {
        // Strokes only added on top of what the spot showed: the old tile with them over it.
        // Anything else draws the square's strokes as meshes until its tile comes.
        MeshPatch patch{square, {}};
        const Underlay under = shown_under(board, spot, in);
        auto slot_of = [&](const TileStroke* t) { return slots[std::size_t(t - strokes.data())]; };
        if (under.tile && under.dirty) {
          const auto& d = *under.dirty;
          const gui::Bounds part{{float((double(d[0]) + double(ox)) / k),
                                  float((double(d[1]) + double(oy)) / k)},
                                 {(d[2] - d[0]) / k, (d[3] - d[1]) / k}};
          patch.at = square.intersect(part);
          tiles.push_back({square, under.tile->image, patch.at});
          for (const TileStroke* t : in) {
            if (t->min_x < d[2] && t->min_y < d[3] && t->max_x > d[0] && t->max_y > d[1])
              patch.strokes.push_back(slot_of(t));
          }
        } else {
          if (under.tile) tiles.push_back({square, under.tile->image, std::nullopt});
          for (std::size_t n = under.added_from; n < in.size(); ++n)
            patch.strokes.push_back(slot_of(in[n]));
        }
        patches.push_back(std::move(patch));
        missing.push_back({key, in});
      }
    }
  }
  if (missing.empty()) {
    // The same strokes as last frame leave the group's ids as they are.
    if (IdSet* ids = board.ink_tiled_ids.refill(group, signature, plan.tiled.size())) {
      for (std::size_t i : plan.tiled) ids->insert(visible[i].object->id);
    }
    ++board.ink_tile_paints;
    plan.tiles = std::move(tiles);
    return plan;
  }
  if (settled) {
    for (const MissingTile& m : missing) {
      if (board.ink_tiles_pending.size() >= kTilesInFlight) break;
      if (board.ink_tiles_pending.contains(m.key)) continue;
      board.ink_tiles_pending.insert(m.key);
      schedule(board, m, strokes, inks, cx);
    }
  } else {
    // Held by the board, not detached: a board that goes cancels its wake-ups.
    std::erase_if(board.ink_wakes, [](const gui::Task<>& t) { return t.is_done(); });
    board.ink_wakes.push_back(cx.spawn(
        [](gui::WeakEntity<Board> weak, gui::App& app) { return wake_after_settle(weak, app); }));
  }
  // The tiles found keep showing; only the squares still missing draw their strokes as meshes.
  if (!tiles.empty()) {
    plan.tiles = std::move(tiles);
    plan.patches = std::move(patches);
  }
  ++board.ink_fallback_paints;
  return plan;
}

void paint_plan(Board& board, const InkPlan& plan, const std::vector<VisibleObject>& visible,
                gui::Window& window) {
  if (plan.tiles) {
    for (const TileImage& tile : *plan.tiles) {
      if (!tile.image) {
        std::fprintf(stderr, "INK_TILE_ERROR %s\n", "no image");
        continue;
      }
      if (tile.except) {
        for (const gui::Bounds& part : visible_rects(tile.at, {*tile.except}))
          window.with_content_mask(part, [&] { window.paint_image(tile.at, tile.image, {}); });
      } else {
        window.paint_image(tile.at, tile.image, {});
      }
    }
    for (const MeshPatch& patch : plan.patches) {
      window.with_content_mask(patch.at, [&] {
        for (std::size_t i : patch.strokes)
          ink_paint::paint_ink_object(board, visible[i], window, false);
      });
    }
    board.ink_painted += plan.tiled.size();
  } else {
    for (std::size_t i : plan.tiled) ink_paint::paint_ink_object(board, visible[i], window);
  }
  for (std::size_t i : plan.direct) ink_paint::paint_ink_object(board, visible[i], window);
}

gui::Task<std::optional<gui::Image>> render_tile_job(gui::App& app, std::vector<TileStroke> strokes,
                                                     std::int32_t column, std::int32_t row) {
  return app.background().spawn(
      [strokes = std::move(strokes), column, row]() -> std::optional<gui::Image> {
        try {
          return render_tile(strokes, column, row);
        } catch (const std::exception& e) {
          std::fprintf(stderr, "INK_TILE_ERROR %s\n", e.what());
          return std::nullopt;
        }
      });
}

gui::Task<> await_tile(gui::WeakEntity<Board> weak, gui::App& app,
                       gui::Task<std::optional<gui::Image>> job, TileKey key,
                       std::vector<PointList> sources) {
  std::optional<gui::Image> image = std::move(co_await job);
  // A board that has gone drops the image: no window has seen it yet.
  (void)weak.update(app, [&](Board& b, Board::Cx& cx) {
    b.ink_tiles_pending.erase(key);
    if (image && *image) {
      CachedTile& tile = b.ink_tiles[key];
      if (tile.image) app.drop_image(tile.image->id());
      tile = {std::move(*image), cx.foreground().now(), std::move(sources)};
      ++b.ink_tiles_rendered;
    }
    cx.notify();
  });
}

gui::Task<> wake_after_settle(gui::WeakEntity<Board> weak, gui::App& app) {
  co_await app.foreground().timer(kSettle);
  (void)weak.update(app, [](Board&, Board::Cx& cx) { cx.notify(); });
}

}  // namespace scene::ink_tiles
