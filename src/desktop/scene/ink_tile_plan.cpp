#include "desktop/scene/ink_tile_plan.hpp"

#include <QImage>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <optional>
#include <unordered_set>
#include <utility>

#include "desktop/check_support/fault_points.hpp"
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

// points: the point list of each planned stroke, by its place in the plan.
void remember_shown(Board& board, const TileSpot& spot, std::uint64_t content,
                    const std::vector<const TileStroke*>& in,
                    const std::function<PointList(const TileStroke*)>& points) {
  ShownTile& shown = board.ink_cache().shown[spot];
  if (shown.content == content && !shown.strokes.empty()) return;
  shown.content = content;
  shown.strokes.clear();
  shown.strokes.reserve(in.size());
  for (const TileStroke* t : in) {
    shown.strokes.push_back({t->signature, t->min_x, t->min_y, t->max_x, t->max_y, points(t), t->sx,
                             t->sy, t->tx, t->ty, t->width});
  }
}

// How a spot whose tile is missing can still show the tile it showed before.
struct Underlay {
  const CachedTile* tile = nullptr;
  std::size_t added_from = 0;  // strokes only added on top: those from here
  // Otherwise: the device rectangle (group origin) that the strokes taken out or put in cover;
  // outside it the old tile is right.
  std::optional<std::array<float, 4>> dirty;
  std::vector<const ShownStroke*> taken_out;
  std::vector<const TileStroke*> put_in;
};

Underlay shown_under(const Board& board, const TileSpot& spot,
                     const std::vector<const TileStroke*>& in) {
  auto shown = board.ink_cache().shown.find(spot);
  if (shown == board.ink_cache().shown.end()) return {};
  auto tile = board.ink_cache().tiles.find(
      TileKey{spot.group, shown->second.content, spot.scale_bits, spot.column, spot.row});
  if (tile == board.ink_cache().tiles.end() || !tile->second.image) return {};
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
  std::vector<const ShownStroke*> taken_out;
  std::vector<const TileStroke*> put_in;
  for (const ShownStroke& b : before) {
    if (now.contains(b.signature)) {
      kept_then.push_back(b.signature);
    } else {
      cover(b.min_x, b.min_y, b.max_x, b.max_y);
      taken_out.push_back(&b);
    }
  }
  for (const TileStroke* t : in) {
    if (then.contains(t->signature)) {
      kept_now.push_back(t->signature);
    } else {
      cover(t->min_x, t->min_y, t->max_x, t->max_y);
      put_in.push_back(t);
    }
  }
  if (kept_then != kept_now || !(dirty[0] <= dirty[2]) || !(dirty[1] <= dirty[3])) return {};
  // Covering most of the tile, the old one saves nothing.
  const float area = (dirty[2] - dirty[0]) * (dirty[3] - dirty[1]);
  if (!(area < 0.5f * float(kTileSize) * float(kTileSize))) return {};
  return {&tile->second, 0, dirty, std::move(taken_out), std::move(put_in)};
}

// Device pixels within a tile's square, [x0, x1) × [y0, y1).
struct SquarePart {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
};

// A stroke's points as a tile places them: device pixels from the group origin.
struct Reach {
  const std::vector<Vec2>* points = nullptr;
  float sx = 1, sy = 1, tx = 0, ty = 0, width = 0;
};

// The 8 × 8 cells of a part of a square that strokes taken out or put in reach: outside them
// the tile the square showed is still right, inside them every stroke reaching in is drawn.
class CellMask {
 public:
  static constexpr int kCell = 8;
  // (left, top): the square's corner from the group origin, device pixels.
  CellMask(const SquarePart& part, double left, double top)
      : part_(part),
        left_(left),
        top_(top),
        columns_((part.x1 - part.x0 + kCell - 1) / kCell),
        rows_((part.y1 - part.y0 + kCell - 1) / kCell),
        marked_(std::size_t(columns_) * std::size_t(rows_), 0) {}

