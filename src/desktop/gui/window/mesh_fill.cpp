#include "desktop/gui/window/mesh_fill.hpp"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QRegion>
#include <QTransform>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace gui::inline window {

namespace {

// Beyond this many device pixels a double no longer places a vertex to a fraction of a pixel
// after clipping; such a vertex is treated like a non-finite one.
constexpr double kMaxDeviceCoordinate = 1e12;

struct DeviceVertex {
  double x = 0, y = 0;
  bool usable = false;
};

// floor and ceil of values known to be ≥ 0 and far below INT_MAX: a truncation is enough.
inline int floor_nonneg(float v) {
  return int(v);
}
inline int ceil_nonneg(float v) {
  const int i = int(v);
  return i + (float(i) < v);
}

// Signed-area coverage accumulation: every edge adds, to the cells of each row it crosses, the
// area it sweeps towards the row's right end, signed by its direction. The running sum along a
// row is then the winding-weighted coverage of each pixel, exact for anti-aliasing, and the
// contributions of an edge two triangles share cancel, so no seam shows between them.
class Accumulator {
 public:
  void reset(int w, int h) {
    w_ = w;
    h_ = h;
    stride_ = w + 2;  // a line touching the right side writes up to cell w + 1
    cells_.assign(std::size_t(stride_) * std::size_t(h), 0.f);
  }

  // An edge in mask coordinates, any length: clipped to the rows, and split where it leaves the
  // columns. A piece left of the mask is drawn on its left side: its cover still reaches every
  // pixel to its right. A piece right of it lands beyond the last column and changes nothing.
  void edge(double x0, double y0, double x1, double y1) {
    const double dx = x1 - x0, dy = y1 - y0;
    if (dy == 0) return;
    const double w = w_, h = h_;
    if (x0 >= 0 && x0 <= w && x1 >= 0 && x1 <= w && y0 >= 0 && y0 <= h && y1 >= 0 && y1 <= h) {
      line(float(x0), float(y0), float(x1), float(y1));  // the usual case: wholly inside
      return;
    }
    double ta = (0 - y0) / dy, tb = (double(h_) - y0) / dy;
    if (ta > tb) std::swap(ta, tb);
    const double t0 = std::max(0.0, ta), t1 = std::min(1.0, tb);
    if (!(t0 < t1)) return;
    std::array<double, 4> ts{t0, t1, t1, t1};
    int n = 1;
    if (dx != 0) {
      for (const double side : {0.0, double(w_)}) {
        const double t = (side - x0) / dx;
        if (t > t0 && t < t1) ts[std::size_t(n++)] = t;
      }
    }
    ts[std::size_t(n++)] = t1;
    if (n == 4 && ts[1] > ts[2]) std::swap(ts[1], ts[2]);  // both crossings lie inside (t0, t1)
    auto x_at = [&](double t) { return float(std::clamp(x0 + t * dx, 0.0, double(w_))); };
    auto y_at = [&](double t) { return float(std::clamp(y0 + t * dy, 0.0, double(h_))); };
    for (int i = 0; i + 1 < n; ++i) {
      const double a = ts[std::size_t(i)], b = ts[std::size_t(i) + 1];
      if (!(a < b)) continue;
      line(x_at(a), y_at(a), x_at(b), y_at(b));
    }
  }

  const float* row(int y) const { return cells_.data() + std::size_t(y) * std::size_t(stride_); }

