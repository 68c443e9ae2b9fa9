/*
 * Packs an eraser path with its ids and radius into a compact byte string, reads it back, and
 * replays a path on a document. encode and decode share one fixed layout, a header followed by 8
 * bytes for each point, and both refuse a preview that fails valid(). Replay keeps an EraserPass
 * between calls, so a path that has only grown costs just its new points.
 */
#include "core/scene/eraser_preview.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "core/scene/document.hpp"

namespace scene::eraser_preview {

namespace {

constexpr char kMagic[4] = {'W', 'E', 'R', '1'};

bool all_zero(const std::array<std::uint8_t, 16>& id) {
  return std::all_of(id.begin(), id.end(), [](std::uint8_t b) { return b == 0; });
}

bool valid_coordinate(float v) {
  return std::isfinite(v) && std::fabs(v) <= kMaxCoordinate;
}

// A NaN radius fails too, as it is not greater than 0. flag and extra are not checked.
bool valid(const EraserPreview& p) {
  return !all_zero(p.scope_id) && p.scope_number != 0 && !all_zero(p.second_id) &&
         p.second_number != 0 && p.author_version != 0 && p.radius > 0 && p.radius <= kMaxRadius &&
         !p.points.empty() && p.points.size() <= kMaxPoints &&
         std::all_of(p.points.begin(), p.points.end(),
                     [](Vec2 v) { return valid_coordinate(v.x) && valid_coordinate(v.y); });
}

// Writes the lowest byte first whatever the machine's own order: 0x0102 becomes 02 01 and six zero
// bytes. get_u64 must mirror this.
void put_u64(std::string& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void put_f32(std::string& out, float v) {
  const auto bits = std::bit_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

std::uint64_t get_u64(const std::uint8_t* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
float get_f32(const std::uint8_t* p) {
  std::uint32_t bits = 0;
  for (int i = 3; i >= 0; --i) bits = (bits << 8) | p[i];
  return std::bit_cast<float>(bits);
}

}  // namespace

// Keeps the newest points and returns the index of the first one kept: 5 when there are kMaxPoints
// + 5.
std::pair<std::size_t, std::vector<Vec2>> tail(std::span<const Vec2> points) {
  const std::size_t first = points.size() > kMaxPoints ? points.size() - kMaxPoints : 0;
  return {first,
          std::vector<Vec2>(points.begin() + static_cast<std::ptrdiff_t>(first), points.end())};
}

std::optional<std::string> encode(const EraserPreview& p) {
  if (!valid(p)) return std::nullopt;
  std::string out;
  out.reserve(kHeaderSize + 8 * p.points.size());
  out.append(kMagic, 4);
  out.push_back(p.flag ? 1 : 0);
  out.append(reinterpret_cast<const char*>(p.scope_id.data()), 16);
  put_u64(out, p.scope_number);
  out.append(reinterpret_cast<const char*>(p.second_id.data()), 16);
  put_u64(out, p.second_number);
  put_u64(out, p.author_version);
  put_f32(out, p.radius);
  out.append(reinterpret_cast<const char*>(p.extra.data()), 4);
  // The count takes one byte, so kMaxPoints must not exceed 255.
  out.push_back(static_cast<char>(p.points.size()));
  for (Vec2 v : p.points) {
    put_f32(out, v.x);
    put_f32(out, v.y);
  }
  return out;
}

std::optional<EraserPreview> decode(std::span<const std::uint8_t> b) {
  const std::size_t n = b.size();
  // The fields before the points take 70 bytes, and 70 % 8 is 6; three points make 94. The minimum
  // size is tested first, so reading the count at b[69] stays in range.
  if (n < kHeaderSize + 8 || n % 8 != 6 || n != kHeaderSize + 8 * std::size_t{b[69]}) {
    return std::nullopt;
  }
  if (std::memcmp(b.data(), kMagic, 4) != 0 || b[4] > 1) return std::nullopt;
  EraserPreview p;
  p.flag = b[4] == 1;
  std::copy_n(b.data() + 5, 16, p.scope_id.begin());
  p.scope_number = get_u64(b.data() + 21);
  std::copy_n(b.data() + 29, 16, p.second_id.begin());
  p.second_number = get_u64(b.data() + 45);
  p.author_version = get_u64(b.data() + 53);
  p.radius = get_f32(b.data() + 61);
  std::copy_n(b.data() + 65, 4, p.extra.begin());
  for (std::size_t at = kHeaderSize; at + 8 <= n; at += 8) {
    p.points.push_back({get_f32(b.data() + at), get_f32(b.data() + at + 4)});
  }
  if (!valid(p)) return std::nullopt;
  return p;
}

bool Replay::apply(const SceneDocument& doc, float radius, std::span<const Vec2> points,
                   const Erasable& erasable) {
  std::size_t from = 0;
  // The pass can go on only if its radius is the same and its points begin the new list. Comparing
  // sizes first keeps std::equal within points.
  const bool extends = pass_ && pass_->width == radius && pass_->points.size() <= points.size() &&
                       std::equal(pass_->points.begin(), pass_->points.end(), points.begin());
  if (extends) {
    from = pass_->points.size();
  } else {
    pass_.emplace(radius);
  }
  // A restart drops the earlier hits, so it counts as a change even if no stroke is touched.
  bool changed = !extends;
  for (std::size_t i = from; i < points.size(); ++i) {
    // add_point stands on the left of the || so that it runs for every point, even once changed is
    // true.
    changed = pass_->add_point(doc, points[i], erasable) || changed;
  }
  return changed;
}

std::optional<EraserPreview> decode(std::string_view bytes) {
  return decode(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                              bytes.size()));
}

}  // namespace scene::eraser_preview
