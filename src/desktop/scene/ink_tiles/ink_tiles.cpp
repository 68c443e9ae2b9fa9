/*
 * Turns ink strokes into 512-pixel tile rasters and decides when a tile can be reused. A stroke is
 * first planned into device pixels relative to its group, with padded bounds and a signature; the
 * bounds pick the tiles it touches, and the signatures are hashed in drawing order into tile
 * contents and group signatures. Settling compares group signatures over time, while rasterising
 * needs strokes that also carry their point lists. The tiled-id set works by frame: begin, refill
 * for each group painted from tiles, then end.
 */
#include "desktop/scene/ink_tiles/ink_tiles.hpp"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace scene::ink_tiles {

namespace {

// splitmix64 finaliser: well mixed, and the values only key in-memory caches.
std::uint64_t mix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// Each value is mixed into the state left by the previous one, so the order of the calls matters.
// Floats go in by their bits, which makes 0 and -0 different.
struct Hasher {
  std::uint64_t h = 0x243f6a8885a308d3ULL;
  void add(std::uint64_t v) { h = mix(h ^ v); }
  void add(float f) { add(std::uint64_t{std::bit_cast<std::uint32_t>(f)}); }
};

}  // namespace

TileStroke make_tile_stroke(const Id& id, const InkContent& ink, const Rect& rect, Vec2 parent,
                            float s) {
  // Rasterising skips a stroke without points, so strokes meant for rendering must come from here
  // rather than from the plan alone.
  TileStroke t = plan_tile_stroke(id, ink, rect, parent, s);
  t.points = ink.points;
  return t;
}

TileStroke plan_tile_stroke(const Id& id, const InkContent& ink, const Rect& rect, Vec2 parent,
                            float s) {
  TileStroke t;
  t.sx = s * rect.size.x / ink.extent.x;
  t.sy = s * rect.size.y / ink.extent.y;
  t.tx = s * (rect.position.x - parent.x);
  t.ty = s * (rect.position.y - parent.y);
  t.color = ink.color;
  t.width = ink.width;
  // Half the pen width at the larger scale, plus two pixels of slack. With scales 4 and 3 and a
  // width of 3 the margin is 4 * 3 / 2 + 2 = 8 pixels on every side.
  const float m = std::max(t.sx, t.sy) * ink.width * 0.5f + 2;
  t.min_x = t.tx - m;
  t.min_y = t.ty - m;
  t.max_x = t.tx + rect.size.x * s + m;
  t.max_y = t.ty + rect.size.y * s + m;
  Hasher h;
  std::uint64_t lo = 0, hi = 0;
  std::memcpy(&lo, id.bytes.data(), 8);
  std::memcpy(&hi, id.bytes.data() + 8, 8);
  h.add(lo);
  h.add(hi);
  // The list counts by address and length, not by its coordinates: an equal list stored elsewhere
  // gives a new signature, and an address may only be compared while its list is kept alive.
  h.add(std::uint64_t(reinterpret_cast<std::uintptr_t>(ink.points.get())));
  h.add(std::uint64_t(ink.points ? ink.points->size() : 0));
  h.add(std::uint64_t{ink.color});
  h.add(ink.width);
  h.add(t.sx);
  h.add(t.sy);
  h.add(t.tx);
  h.add(t.ty);
  t.signature = h.h;
  return t;
}

std::size_t TileKeyHash::operator()(const TileKey& k) const noexcept {
  Hasher h;
  h.add(std::uint64_t(InkGroupKeyHash{}(k.group)));
  h.add(k.content);
  h.add(std::uint64_t{k.scale_bits});
  // Both go through 32 unsigned bits first, so a negative row cannot sign-extend over the column's
  // half.
  h.add(std::uint64_t(std::uint32_t(k.column)) << 32 | std::uint32_t(k.row));
  return std::size_t(h.h);
}

// One lookup per group, so the cost grows with the number of groups rather than of ids.
bool TiledIds::contains(const Id& id) const {
  return std::ranges::any_of(groups_, [&](const auto& g) { return g.second.ids.contains(id); });
}

void TiledIds::begin_frame() {
  for (auto& [key, group] : groups_) group.painted = false;
}