 private:
  // 0 ≤ x ≤ w, 0 ≤ y ≤ h.
  void line(float x0, float y0, float x1, float y1) {
    if (y0 == y1) return;
    float dir = 1;
    if (y0 > y1) {
      std::swap(x0, x1);
      std::swap(y0, y1);
      dir = -1;
    }
    const double dxdy = (double(x1) - x0) / (double(y1) - y0);
    const float w = float(w_);
    const int first = floor_nonneg(y0);
    const int end = std::min(h_, ceil_nonneg(y1));
    for (int y = first; y < end; ++y) {
      float* row = cells_.data() + std::size_t(y) * std::size_t(stride_);
      const float top = std::max(float(y), y0), bottom = std::min(float(y + 1), y1);
      const float dy = bottom - top;
      if (!(dy > 0)) continue;
      // Both ends from the line's start, so rounding never drifts along a long edge.
      const float xt = std::clamp(float(x0 + dxdy * (double(top) - y0)), 0.f, w);
      const float xb = std::clamp(float(x0 + dxdy * (double(bottom) - y0)), 0.f, w);
      const float d = dy * dir;
      const float xl = std::min(xt, xb), xr = std::max(xt, xb);
      const int il = floor_nonneg(xl);
      const float xl_floor = float(il);
      const int ir = ceil_nonneg(xr);
      const float xr_ceil = float(ir);
      if (ir <= il + 1) {
        // Within one cell: the cover splits by the mean x.
        const float mid = 0.5f * (xt + xb) - xl_floor;
        row[il] += d - d * mid;
        row[il + 1] += d * mid;
        continue;
      }
      const float s = 1.0f / (xr - xl);
      const float fl = xl - xl_floor;
      const float a0 = 0.5f * s * (1 - fl) * (1 - fl);
      const float fr = xr - xr_ceil + 1;
      const float am = 0.5f * s * fr * fr;
      row[il] += d * a0;
      if (ir == il + 2) {
        row[il + 1] += d * (1 - a0 - am);
      } else {
        const float a1 = s * (1.5f - fl);
        row[il + 1] += d * (a1 - a0);
        for (int x = il + 2; x < ir - 1; ++x) row[x] += d * s;
        const float a2 = a1 + float(ir - il - 3) * s;
        row[ir - 1] += d * (1 - a2 - am);
      }
      row[ir] += d * am;
    }
  }

  int w_ = 0, h_ = 0, stride_ = 0;
  std::vector<float> cells_;
};

// The device pixels the painter may touch: its device, its clip and the caller's clip.
QRect device_clip(QPainter& p, const QTransform& device, Bounds clip) {
  QPaintDevice* target = p.device();
  if (!target) return {};
  // An image's size is in device pixels; other devices report logical sizes.
  const double ratio = target->devType() == QInternal::Image ? 1.0 : target->devicePixelRatio();
  QRectF area(0, 0, std::ceil(target->width() * ratio), std::ceil(target->height() * ratio));
  const QRectF mask(clip.left(), clip.top(), clip.size.width, clip.size.height);
  if (!(mask.width() > 0) || !(mask.height() > 0)) return {};
  area = area.intersected(device.mapRect(mask));
  if (p.hasClipping()) area = area.intersected(device.mapRect(p.clipBoundingRect()));
  if (area.isEmpty()) return {};
  const int x0 = int(std::floor(area.left())), y0 = int(std::floor(area.top()));
  const int x1 = int(std::ceil(area.right())), y1 = int(std::ceil(area.bottom()));
  return QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1));
}

// The device image itself when blending into it directly gives what drawing a layer through
// the painter would: premultiplied pixels, full opacity, source-over, and no clip or one
// rectangle on whole device pixels (the box is already inside it).
QImage* direct_target(QPainter& p, const QTransform& device) {
  if (p.opacity() != 1.0 || p.compositionMode() != QPainter::CompositionMode_SourceOver)
    return nullptr;
  QPaintDevice* target = p.device();
  if (!target || target->devType() != QInternal::Image) return nullptr;
  auto* image = static_cast<QImage*>(target);
  // A shared image would be copied by the first write, away from the painter's pixels.
  if (image->format() != QImage::Format_ARGB32_Premultiplied || !image->isDetached())
    return nullptr;
  if (p.hasClipping()) {
    if (p.clipRegion().rectCount() != 1) return nullptr;
    const QRectF clip = device.mapRect(p.clipBoundingRect());
    for (const double edge : {clip.left(), clip.top(), clip.right(), clip.bottom()})
      if (std::abs(edge - std::round(edge)) > 1e-3) return nullptr;
  }
  return image;
}

