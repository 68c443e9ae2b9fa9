// Floating windows over the board and the bounds of the selection.
#include <algorithm>
#include <cmath>

#include "core/scene/model.hpp"

namespace scene {

namespace {
constexpr float kTileMinWidth = 160.0f;
// Bounds the search in free_window_frame; with every slot taken, the new window overlaps another.
constexpr std::uint64_t kCascadeSlots = 32;
}  // namespace

// A stored frame is in thousandths of the visible area, so a window keeps its relative place as
// the view changes. With an area of 1600 by 900 at the origin, a frame of 500 by 1000 gives a box
// of 800 by 900; the width limits the fit, so the result is 800 by 450, moved down 225 to sit
// centred.
Rect SceneModel::window_rect(const Rect& frame) const {
  const Rect area = visible_area();
  const Vec2 s{area.size.x * 0.001f, area.size.y * 0.001f};
  const Rect box =
      make_rect(area.position.x + frame.position.x * s.x, area.position.y + frame.position.y * s.y,
                frame.size.x * s.x, frame.size.y * s.y);
  // The largest 16:9 rectangle inside the box, centred; fmin passes over a product that is
  // not a number.
  const float w = std::fmin(box.size.x, box.size.y * board::kAspect);
  const float h = w / board::kAspect;
  return make_rect(box.position.x + (box.size.x - w) * 0.5f,
                   box.position.y + (box.size.y - h) * 0.5f, w, h);
}

Rect SceneModel::clamp_to_view(const Rect& r) const {
  const Rect area = visible_area();
  // The upper bound never falls below the area's left edge, because std::clamp needs low <= high.
  // A rectangle wider than the view is therefore pinned to the left edge, and one that is too tall
  // to the top.
  const float max_x = std::max(area.right() - r.size.x, area.position.x);
  const float max_y = std::max(area.bottom() - r.size.y, area.position.y);
  return make_rect(std::clamp(r.position.x, area.position.x, max_x),
                   std::clamp(r.position.y, area.position.y, max_y), r.size.x, r.size.y);
}

// Inverse of the scaling in window_rect, without its 16:9 fitting. Both area sizes are divisors,
// so they must not be zero.
Rect SceneModel::to_window_frame(const Rect& r) const {
  const Rect area = visible_area();
  return make_rect((r.position.x - area.position.x) * 1000.0f / area.size.x,
                   (r.position.y - area.position.y) * 1000.0f / area.size.y,
                   r.size.x * 1000.0f / area.size.x, r.size.y * 1000.0f / area.size.y);
}

Rect SceneModel::new_window_frame(std::optional<Vec2> at) const {
  const Rect area = visible_area();
  // Takes 75% of the view's width unless the height would then pass 80% of the view's: 1600 by 900
  // gives min(1200, 1280) = 1200 by 675.
  const float w = std::fmin(0.75f * area.size.x, 0.8f * area.size.y * board::kAspect);
  const float h = w / board::kAspect;
  const Vec2 centre =
      at.value_or(Vec2{area.position.x + area.size.x / 2, area.position.y + area.size.y / 2});
  // Clamping works in view coordinates, so it has to come before the conversion to thousandths.
  return to_window_frame(clamp_to_view(make_rect(centre.x - w / 2, centre.y - h / 2, w, h)));
}

// Slots fill a column from top to bottom, then continue in the next column to the left. In a 1600
// by 900 view the margin is 19.2 and a tile 320 by 180, so 4 rows fit and slot 5 lands in column
// 1, row 1.
Rect SceneModel::cascade_frame(std::uint64_t slot, float right_clear) const {
  const Rect area = visible_area();
  const float width = area.size.x;
  const float m = 0.012f * width;
  const float t = std::max(0.2f * width, std::min(width, kTileMinWidth));
  const float th = t / board::kAspect;
  const float fit = std::floor((area.size.y - m) / (m + th));
  std::uint64_t rows = 1;
  // A fit that is small or not a number leaves one row, so the division below never meets zero.
  // The cap keeps the float within the range the integer conversion can take.
  if (fit > 1) rows = fit >= 1e9f ? 1'000'000'000 : static_cast<std::uint64_t>(fit);
  const std::uint64_t column = slot / rows;
  const std::uint64_t row = slot % rows;
  const Rect r = make_rect(area.right() - right_clear - static_cast<float>(column + 1) * (m + t),
                           area.position.y + m + static_cast<float>(row) * (m + th), t, th);
  return to_window_frame(clamp_to_view(r));
}

Rect SceneModel::free_window_frame(float right_clear) const {
  for (std::uint64_t slot = 0; slot < kCascadeSlots; ++slot) {
    const Rect f = cascade_frame(slot, right_clear);
    const bool busy =
        std::any_of(doc.windows.begin(), doc.windows.end(),
                    [&](const SceneWindow& w) { return overlaps_strictly(f, w.frame); });
    if (!busy) return f;
  }
  return cascade_frame(0, right_clear);
}

void SceneModel::begin_window_drag(const Id& window, float x, float y,
                                   gesture::WindowDrag::Grip grip) {
  // Runs before the search, so the iterator and the starting frame come from the windows as they
  // stand once the earlier gesture has ended. That gesture ends even when the window id is
  // unknown.
  finish_gesture();
  auto it = std::find_if(doc.windows.begin(), doc.windows.end(),
                         [&](const SceneWindow& w) { return w.id == window; });
  if (it == doc.windows.end()) return;
  gesture = gesture::WindowDrag{window, it->frame, {x, y}, grip};
}

// Ids without an object or a frame are skipped; if none is left, the result is empty rather than a
// zero rectangle.
std::optional<Rect> SceneModel::selection_bounds() const {
  std::optional<Rect> bounds;
  for (const Id& id : selection) {
    const SceneObject* object = doc.get(id);
    if (!object) continue;
    auto r = doc.frame(*object);
    if (!r) continue;
    if (!bounds) {
      bounds = r;
      continue;
    }
    const float left = std::min(bounds->position.x, r->position.x);
    const float top = std::min(bounds->position.y, r->position.y);
    const float right = std::max(bounds->right(), r->right());
    const float bottom = std::max(bounds->bottom(), r->bottom());
    bounds = make_rect(left, top, right - left, bottom - top);
  }
  return bounds;
}

}  // namespace scene