// The new signature is recorded before the caller fills the set, so a returned set must be filled
// at once: the same call made again gives null. A group just added never counts as unchanged, even
// for signature 0 and count 0.
IdSet* TiledIds::refill(const InkGroupKey& key, std::uint64_t signature, std::size_t count) {
  auto [it, added] = groups_.try_emplace(key);
  Group& group = it->second;
  const bool same = !added && group.signature == signature && group.count == count;
  group.painted = true;
  if (same) return nullptr;
  group.signature = signature;
  group.count = count;
  // Counts one loss per emptied set, however many ids it held.
  if (!group.ids.empty()) ++losses_;
  group.ids.clear();
  return &group.ids;
}

// Relies on the flags cleared at the frame's start; without that, a group painted once would stay
// for good.
void TiledIds::end_frame() {
  std::erase_if(groups_, [&](const auto& g) {
    if (g.second.painted) return false;
    if (!g.second.ids.empty()) ++losses_;
    return true;
  });
}

std::size_t TiledIds::id_count() const {
  std::size_t n = 0;
  for (const auto& [key, group] : groups_) n += group.ids.size();
  return n;
}

std::size_t TileSpotHash::operator()(const TileSpot& k) const noexcept {
  // Content is fixed at 0 because a spot is the same place whatever is drawn there.
  return TileKeyHash{}(TileKey{k.group, 0, k.scale_bits, k.column, k.row});
}

std::size_t InkGroupKeyHash::operator()(const InkGroupKey& k) const noexcept {
  Hasher h;
  // Presence is hashed apart from the value, so no page and page 0 do not fall together.
  h.add(std::uint64_t{k.page.has_value()});
  h.add(k.page.value_or(0));
  h.add(std::uint64_t{k.parent.has_value()});
  if (k.parent) {
    std::uint64_t lo = 0, hi = 0;
    std::memcpy(&lo, k.parent->bytes.data(), 8);
    std::memcpy(&hi, k.parent->bytes.data() + 8, 8);
    h.add(lo);
    h.add(hi);
  }
  return std::size_t(h.h);
}

// Order counts as well as membership, since overlapping strokes look different when drawn in
// another order.
std::uint64_t group_signature(float s, const std::vector<TileStroke>& strokes) {
  Hasher h;
  h.add(s);
  for (const TileStroke& t : strokes) h.add(t.signature);
  return h.h;
}

std::uint64_t content_hash(const std::vector<const TileStroke*>& strokes) {
  Hasher h;
  for (const TileStroke* t : strokes) h.add(t->signature);
  return h.h;
}

// The drawn strokes are hashed apart from the awaited content, so a raster stops matching when
// either changes or when its rectangle moves.
std::uint64_t draft_identity(std::uint64_t content, const std::vector<const TileStroke*>& drawn,
                             float x, float y, float w, float h) {
  Hasher hash;
  hash.add(content);
  hash.add(content_hash(drawn));
  for (const float f : {x, y, w, h}) hash.add(f);
  return hash.h;
}

