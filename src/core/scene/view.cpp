// Zoom, scrolling, paging and following of the board view.
#include <algorithm>
#include <cmath>

#include "core/scene/model.hpp"

namespace scene {

namespace {

bool finite(float v) {
  return std::isfinite(v);
}

// A page or slot index from a float: negative or not a number gives 0.
std::uint64_t to_index(float v, std::uint64_t max) {
  if (!(v > 0)) return 0;
  // Capping before the cast matters: converting a float too large for the integer type is
  // undefined.
  if (v >= static_cast<float>(max)) return max;
  return static_cast<std::uint64_t>(v);
}

}  // namespace

// Result in screen pixels. While a viewport is followed it is that viewport mapped through zoom
// and pan, otherwise the whole screen; an empty or NaN size falls back to one board page.
Rect SceneModel::visible_area() const {
  Rect area = make_rect(0, 0, viewport.x, viewport.y);
  if (followed) {
    area = make_rect(followed->x * zoom + pan.x, followed->y * zoom + pan.y, followed->width * zoom,
                     followed->height * zoom);
  }
  if (!(area.size.x > 0) || !(area.size.y > 0)) return make_rect(0, 0, board::kWidth, 1000.0f);
  return area;
}

Vec2 SceneModel::to_board(Vec2 screen) const {
  // Inverse of screen = board * zoom + pan: with pan 50 and zoom 2, screen 250 is board 100.
  return {(screen.x - pan.x) / zoom, (screen.y - pan.y) / zoom};
}

void SceneModel::clamp_pan() {
  if (following()) return;
  // At zoom 1 and a viewport 800 high, pan.y runs from -50 - 19200 = -19250 up to 50. When the
  // whole strip fits, only the slack of 50 each way remains. pan.x has no limit.
  const float lower = -board::kPanSlack - std::max(zoom * board::kStripHeight - viewport.y, 0.0f);
  pan.y = std::min(board::kPanSlack, std::max(lower, pan.y));
}

void SceneModel::pan_by(float dx, float dy) {
  if (!finite(dx) || !finite(dy) || following()) return;
  // Comes after the checks, so ignored input leaves a gesture running.
  finish_gesture();
  pan.x += dx;
  pan.y += dy;
  clamp_pan();
}

void SceneModel::zoom_at(float sx, float sy, float factor) {
  if (following()) return;
  if (!finite(factor) || !(factor > 0) || !finite(sx) || !finite(sy)) return;
  finish_gesture();
  const float inverse = 1.0f / zoom;
  // The board point under the cursor, taken with the old zoom and put back under it with the new
  // one. From pan 0 and zoom 1, doubling at sx 300 gives pan.x = 300 - 600 = -300. clamp_pan may
  // still shift it vertically near the strip's ends.
  const Vec2 b{(sx - pan.x) * inverse, (sy - pan.y) * inverse};
  zoom = std::min(board::kMaxZoom, std::max(board::kMinZoom, zoom * factor));
  pan = {sx - b.x * zoom, sy - b.y * zoom};
  clamp_pan();
}

void SceneModel::scroll_to_page(std::uint64_t page) {
  if (following()) return;
  finish_gesture();
  const auto shown = static_cast<float>(std::min(page, board::kLastPage));
  // Pages count from 0: page 3 at zoom 0.5 gives -1500. Near the end clamp_pan stops earlier; at
  // zoom 1 with a viewport 1500 high, page 19 asks for -19000 and gets -18550.
  pan.y = -zoom * (shown * board::kPageHeight);
  clamp_pan();
}

PageRange SceneModel::visible_pages() const {
  const float top = std::max(-pan.y / zoom, 0.0f);
  // The 0.01 keeps a page that only touches the lower edge out of the range: a viewport 1000 high
  // at zoom 1 and pan 0 ends at 999.99, so only page 0 is reported.
  const float bottom = std::max(top + std::max(viewport.y, 1.0f) / zoom - 0.01f, top);
  return {to_index(std::floor(top / board::kPageHeight), board::kLastPage),
          to_index(std::floor(bottom / board::kPageHeight), board::kLastPage)};
}

std::optional<PanZoom> SceneModel::viewport_transform(const Viewport& v) const {
  // The bound on v.x needs no separate finite test, since NaN and infinity both fail the
  // comparison.
  const bool valid = std::fabs(v.x) <= 1'000'000.0f && finite(v.y) && v.y >= -1000.0f &&
                     v.y <= 20000.0f && finite(v.width) && v.width >= 1.0f &&
                     v.width <= 100000.0f && finite(v.height) && v.height >= 1.0f &&
                     v.height <= 100000.0f && viewport.x > 0 && viewport.y > 0;
  if (!valid) return std::nullopt;
  float z = std::min(viewport.x / v.width, viewport.y / v.height);
  z = std::min(board::kMaxZoom, std::max(board::kMinZoom, z));
  // Centres v on the screen. For a 1600 by 900 screen and v 800 by 300 at (100, 0), z is min(2, 3)
  // = 2, pan_x is 0 - 200 = -200 and pan_y is (900 - 600) / 2 = 150.
  return PanZoom{(viewport.x - v.width * z) * 0.5f - v.x * z,
                 (viewport.y - v.height * z) * 0.5f - v.y * z, z};
}

void SceneModel::show_viewport(const Viewport& v) {
  auto t = viewport_transform(v);
  if (!t) return;
  finish_gesture();
  pan = {t->pan_x, t->pan_y};
  zoom = t->zoom;
  // While following, the pan stays as computed, so the viewport remains centred even past the
  // strip's ends.
  if (!following()) clamp_pan();
}

void SceneModel::follow_viewport(const Viewport& v) {
  // Stored before the viewport is checked: if show_viewport rejects v, pan and zoom stay but
  // `followed` is already v.
  followed = v;
  show_viewport(v);
}

std::vector<Rect> SceneModel::outside_follow_rects() const {
  std::vector<Rect> out;
  if (!followed) return out;
  const float w = viewport.x;
  const float h = viewport.y;
  const Viewport& f = *followed;
  // Bounds first, so that clamp never sees a reversed range.
  auto clamp = [](float v, float lo, float hi) { return std::min(std::max(v, lo), hi); };
  const float left = clamp(f.x * zoom + pan.x, 0, w);
  const float top = clamp(f.y * zoom + pan.y, 0, h);
  const float right = clamp(f.x * zoom + pan.x + f.width * zoom, left, w);
  const float bottom = clamp(f.y * zoom + pan.y + f.height * zoom, top, h);
  // The top and bottom strips span the full width and the side strips fill only the height between
  // them, so none overlap. Strips under one pixel are dropped below.
  const Rect candidates[] = {make_rect(0, 0, w, top), make_rect(0, bottom, w, h - bottom),
                             make_rect(0, top, left, bottom - top),
                             make_rect(right, top, w - right, bottom - top)};
  for (const Rect& r : candidates) {
    if (r.size.x >= 1 && r.size.y >= 1) out.push_back(r);
  }
  return out;
}

// `top` and `bottom` are screen pixels to leave free, while the result is in board units. For an
// area 1000 wide the margin is 12 and the width 800 - 36 = 764 pixels before dividing by zoom.
Rect SceneModel::content_rect(float top, float bottom) const {
  const Rect area = visible_area();
  const float w = area.size.x;
  const float m = 0.012f * w;
  return make_rect((area.position.x + m - pan.x) / zoom, (area.position.y + top + m - pan.y) / zoom,
                   (0.8f * w - 3 * m) / zoom, (area.size.y - 2 * m - top - bottom) / zoom);
}

}  // namespace scene