  void mark(const Reach& r) {
    each_segment(r, [&](std::size_t, int c0, int r0, int c1, int r1) {
      for (int y = r0; y <= r1; ++y)
        for (int x = c0; x <= c1; ++x)
          marked_[std::size_t(y) * std::size_t(columns_) + std::size_t(x)] = 1;
      return false;
    });
  }
  // Whether segment i of the stroke reaches a marked cell.
  bool touches(const Reach& r, std::size_t i) const {
    int c0, r0, c1, r1;
    if (!cells(r, (*r.points)[i], (*r.points)[i + 1], c0, r0, c1, r1)) return false;
    for (int y = r0; y <= r1; ++y)
      for (int x = c0; x <= c1; ++x)
        if (marked_[std::size_t(y) * std::size_t(columns_) + std::size_t(x)]) return true;
    return false;
  }
  // Square pixel coordinates.
  bool marked(int x, int y) const {
    return marked_[std::size_t((y - part_.y0) / kCell) * std::size_t(columns_) +
                   std::size_t((x - part_.x0) / kCell)] != 0;
  }

 private:
  // The cells round segment (a, b), widened past its ink and anti-aliasing; false when none.
  bool cells(const Reach& r, Vec2 a, Vec2 b, int& c0, int& r0, int& c1, int& r1) const {
    const double reach = double(r.width) * std::max(std::abs(r.sx), std::abs(r.sy)) / 2 + 2;
    const double ax = double(a.x) * r.sx + r.tx - left_, bx = double(b.x) * r.sx + r.tx - left_;
    const double ay = double(a.y) * r.sy + r.ty - top_, by = double(b.y) * r.sy + r.ty - top_;
    const double x0 = std::min(ax, bx) - reach - part_.x0, x1 = std::max(ax, bx) + reach - part_.x0;
    const double y0 = std::min(ay, by) - reach - part_.y0, y1 = std::max(ay, by) + reach - part_.y0;
    if (!(x1 >= 0) || !(y1 >= 0) || !(x0 < double(part_.x1 - part_.x0)) ||
        !(y0 < double(part_.y1 - part_.y0)))
      return false;
    c0 = std::max(0, int(std::floor(x0 / kCell)));
    r0 = std::max(0, int(std::floor(y0 / kCell)));
    c1 = std::min(columns_ - 1, int(std::floor(x1 / kCell)));
    r1 = std::min(rows_ - 1, int(std::floor(y1 / kCell)));
    return c0 <= c1 && r0 <= r1;
  }
  template <class F>
  void each_segment(const Reach& r, F f) const {
    const std::vector<Vec2>& p = *r.points;
    for (std::size_t i = 0; i < p.size(); ++i) {
      int c0, r0, c1, r1;
      if (cells(r, p[i], p[std::min(i + 1, p.size() - 1)], c0, r0, c1, r1)) f(i, c0, r0, c1, r1);
    }
  }

  SquarePart part_;
  double left_ = 0, top_ = 0;
  int columns_ = 0, rows_ = 0;
  std::vector<std::uint8_t> marked_;
};

Reach reach_of(const ShownStroke& s) {
  return {s.points.get(), s.sx, s.sy, s.tx, s.ty, s.width};
}
Reach reach_of(const TileStroke& t, const PointList& points) {
  return {points.get(), t.sx, t.sy, t.tx, t.ty, t.width};
}