std::int64_t round_device(double v) {
  if (std::isnan(v)) return 0;
  const double r = std::round(v);  // halves away from zero
  // The limit is 2^63, which a double holds exactly while the largest int64 it does not; casting a
  // value at or past it would be undefined.
  if (r >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
  if (r <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
  return std::int64_t(r);
}

std::int32_t saturate_i32(double v) {
  if (std::isnan(v)) return 0;
  if (v >= double(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  if (v <= double(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  return std::int32_t(v);
}

// The ends are exclusive. With x = 100, w = 500, k = 2 and ox = 0 the pixels 200 to 1200 give
// columns 0 up to 3, so 0, 1 and 2; with ox = 300 the first column becomes -1.
TileRange tile_range(float x, float y, float w, float h, float k, std::int64_t ox,
                     std::int64_t oy) {
  const double t = kTileSize;
  return {saturate_i32(std::floor((double(x) * k - double(ox)) / t)),
          saturate_i32(std::ceil((double(x + w) * k - double(ox)) / t)),
          saturate_i32(std::floor((double(y) * k - double(oy)) / t)),
          saturate_i32(std::ceil((double(y + h) * k - double(oy)) / t))};
}

std::vector<const TileStroke*> strokes_in_tile(const std::vector<TileStroke>& strokes,
                                               std::int32_t column, std::int32_t row) {
  // Computed as doubles, because 512 times a far column would overflow an int.
  const double left = double(kTileSize) * column, top = double(kTileSize) * row;
  const double right = left + kTileSize, bottom = top + kTileSize;
  std::vector<const TileStroke*> out;
  for (const TileStroke& s : strokes) {
    // Bounds that end exactly at 512 stay out of column 1. The pointers refer into the caller's
    // vector, which must outlive them unchanged.
    if (s.min_x < right && s.min_y < bottom && s.max_x > left && s.max_y > top) out.push_back(&s);
  }
  return out;
}

std::vector<std::vector<const TileStroke*>> strokes_by_tile(const std::vector<TileStroke>& strokes,
                                                            const TileRange& range) {
  // Widened before subtracting, so far-apart ends cannot overflow; a reversed range counts as
  // empty.
  const std::int64_t columns =
      std::max<std::int64_t>(0, std::int64_t(range.end_column) - range.first_column);
  const std::int64_t rows =
      std::max<std::int64_t>(0, std::int64_t(range.end_row) - range.first_row);
  std::vector<std::vector<const TileStroke*>> cells(std::size_t(columns * rows));
  if (cells.empty()) return cells;
  const double t = kTileSize;
  // Tile c overlaps [min, max] strictly when t·c < max and t·(c + 1) > min.
  auto span = [&](float lo, float hi, std::int32_t first,
                  std::int32_t end) -> std::pair<std::int64_t, std::int64_t> {
    // Bounds from 500 to 1024 give 0 and ceil(2) - 1 = 1, so column 2, which they only touch, is
    // left out. Clamping to the range comes before the integer cast, keeping far bounds
    // representable.
    const double a = std::max(double(first), std::floor(double(lo) / t));
    const double b = std::min(double(end) - 1, std::ceil(double(hi) / t) - 1);
    // An end below the start makes the loops below run zero times.
    if (!(a <= b)) return {0, -1};
    return {std::int64_t(a), std::int64_t(b)};
  };
  // Strokes are the outer loop so that each cell receives them in drawing order. For columns 2 to
  // 4 and first row 1, tile (4, 2) is cell 1 * 3 + 2 = 5.
  for (const TileStroke& s : strokes) {
    const auto [c0, c1] = span(s.min_x, s.max_x, range.first_column, range.end_column);
    const auto [r0, r1] = span(s.min_y, s.max_y, range.first_row, range.end_row);
    for (std::int64_t r = r0; r <= r1; ++r)
      for (std::int64_t c = c0; c <= c1; ++c)
        cells[std::size_t((r - range.first_row) * columns + (c - range.first_column))].push_back(
            &s);
  }
  return cells;
}

namespace {

constexpr float kMaxCoordinate = 1e15f;  // as the mesh's limit; NaN fails the comparison too

QImage paint_tile(const std::vector<TileStroke>& strokes, std::int32_t column, std::int32_t row) {
  QImage image(kTileSize, kTileSize, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) throw std::runtime_error("tile size");
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  for (const TileStroke& s : strokes) {
    if (!s.points || s.points->empty()) continue;
    const auto& pts = *s.points;
    // NaN, infinite or absurdly far points would overflow the rasteriser's arithmetic; such a
    // stroke is left out of the tile, as the mesh leaves it out.
    const bool finite = std::isfinite(s.width) && std::isfinite(s.sx) && std::isfinite(s.sy) &&
                        std::isfinite(s.tx) && std::isfinite(s.ty) &&
                        std::ranges::all_of(pts, [](Vec2 v) {
                          return std::abs(v.x) < kMaxCoordinate && std::abs(v.y) < kMaxCoordinate;
                        });
    if (!finite || !(s.width > 0)) continue;
    QPainterPath path;
    path.moveTo(pts[0].x, pts[0].y);
    // A lone point has no segment to stroke; a tiny one lets the round caps draw a dot.
    if (pts.size() == 1) path.lineTo(pts[0].x + 0.01, pts[0].y + 0.01);
    for (std::size_t i = 1; i < pts.size(); ++i) path.lineTo(pts[i].x, pts[i].y);
    const std::uint32_t c = s.color;
    // A zero alpha byte means opaque: 0x00FF0000 is solid red, 0x80FF0000 red at alpha 128.
    const int alpha = (c >> 24) == 0 ? 255 : int(c >> 24);
    QPen pen(QColor(int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF), alpha),
             double(s.width), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(4);
    // Scales the stroke's own points, then moves them from the group origin to the tile's corner:
    // tx = 600 in column 1 becomes 88. The pen is scaled too, so its width stays in the stroke's
    // units.
    p.setTransform(QTransform(s.sx, 0, 0, s.sy, double(s.tx) - double(kTileSize) * column,
                              double(s.ty) - double(kTileSize) * row));
    p.strokePath(path, pen);
  }
  p.end();
  return image;
}

}  // namespace

std::vector<std::uint8_t> render_tile_pixels(const std::vector<TileStroke>& strokes,
                                             std::int32_t column, std::int32_t row) {
  const QImage image = paint_tile(strokes, column, row);
  // The buffer is premultiplied B, G, R, A in memory; the result is straight alpha.
  std::vector<std::uint8_t> out(std::size_t(kTileSize) * kTileSize * 4);
  for (int y = 0; y < kTileSize; ++y) {
    const uchar* line = image.constScanLine(y);
    // Copied line by line, so the result is tightly packed whatever stride the image uses.
    std::memcpy(out.data() + std::size_t(y) * kTileSize * 4, line, std::size_t(kTileSize) * 4);
  }
  for (std::size_t i = 0; i < out.size(); i += 4) {
    const unsigned a = out[i + 3];
    // Nothing to undo at alpha 255, and at 0 there is no colour to recover.
    if (a == 0 || a == 255) continue;
    // Divides the alpha out, rounding to nearest: 64 at alpha 128 gives (64 * 255 + 64) / 128 =
    // 128.
    for (std::size_t ch = 0; ch < 3; ++ch)
      out[i + ch] = std::uint8_t(std::min((out[i + ch] * 255u + a / 2) / a, 255u));
  }
  return out;
}

gui::Image render_tile(const std::vector<TileStroke>& strokes, std::int32_t column,
                       std::int32_t row) {
  // Painted as it was rasterised: premultiplied, one image pixel per device pixel.
  return gui::ImageData::from_qimage(paint_tile(strokes, column, row));
}

// A new signature at time 0 gives false, still false at 100 ms, and true from 120 ms if it has not
// changed. Time only counts between calls, so the group has to be asked again after the wait.
bool settle(std::optional<InkSettle>& entry, std::uint64_t signature, gui::TimePoint now) {
  const bool fresh = !entry;
  if (fresh) entry.emplace();
  std::vector<std::uint64_t>& seen = entry->settled_before;
  const bool settled_before = std::ranges::find(seen, signature) != seen.end();
  if (fresh || entry->signature != signature) {
    entry->signature = signature;
    // Backdating a known signature lets the following calls pass the hold test as well, not just
    // this one.
    entry->changed_at = settled_before ? now - kSettle : now;
    return settled_before;
  }
  if (now - entry->changed_at < kSettle) return false;
  if (!settled_before) {
    // The oldest entry makes room for the 65th. Settling again does not move a signature towards
    // the back.
    if (seen.size() == kSettledKept) seen.erase(seen.begin());
    seen.push_back(signature);
  }
  return true;
}

// A tile idle for exactly three seconds stays. The callback runs while the map is being swept and
// before the entry goes, so it must not change the map.
void evict_idle_tiles(TileCache& tiles, gui::TimePoint now,
                      const std::function<void(const gui::Image&)>& dropped) {
  std::erase_if(tiles, [&](const auto& entry) {
    if (now - entry.second.last_used <= kIdleTile) return false;
    if (dropped && entry.second.image) dropped(entry.second.image);
    return true;
  });
}

// Unlike for tiles, the callback is called without a test, so it must be set whenever an idle
// draft holds an image.
void evict_idle_drafts(DraftTiles& drafts, gui::TimePoint now,
                       const std::function<void(const gui::Image&)>& dropped) {
  std::erase_if(drafts, [&](const auto& entry) {
    if (now - entry.second.last_used <= kIdleTile) return false;
    if (entry.second.image) dropped(entry.second.image);
    return true;
  });
}

}  // namespace scene::ink_tiles
