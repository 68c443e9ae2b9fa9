#include "desktop/scene/ink_tile_plan.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "desktop/scene/ink_paint.hpp"

namespace scene::ink_tiles {

namespace {

// More tiles than this for one group in one frame means a broken view (the clip is at most the
// board, a few tiles wide); such a frame paints meshes instead of scheduling thousands of jobs.
constexpr std::int64_t kMaxTilesPerFrame = 1024;

struct MissingTile {
  TileKey key;
  std::vector<TileStroke> strokes;
};

bool in_selection(const Board& board, const Id& id) {
  return std::find(board.model.selection.begin(), board.model.selection.end(), id) !=
         board.model.selection.end();
}

void schedule(Board& board, MissingTile tile, Board::Cx& cx) {
  std::vector<PointList> sources;
  sources.reserve(tile.strokes.size());
  for (const TileStroke& s : tile.strokes) sources.push_back(s.points);
  const std::int32_t column = tile.key.column, row = tile.key.row;
  auto job = render_tile_job(cx.app(), std::move(tile.strokes), column, row);
  cx.spawn([job = std::move(job), key = tile.key, sources = std::move(sources)](
               gui::WeakEntity<Board> weak, gui::App& app) mutable {
      return await_tile(weak, app, std::move(job), key, std::move(sources));
    }).detach();
  (void)board;
}

}  // namespace

InkGroupKey group_of(const SceneObject& object) {
  if (!object.attachment) return {};
  return {object.attachment->page, object.attachment->parent};
}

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
    const SceneObject& o = visible[i].object;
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
  strokes.reserve(plan.tiled.size());
  inks.reserve(plan.tiled.size());
  for (std::size_t i : plan.tiled) {
    const VisibleObject& v = visible[i];
    const auto* ink = v.object.as<InkContent>();
    if (!ink->points) continue;
    strokes.push_back(plan_tile_stroke(v.object.id, *ink, v.bounds, parent, s));
    inks.push_back(ink);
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
  const std::uint32_t scale_bits = std::bit_cast<std::uint32_t>(s);
  const float side = float(kTileSize) / k;
  for (std::int32_t r = range.first_row; r < range.end_row; ++r) {
    for (std::int32_t c = range.first_column; c < range.end_column; ++c) {
      const std::vector<const TileStroke*> in = strokes_in_tile(strokes, c, r);
      if (in.empty()) continue;
      TileKey key{group, content_hash(in), scale_bits, c, r};
      if (auto cached = board.ink_tiles.find(key); cached != board.ink_tiles.end()) {
        cached->second.last_used = now;
        tiles.push_back({{{float((double(kTileSize) * c + double(ox)) / k),
                           float((double(kTileSize) * r + double(oy)) / k)},
                          {side, side}},
                         cached->second.image});
      } else {
        MissingTile m{key, {}};
        m.strokes.reserve(in.size());
        for (const TileStroke* t : in) {
          m.strokes.push_back(*t);
          m.strokes.back().points = inks[std::size_t(t - strokes.data())]->points;
        }
        missing.push_back(std::move(m));
      }
    }
  }
  if (missing.empty()) {
    for (std::size_t i : plan.tiled) board.ink_tiled_ids.insert(visible[i].object.id);
    ++board.ink_tile_paints;
    plan.tiles = std::move(tiles);
    return plan;
  }
  if (settled) {
    for (MissingTile& m : missing) {
      if (board.ink_tiles_pending.size() >= kTilesInFlight) break;
      if (board.ink_tiles_pending.contains(m.key)) continue;
      board.ink_tiles_pending.insert(m.key);
      schedule(board, std::move(m), cx);
    }
  } else {
    // Held by the board, not detached: a board that goes cancels its wake-ups.
    std::erase_if(board.ink_wakes, [](const gui::Task<>& t) { return t.is_done(); });
    board.ink_wakes.push_back(cx.spawn(
        [](gui::WeakEntity<Board> weak, gui::App& app) { return wake_after_settle(weak, app); }));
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
      window.paint_image(tile.at, tile.image, {});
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
