/*
 * Turns object rectangles in logical units into device-pixel windows, zooms and cut-outs. A
 * courseware page goes through fit_bridge, whose result region combines with the occluders from
 * read_occluders; link and app pages need one call each.
 */
#include "desktop/native/web/placement.hpp"

#include <algorithm>
#include <cmath>

namespace native::web {

namespace {
int near(double v) {
  return static_cast<int>(std::trunc(v + 0.5));
}
int trunc(double v) {
  return static_cast<int>(std::trunc(v));
}
}  // namespace

std::vector<Occluder> read_occluders(std::span<const float> floats) {
  std::vector<Occluder> out;
  // Seven floats yield one entry; the last two are ignored.
  for (std::size_t i = 0; i + 4 < floats.size(); i += 5) {
    if (!(floats[i] == 0.0f)) break;  // NaN stops here too
    out.push_back({floats[i + 1], floats[i + 2], floats[i + 3], floats[i + 4]});
  }
  return out;
}

double Fitted::zoom_factor() const {
  return std::max(std::min(zoom, 5.0), 0.05);
}

std::optional<Fitted> fit_bridge(RectF o, RectF clip, double page_height, double s) {
  // The tighter side decides: a 2048 × 768 object with page height 768 gives t = 1, and the page
  // is centred at x offset 512.
  const double t = std::min(o.height / page_height, o.width / 1024.0);
  const double u = 1024.0 * t;
  const double v = page_height * t;
  Fitted f;
  f.page_x = o.x + (o.width - u) / 2;
  f.page_y = o.y + (o.height - v) / 2;
  f.clip_left = std::max(f.page_x, clip.x);
  f.clip_right = std::min(f.page_x + u, clip.x + clip.width);
  f.clip_top = std::max(f.page_y, clip.y);
  f.clip_bottom = std::min(f.page_y + v, clip.y + clip.height);
  // NaN sizes fail these tests too.
  if (!(f.clip_right - f.clip_left >= 1) || !(f.clip_bottom - f.clip_top >= 1) || !(t > 0))
    return std::nullopt;
  f.zoom = t;
  f.scale = s;
  const int x = trunc(f.page_x * s);
  const int y = trunc(f.page_y * s);
  // The window spans the whole page, unclipped; clipping is left to region().
  f.window = {x, y, x + near(u * s), y + near(v * s)};
  return f;
}

Region region(const Fitted& f, const std::vector<Occluder>& occluders) {
  const double s = f.scale;
  Region r;
  r.visible = {near((f.clip_left - f.page_x) * s), near((f.clip_top - f.page_y) * s),
               near((f.clip_right - f.page_x) * s), near((f.clip_bottom - f.page_y) * s)};
  // Occluders are in page units, so zoom and scale both apply: at zoom 0.5 and scale 1.5, x 100
  // and width 200 become 75 to 225.
  const double k = f.zoom * s;
  for (const Occluder& o : occluders) {
    r.holes.push_back(
        {near(o.x * k), near(o.y * k), near((o.x + o.width) * k), near((o.y + o.height) * k)});
  }
  return r;
}

LinkPlacement place_link(RectF o, double s) {
  const int x = trunc(o.x * s);
  const int y = trunc(o.y * s);
  LinkPlacement p;
  p.window = {x, y, x + trunc(o.width * s), y + trunc(o.height * s)};
  // The scale is part of this zoom, unlike Fitted::zoom: 512 units wide at scale 1.5 gives 0.75.
  p.zoom = std::max(std::min(s * o.width / 1024.0, 5.0), 0.25);
  return p;
}

RectI place_app(RectF o, double s) {
  const int x = near(o.x * s);
  const int y = near(o.y * s);
  return {x, y, x + near(o.width * s), y + near(o.height * s)};
}

}  // namespace native::web
