#pragma once
// Small value types of the board model: ids, points, rectangles and the board's constants.
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>

#include "core/base/uuid.hpp"

namespace scene {

using Id = base::Uuid;

// Hash for the id-keyed maps. Each hasher draws its own seed, so peers that pick ids cannot
// aim collisions at a board's maps.
class IdHash {
 public:
  IdHash() : seed_(fresh_seed()) {}
  std::size_t operator()(const Id& id) const noexcept {
    std::uint64_t lo = 0;
    std::uint64_t hi = 0;
    std::memcpy(&lo, id.bytes.data(), 8);
    std::memcpy(&hi, id.bytes.data() + 8, 8);
    return static_cast<std::size_t>(mix(lo ^ seed_) ^ mix(hi + seed_ * 0x9e3779b97f4a7c15ULL));
  }

 private:
  static std::uint64_t mix(std::uint64_t x) noexcept {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return x;
  }
  static std::uint64_t fresh_seed() {
    thread_local std::uint64_t state =
        (std::uint64_t{std::random_device{}()} << 32) ^ std::uint64_t{std::random_device{}()};
    state += 0x9e3779b97f4a7c15ULL;
    return mix(state);
  }
  std::uint64_t seed_;
};

struct Vec2 {
  float x = 0;
  float y = 0;
  friend bool operator==(const Vec2&, const Vec2&) = default;
};

// A rectangle: position (top-left) and size. Board units, screen pixels or window frame units,
// depending on where it is used.
struct Rect {
  Vec2 position;
  Vec2 size;

  float right() const { return position.x + size.x; }
  float bottom() const { return position.y + size.y; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

inline Rect make_rect(float x, float y, float width, float height) {
  return Rect{{x, y}, {width, height}};
}

// Positive-area overlap: rectangles that only touch do not overlap.
inline bool overlaps_strictly(const Rect& a, const Rect& b) {
  return a.right() > b.position.x && a.bottom() > b.position.y && b.right() > a.position.x &&
         b.bottom() > a.position.y;
}

// Edges included.
inline bool contains_point(const Rect& r, Vec2 p) {
  return p.x >= r.position.x && p.y >= r.position.y && p.x <= r.right() && p.y <= r.bottom();
}

// Edges included: every edge of `inner` lies within `outer`.
inline bool contains_rect(const Rect& outer, const Rect& inner) {
  return inner.position.x >= outer.position.x && inner.position.y >= outer.position.y &&
         inner.right() <= outer.right() && inner.bottom() <= outer.bottom();
}

// From the larger top-left corner to the smaller far corner; may be empty or negative.
inline Rect intersect(const Rect& a, const Rect& b) {
  const float x = a.position.x > b.position.x ? a.position.x : b.position.x;
  const float y = a.position.y > b.position.y ? a.position.y : b.position.y;
  const float r = a.right() < b.right() ? a.right() : b.right();
  const float bo = a.bottom() < b.bottom() ? a.bottom() : b.bottom();
  return make_rect(x, y, r - x, bo - y);
}

inline Rect grown(const Rect& r, float by) {
  return make_rect(r.position.x - by, r.position.y - by, r.size.x + 2 * by, r.size.y + 2 * by);
}

// A board viewport: x, y, width, height in board units.
struct Viewport {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  friend bool operator==(const Viewport&, const Viewport&) = default;
};

namespace board {
inline constexpr float kAspect = 1.7777778f;
inline constexpr float kPageHeight = 1000.0f;
inline constexpr float kWidth = 1000.0f * kAspect;
inline constexpr std::uint64_t kLastPage = 19;
inline constexpr float kStripHeight = 20000.0f;
inline constexpr float kPanSlack = 50.0f;
inline constexpr float kMinZoom = 0.2f;
inline constexpr float kMaxZoom = 3.0f;
inline constexpr float kDegenerate = 1.1920929e-7f;
}  // namespace board

}  // namespace scene
