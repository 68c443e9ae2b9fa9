#pragma once
// QPainter drawing of the primitives: rounded quads with per-side borders, layered shadows,
// paths (stroked polylines, filled triangle meshes).
#include <QPainterPath>
#include <span>
#include <vector>

#include "desktop/gui/layout/color.hpp"
#include "desktop/gui/layout/geometry.hpp"
#include "desktop/gui/layout/style.hpp"

class QPainter;

namespace gui::inline window {

struct PathShape {
  enum class Kind : std::uint8_t { Polyline, Triangles };
  Kind kind = Kind::Polyline;
  std::vector<Point> points;  // polyline vertices, or three per triangle
  float width = 1;            // stroke width of a polyline
  Color color;
};

QColor to_qcolor(Color c);
// Radii larger than half the box shrink to fit (9999 = fully round).
Corners<float> fit_radii(Bounds b, Corners<float> r);
QPainterPath rounded_path(Bounds b, const Corners<float>& radii);
void draw_quad(QPainter& p, Bounds b, const Fill& background, const Edges<float>& border,
               Color border_color, BorderStyle style, const Corners<float>& radii);
void draw_shadows(QPainter& p, Bounds b, const Corners<float>& radii,
                  std::span<const BoxShadow> shadows);
void draw_path(QPainter& p, const PathShape& path);

}  // namespace gui::inline window