// The patch's strokes filled into a transparent raster of the part of its square they reach,
// exactly as they would land on the window: (x, y) is the square's corner in device pixels, k
// the window's scale. A patch over a part of the square it showed before (strokes taken out or
// put in) starts from that tile: only the cells the change reaches are drawn again, from the
// stretches of the strokes that reach them.
gui::Image draw_patch(Board& board, const MeshPatch& patch, const SquarePart& part,
                      const Underlay& under, const std::vector<const TileStroke*>& drawn,
                      const std::vector<VisibleObject>& visible, float k, double x, double y,
                      const TileSpot& spot) {
  QImage image(part.x1 - part.x0, part.y1 - part.y0, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return {};
  image.fill(Qt::transparent);
  const bool within = under.dirty && under.tile && under.tile->image;
  QPainter p(&image);
  p.setTransform(QTransform(k, 0, 0, k, -(x + part.x0), -(y + part.y0)));
  if (!within) {
    for (std::size_t i : patch.strokes) {
      if (auto mesh = ink_paint::placed_mesh(board, visible[i], k))
        ink_mesh::paint_onto(p, *mesh->tessellation, mesh->transform, mesh->color, patch.at);
    }
    p.end();
    return gui::ImageData::from_qimage(std::move(image));
  }
  const double left = double(kTileSize) * spot.column, top = double(kTileSize) * spot.row;
  CellMask mask(part, left, top);
  for (const ShownStroke* s : under.taken_out)
    if (s->points) mask.mark(reach_of(*s));
  for (std::size_t n = 0; n < patch.strokes.size(); ++n) {
    const TileStroke* t = drawn[n];
    if (std::find(under.put_in.begin(), under.put_in.end(), t) == under.put_in.end()) continue;
    if (const auto* ink = visible[patch.strokes[n]].object->as<InkContent>(); ink && ink->points)
      mask.mark(reach_of(*t, ink->points));
  }
  for (std::size_t n = 0; n < patch.strokes.size(); ++n) {
    const VisibleObject& v = visible[patch.strokes[n]];
    const auto* ink = v.object->as<InkContent>();
    if (!ink || !ink->points) continue;
    const Reach r = reach_of(*drawn[n], ink->points);
    ink_paint::paint_ink_part(board, v, p, patch.at, k,
                              [&](std::size_t i) { return mask.touches(r, i); });
  }
  p.end();
  // Outside the cells the change reaches, the square's old tile.
  QImage tile = under.tile->image->image();
  if (tile.format() != QImage::Format_ARGB32_Premultiplied)
    tile = tile.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  for (int py = part.y0; py < part.y1; ++py) {
    if (py >= tile.height()) break;
    const auto* from = reinterpret_cast<const QRgb*>(tile.constScanLine(py));
    auto* to = reinterpret_cast<QRgb*>(image.scanLine(py - part.y0));
    for (int px = part.x0; px < std::min(part.x1, tile.width()); ++px)
      if (!mask.marked(px, py)) to[px - part.x0] = from[px];
  }
  return gui::ImageData::from_qimage(std::move(image));
}

// Gives the patch the raster of its strokes: the one the spot kept when it still matches, or
// a new one in its place. Only over a tile the square showed before: without one, its first
// frame draws the meshes at once and a raster would only add to it.
void draft(Board& board, const TileSpot& spot, std::uint64_t content, const Underlay& under,
           MeshPatch& patch, const std::vector<const TileStroke*>& drawn,
           const std::vector<VisibleObject>& visible, float k, std::int64_t ox, std::int64_t oy,
           gui::TimePoint now, gui::App& app) {
  if (patch.strokes.empty() || !under.tile || !under.tile->image) return;
  const double x = double(kTileSize) * spot.column + double(ox);
  const double y = double(kTileSize) * spot.row + double(oy);
  // Only the pixels the strokes reach within the patch: a few strokes cost a small raster.
  const double left = double(kTileSize) * spot.column, top = double(kTileSize) * spot.row;
  double sx0 = HUGE_VAL, sy0 = HUGE_VAL, sx1 = -HUGE_VAL, sy1 = -HUGE_VAL;
  for (const TileStroke* t : drawn) {
    sx0 = std::min(sx0, double(t->min_x) - left);
    sy0 = std::min(sy0, double(t->min_y) - top);
    sx1 = std::max(sx1, double(t->max_x) - left);
    sy1 = std::max(sy1, double(t->max_y) - top);
  }
  auto device = [&](double v) { return int(std::clamp(v, 0.0, double(kTileSize))); };
  const SquarePart part{device(std::floor(std::max(sx0, double(patch.at.left()) * k - x))),
                        device(std::floor(std::max(sy0, double(patch.at.top()) * k - y))),
                        device(std::ceil(std::min(sx1, double(patch.at.right()) * k - x))),
                        device(std::ceil(std::min(sy1, double(patch.at.bottom()) * k - y)))};
  if (part.empty()) return;  // nothing of them in the patch
  const std::uint64_t identity = draft_identity(
      content ^ (under.tile->image->id() * 0x9e3779b97f4a7c15ULL), drawn,
      float(double(patch.at.origin.x) * k - x), float(double(patch.at.origin.y) * k - y),
      patch.at.size.width * k, patch.at.size.height * k);
  DraftTile& kept = board.ink_cache().drafts[spot];
  kept.last_used = now;
  if (kept.identity != identity || !kept.image) {
    if (kept.image) app.drop_image(kept.image->id());
    kept.identity = identity;
    kept.content = content;
    kept.image = draw_patch(board, patch, part, under, drawn, visible, k, x, y, spot);
  }
  patch.drawn = kept.image;
  patch.drawn_at = {{float((x + part.x0) / k), float((y + part.y0) / k)},
                    {float((part.x1 - part.x0) / k), float((part.y1 - part.y0) / k)}};
}

// The group's settled plan when the tiled strokes and the view are those it was made for and
// its tiles are all still cached: the tiles to draw, each marked used now.
std::optional<std::vector<TileImage>> reuse_settled(InkCache& cache, const InkGroupKey& group,
                                                    const std::vector<std::size_t>& tiled,
                                                    const std::vector<VisibleObject>& visible,
                                                    std::uint32_t scale_bits, std::int64_t ox,
                                                    std::int64_t oy, const TileRange& range,
                                                    gui::TimePoint now) {
  auto found = cache.settled_plans.find(group);
  if (found == cache.settled_plans.end()) return std::nullopt;
  const SettledPlan& held = found->second;
  if (held.scale_bits != scale_bits || held.ox != ox || held.oy != oy || !(held.range == range))
    return std::nullopt;
  std::size_t n = 0;
  for (std::size_t i : tiled) {
    const VisibleObject& v = visible[i];
    const auto* ink = v.object->as<InkContent>();
    if (!ink->points) continue;
    if (n == held.strokes.size()) return std::nullopt;
    const SettledStroke& was = held.strokes[n++];
    if (!(was.id == v.object->id) || was.points != ink->points || !(was.bounds == v.bounds) ||
        !(was.extent.x == ink->extent.x && was.extent.y == ink->extent.y) ||
        was.color != ink->color || was.width != ink->width) {
      return std::nullopt;
    }
  }
  if (n != held.strokes.size()) return std::nullopt;
  std::vector<TileImage> tiles;
  tiles.reserve(held.tiles.size());
  for (const auto& [key, square] : held.tiles) {
    auto cached = cache.tiles.find(key);
    if (cached == cache.tiles.end()) {
      cache.settled_plans.erase(found);
      return std::nullopt;
    }
    cached->second.last_used = now;
    tiles.push_back({square, cached->second.image});
  }
  return tiles;
}

}  // namespace