// Each channel of a premultiplied pixel times a / 255, as Qt blends.
QRgb byte_mul(QRgb x, unsigned a) {
  unsigned t = (x & 0xff00ffu) * a;
  t = ((t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
  unsigned u = ((x >> 8) & 0xff00ffu) * a;
  u = (u + ((u >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
  return u | t;
}

}  // namespace

void fill_mesh(QPainter& p, const MeshShape& mesh, Bounds clip) {
  if (mesh.color.transparent() || mesh.indices.size() < 3 || mesh.vertices.empty()) return;
  const QTransform device = p.deviceTransform();
  if (device.type() > QTransform::TxShear) return;  // no projective views of ink
  const QRect box_limit = device_clip(p, device, clip);
  if (box_limit.isEmpty()) return;

  // Vertices in device pixels: the mesh transform, then the painter's.
  thread_local std::vector<DeviceVertex> vertices;
  vertices.resize(mesh.vertices.size());
  const double sx = mesh.transform.scale.x, sy = mesh.transform.scale.y;
  const double ox = mesh.transform.offset.x, oy = mesh.transform.offset.y;
  for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
    const double lx = mesh.vertices[i].x * sx + ox, ly = mesh.vertices[i].y * sy + oy;
    DeviceVertex& v = vertices[i];
    v.x = device.m11() * lx + device.m21() * ly + device.dx();
    v.y = device.m12() * lx + device.m22() * ly + device.dy();
    v.usable = std::isfinite(v.x) && std::isfinite(v.y) && std::abs(v.x) < kMaxDeviceCoordinate &&
               std::abs(v.y) < kMaxDeviceCoordinate;
  }
  auto triangle = [&](std::size_t t, const DeviceVertex*& a, const DeviceVertex*& b,
                      const DeviceVertex*& c) {
    const std::uint32_t i = mesh.indices[t], j = mesh.indices[t + 1], k = mesh.indices[t + 2];
    if (i >= vertices.size() || j >= vertices.size() || k >= vertices.size()) return false;
    a = &vertices[i];
    b = &vertices[j];
    c = &vertices[k];
    return a->usable && b->usable && c->usable;
  };
  // The outline stands for the triangles only when every vertex of it lands on the device: a
  // left-out edge would leave it open.
  const std::size_t outline_edges = mesh.outline.size() / 2 * 2;
  bool use_outline = outline_edges > 0;
  for (std::size_t e = 0; use_outline && e < outline_edges; ++e) {
    const std::uint32_t i = mesh.outline[e];
    use_outline = i < vertices.size() && vertices[i].usable;
  }
  double min_x = HUGE_VAL, min_y = HUGE_VAL, max_x = -HUGE_VAL, max_y = -HUGE_VAL;
  auto extend = [&](const DeviceVertex* v) {
    min_x = std::min(min_x, v->x);
    max_x = std::max(max_x, v->x);
    min_y = std::min(min_y, v->y);
    max_y = std::max(max_y, v->y);
  };
  const std::size_t triangles = mesh.indices.size() / 3 * 3;
  if (use_outline) {
    for (std::size_t e = 0; e < outline_edges; ++e) extend(&vertices[mesh.outline[e]]);
  } else {
    for (std::size_t t = 0; t < triangles; t += 3) {
      const DeviceVertex *a, *b, *c;
      if (!triangle(t, a, b, c)) continue;
      for (const DeviceVertex* v : {a, b, c}) extend(v);
    }
  }
  if (!(min_x <= max_x)) return;
  const double bx0 = std::max(std::floor(min_x), double(box_limit.left()));
  const double by0 = std::max(std::floor(min_y), double(box_limit.top()));
  const double bx1 = std::min(std::ceil(max_x), double(box_limit.right()) + 1);
  const double by1 = std::min(std::ceil(max_y), double(box_limit.bottom()) + 1);
  if (!(bx0 < bx1) || !(by0 < by1)) return;
  const int x0 = int(bx0), y0 = int(by0);
  const int w = int(bx1 - bx0), h = int(by1 - by0);

  thread_local Accumulator cover;
  cover.reset(w, h);
  if (use_outline) {
    for (std::size_t e = 0; e < outline_edges; e += 2) {
      const DeviceVertex& a = vertices[mesh.outline[e]];
      const DeviceVertex& b = vertices[mesh.outline[e + 1]];
      // Above, below or right of the mask: nothing. An edge left of it still covers the row
      // to its right.
      if ((a.y <= by0 && b.y <= by0) || (a.y >= by1 && b.y >= by1) || (a.x >= bx1 && b.x >= bx1))
        continue;
      cover.edge(a.x - bx0, a.y - by0, b.x - bx0, b.y - by0);
    }
  } else {
    for (std::size_t t = 0; t < triangles; t += 3) {
      const DeviceVertex *a, *b, *c;
      if (!triangle(t, a, b, c)) continue;
      // Left, right, above or below the mask: nothing (a triangle wholly to the left adds and
      // takes away the same cover on its two sides).
      if (std::max({a->x, b->x, c->x}) <= bx0 || std::min({a->x, b->x, c->x}) >= bx1 ||
          std::max({a->y, b->y, c->y}) <= by0 || std::min({a->y, b->y, c->y}) >= by1)
        continue;
      const double cross = (b->x - a->x) * (c->y - a->y) - (b->y - a->y) * (c->x - a->x);
      if (cross == 0) continue;
      // One winding for all, so overlaps add up (then clamp) instead of cancelling.
      if (cross < 0) std::swap(b, c);
      const double ax = a->x - bx0, ay = a->y - by0, bxx = b->x - bx0, byy = b->y - by0,
                   cx = c->x - bx0, cy = c->y - by0;
      cover.edge(ax, ay, bxx, byy);
      cover.edge(bxx, byy, cx, cy);
      cover.edge(cx, cy, ax, ay);
    }
  }

  // Premultiplied colour at each of the 256 coverage levels.
  std::array<QRgb, 256> shade{};
  for (int k = 0; k < 256; ++k) {
    const int alpha = (mesh.color.a * k + 127) / 255;
    shade[std::size_t(k)] =
        qRgba((mesh.color.r * alpha + 127) / 255, (mesh.color.g * alpha + 127) / 255,
              (mesh.color.b * alpha + 127) / 255, alpha);
  }
  // Each pixel's coverage, running along the rows; `put` sees the covered ones.
  auto each_covered = [&](auto put) {
    for (int y = 0; y < h; ++y) {
      const float* cells = cover.row(y);
      float sum = 0;
      for (int x = 0; x < w; ++x) {
        sum += cells[x];
        const float coverage = std::min(1.0f, std::abs(sum));
        put(x, y, std::size_t(coverage * 255.0f + 0.5f));
      }
    }
  };
  if (QImage* target = direct_target(p, device)) {
    // Blended into the device's own pixels: nothing of the painter's state would change them.
    each_covered([&, target](int x, int y, std::size_t level) {
      if (level == 0) return;
      QRgb& to = reinterpret_cast<QRgb*>(target->scanLine(y0 + y))[x0 + x];
      const QRgb from = shade[level];
      const unsigned alpha = qAlpha(from);
      to = alpha == 255 ? from : from + byte_mul(to, 255 - alpha);
    });
    return;
  }
  QImage layer(w, h, QImage::Format_ARGB32_Premultiplied);
  if (layer.isNull()) return;
  each_covered([&](int x, int y, std::size_t level) {
    reinterpret_cast<QRgb*>(layer.scanLine(y))[x] = shade[level];
  });
  // Drawn 1:1 onto device pixels, through the painter's clip, opacity and composition.
  p.save();
  p.resetTransform();
  const qreal dpr = p.device()->devicePixelRatio();
  layer.setDevicePixelRatio(dpr);
  p.drawImage(QPointF(x0 / dpr, y0 / dpr), layer);
  p.restore();
}

}  // namespace gui::inline window