InkGroupKey group_of(const SceneObject& object) {
  return ink_group_of(object);
}

bool cut_by_an_eraser(const Board& board, const SceneObject& object) {
  const auto* ink = object.as<InkContent>();
  if (!ink || !ink->points) return false;
  if (const auto* erase = std::get_if<gesture::Erase>(&board.model.gesture)) {
    if (erase->pass.visible_pieces(object.id, *ink->points)) return true;
  }
  return std::ranges::any_of(board.previews().erasers, [&](const live::LiveEraserRecord& r) {
    return r.preview.visible_pieces(object.id, *ink->points).has_value();
  });
}

InkPlan paint(Board& board, const InkGroupKey& group, const std::vector<VisibleObject>& visible,
              gui::Bounds clip, gui::Window& window, Board::Cx& cx) {
  std::vector<std::size_t> members;
  for (std::size_t i = 0; i < visible.size(); ++i) {
    const SceneObject& o = *visible[i].object;
    if (o.as<InkContent>() && group_of(o) == group) members.push_back(i);
  }
  return paint(board, group, visible, members, clip, window, cx);
}

InkPlan paint(Board& board, const InkGroupKey& group, const std::vector<VisibleObject>& visible,
              const std::vector<std::size_t>& members, gui::Bounds clip, gui::Window& window,
              Board::Cx& cx) {
  InkCache& cache = board.ink_cache();
  InkPlan plan;
  // Nothing is cut or picked out: every member is tiled.
  const bool no_eraser = !std::holds_alternative<gesture::Erase>(board.model.gesture) &&
                         board.previews().erasers.empty();
  if (no_eraser && board.model.selection.empty()) {
    plan.tiled = members;
  } else {
    for (std::size_t i : members) {
      const SceneObject& o = *visible[i].object;
      if (in_selection(board, o.id) || cut_by_an_eraser(board, o)) {
        plan.direct.push_back(i);
      } else {
        plan.tiled.push_back(i);
      }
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

  const gui::TimePoint now = cx.foreground().now();
  const TileRange range =
      tile_range(clip.origin.x, clip.origin.y, clip.size.width, clip.size.height, k, ox, oy);
  const std::uint32_t scale_bits = std::bit_cast<std::uint32_t>(s);
  if (auto reused =
          reuse_settled(cache, group, plan.tiled, visible, scale_bits, ox, oy, range, now)) {
    ++cache.groups_planned;
    ++cache.tile_paints;
    ++cache.plans_reused;
    const std::uint64_t signature = cache.settled_plans.at(group).signature;
    if (IdSet* ids = cache.tiled_ids.refill(group, signature, plan.tiled.size())) {
      for (std::size_t i : plan.tiled) ids->insert(visible[i].object->id);
    }
    plan.tiles = std::move(*reused);
    return plan;
  }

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
  std::optional<InkSettle> entry;
  if (auto it = cache.settle.find(group); it != cache.settle.end()) entry = std::move(it->second);
  const bool settled = settle(entry, signature, now);
  cache.settle[group] = std::move(*entry);
  ++cache.groups_planned;

  const std::int64_t columns = std::int64_t(range.end_column) - range.first_column;
  const std::int64_t rows = std::int64_t(range.end_row) - range.first_row;
  if (columns > 0 && rows > 0 && columns * rows > kMaxTilesPerFrame) {
    ++cache.fallback_paints;
    return plan;
  }
  std::vector<TileImage> tiles;
  std::vector<MissingTile> missing;
  std::vector<MeshPatch> patches;
  std::vector<TileKey> found;  // parallel to tiles while no tile is missing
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
      if (auto cached = cache.tiles.find(key); cached != cache.tiles.end()) {
        cached->second.last_used = now;
        tiles.push_back({square, cached->second.image});
        found.push_back(key);
        remember_shown(board, spot, key.content, in, [&](const TileStroke* t) {
          return inks[std::size_t(t - strokes.data())]->points;
        });
      } else {
        // Strokes only added on top of what the spot showed: the old tile with them over it.
        // Anything else draws the square's strokes as meshes until its tile comes.
        MeshPatch patch{square, {}, square, {}, {}};
        std::vector<const TileStroke*> drawn;
        const Underlay under = shown_under(board, spot, in);
        auto slot_of = [&](const TileStroke* t) { return slots[std::size_t(t - strokes.data())]; };
        if (under.tile && under.dirty) {
          const auto& d = *under.dirty;
          const gui::Bounds part{
              {float((double(d[0]) + double(ox)) / k), float((double(d[1]) + double(oy)) / k)},
              {(d[2] - d[0]) / k, (d[3] - d[1]) / k}};
          patch.at = square.intersect(part);
          tiles.push_back({square, under.tile->image, patch.at});
          for (const TileStroke* t : in) {
            if (t->min_x < d[2] && t->min_y < d[3] && t->max_x > d[0] && t->max_y > d[1]) {
              patch.strokes.push_back(slot_of(t));
              drawn.push_back(t);
            }
          }
        } else {
          if (under.tile) tiles.push_back({square, under.tile->image, std::nullopt});
          for (std::size_t n = under.added_from; n < in.size(); ++n) {
            patch.strokes.push_back(slot_of(in[n]));
            drawn.push_back(in[n]);
          }
        }
        draft(board, spot, key.content, under, patch, drawn, visible, k, ox, oy, now, cx.app());
        patches.push_back(std::move(patch));
        missing.push_back({key, in});
      }
    }
  }
  if (missing.empty()) {
    // The same strokes as last frame leave the group's ids as they are.
    if (IdSet* ids = cache.tiled_ids.refill(group, signature, plan.tiled.size())) {
      for (std::size_t i : plan.tiled) ids->insert(visible[i].object->id);
    }
    ++cache.tile_paints;
    SettledPlan& kept = cache.settled_plans[group];
    kept.signature = signature;
    kept.scale_bits = scale_bits;
    kept.ox = ox;
    kept.oy = oy;
    kept.range = range;
    kept.strokes.clear();
    kept.strokes.reserve(strokes.size());
    for (std::size_t n = 0; n < strokes.size(); ++n) {
      const InkContent& ink = *inks[n];
      kept.strokes.push_back({visible[slots[n]].object->id, ink.points, visible[slots[n]].bounds,
                              ink.extent, ink.color, ink.width});
    }
    kept.tiles.clear();
    kept.tiles.reserve(tiles.size());
    for (std::size_t n = 0; n < tiles.size(); ++n) kept.tiles.emplace_back(found[n], tiles[n].at);
    plan.tiles = std::move(tiles);
    return plan;
  }
  cache.settled_plans.erase(group);
  if (settled && !PELU_FAULT("ink_tiles_never_render")) {
    for (const MissingTile& m : missing) {
      if (cache.pending.size() >= kTilesInFlight) break;
      if (cache.pending.contains(m.key)) continue;
      cache.pending.insert(m.key);
      schedule(board, m, strokes, inks, cx);
    }
  } else {
    // Held by the board, not detached: a board that goes cancels its wake-ups.
    std::erase_if(cache.wakes, [](const gui::Task<>& t) { return t.is_done(); });
    cache.wakes.push_back(cx.spawn(
        [](gui::WeakEntity<Board> weak, gui::App& app) { return wake_after_settle(weak, app); }));
  }
  // The tiles found keep showing; only the squares still missing draw their strokes as meshes.
  if (!tiles.empty()) {
    plan.tiles = std::move(tiles);
    plan.patches = std::move(patches);
  }
  ++cache.fallback_paints;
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
        if (patch.drawn) {
          window.paint_image(patch.drawn_at, patch.drawn, {});
          return;
        }
        for (std::size_t i : patch.strokes)
          ink_paint::paint_ink_object(board, visible[i], window, false);
      });
    }
    if (!PELU_FAULT("ink_never_counted")) board.ink_cache().painted += plan.tiled.size();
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
    b.ink_cache().pending.erase(key);
    if (image && *image) {
      // The square's own tile replaces the raster its meshes were drawn into meanwhile.
      if (auto draft = b.ink_cache().drafts.find({key.group, key.scale_bits, key.column, key.row});
          draft != b.ink_cache().drafts.end() && draft->second.content == key.content) {
        if (draft->second.image) app.drop_image(draft->second.image->id());
        b.ink_cache().drafts.erase(draft);
      }
      CachedTile& tile = b.ink_cache().tiles[key];
      if (tile.image) app.drop_image(tile.image->id());
      tile = {std::move(*image), cx.foreground().now(), std::move(sources)};
      ++b.ink_cache().tiles_rendered;
    }
    cx.notify();
  });
}

gui::Task<> wake_after_settle(gui::WeakEntity<Board> weak, gui::App& app) {
  co_await app.foreground().timer(kSettle);
  (void)weak.update(app, [](Board&, Board::Cx& cx) { cx.notify(); });
}

}  // namespace scene::ink_tiles
