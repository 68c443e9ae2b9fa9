/*
 * Turns boxes, fills, borders, shadows and point lists into QPainter paths and fills or strokes
 * them. Rounded shapes go through one path builder, which first fits the radii to the box, so
 * quads, border rings and shadow outlines share the same corner geometry. Borders and shadows are
 * made as rings: an outer and an inner outline in one path under the odd-even rule. The drawing
 * functions set the antialiasing hint themselves and leave it changed on the painter, so code
 * drawing afterwards must not count on its earlier value.
 */
#include "desktop/gui/window/paint.hpp"

#include <QLinearGradient>
#include <QPainter>
#include <cmath>

namespace gui::inline window {

QColor to_qcolor(Color c) {
  return QColor(c.r, c.g, c.b, c.a);
}

// Each radius is limited to half the shorter side, so two corners on one side can't overlap: in a
// 100 by 40 box, 9999 becomes 20. Negative radii become 0. The limit itself is kept at 0 or more
// because std::clamp needs its upper bound not to fall below its lower one.
Corners<float> fit_radii(Bounds b, Corners<float> r) {
  const float limit = std::max(0.f, std::min(b.size.width, b.size.height) / 2);
  r.top_left = std::clamp(r.top_left, 0.f, limit);
  r.top_right = std::clamp(r.top_right, 0.f, limit);
  r.bottom_right = std::clamp(r.bottom_right, 0.f, limit);
  r.bottom_left = std::clamp(r.bottom_left, 0.f, limit);
  return r;
}

// Walks the outline clockwise from the end of the top left corner. Qt measures arc angles
// counter-clockwise from three o'clock, hence the sweeps of -90. A corner with radius 0 skips its
// arc and the two straight sides meet there.
QPainterPath rounded_path(Bounds b, const Corners<float>& radii) {
  const Corners<float> r = fit_radii(b, radii);
  QPainterPath path;
  const qreal l = b.left(), t = b.top(), rt = b.right(), bt = b.bottom();
  if (r.top_left == 0 && r.top_right == 0 && r.bottom_left == 0 && r.bottom_right == 0) {
    path.addRect(QRectF(l, t, b.size.width, b.size.height));
    return path;
  }
  path.moveTo(l + r.top_left, t);
  path.lineTo(rt - r.top_right, t);
  if (r.top_right > 0)
    path.arcTo(QRectF(rt - 2 * r.top_right, t, 2 * r.top_right, 2 * r.top_right), 90, -90);
  path.lineTo(rt, bt - r.bottom_right);
  if (r.bottom_right > 0)
    path.arcTo(QRectF(rt - 2 * r.bottom_right, bt - 2 * r.bottom_right, 2 * r.bottom_right,
                      2 * r.bottom_right),
               0, -90);
  path.lineTo(l + r.bottom_left, bt);
  if (r.bottom_left > 0)
    path.arcTo(QRectF(l, bt - 2 * r.bottom_left, 2 * r.bottom_left, 2 * r.bottom_left), 270, -90);
  path.lineTo(l, t + r.top_left);
  if (r.top_left > 0) path.arcTo(QRectF(l, t, 2 * r.top_left, 2 * r.top_left), 180, -90);
  path.closeSubpath();
  return path;
}

namespace {
QBrush brush_for(const Fill& f, Bounds b) {
  if (f.kind == Fill::Kind::Solid) return QBrush(to_qcolor(f.from));
  // CSS angles: 0 points up, 90 right, 180 down.
  const double rad = (f.angle_degrees - 90) * M_PI / 180.0;
  // The angle was turned by 90 degrees to suit cos and sin with y pointing down: 90 gives (1, 0),
  // to the right, and 180 gives (0, 1), downwards.
  const double dx = std::cos(rad), dy = std::sin(rad);
  // Half the box's extent along the gradient direction, so the end colours land exactly on the
  // outermost corners or sides. For a 100 by 50 box at 90 degrees it is 50, and the gradient runs
  // from the left side to the right side.
  const double half = (std::abs(dx) * b.size.width + std::abs(dy) * b.size.height) / 2;
  const QPointF c(b.center().x, b.center().y);
  QLinearGradient g(c - QPointF(dx * half, dy * half), c + QPointF(dx * half, dy * half));
  g.setColorAt(0, to_qcolor(f.from));
  g.setColorAt(1, to_qcolor(f.to));
  return QBrush(g);
}
}  // namespace

// Paints the background first and the border over it, so a translucent border shows the background
// through it. An empty box draws nothing.
void draw_quad(QPainter& p, Bounds b, const Fill& background, const Edges<float>& border,
               Color border_color, BorderStyle style, const Corners<float>& radii) {
  if (b.size.width <= 0 || b.size.height <= 0) return;
  const Corners<float> r = fit_radii(b, radii);
  const bool rounded = r.top_left > 0 || r.top_right > 0 || r.bottom_left > 0 || r.bottom_right > 0;
  // Square boxes are filled without antialiasing, which keeps their edges hard; curves need it.
  p.setRenderHint(QPainter::Antialiasing, rounded);
  const QPainterPath outer = rounded_path(b, r);
  if (background.visible()) p.fillPath(outer, brush_for(background, b));
  const bool has_border =
      border.top > 0 || border.right > 0 || border.bottom > 0 || border.left > 0;
  if (!has_border || border_color.transparent()) return;
  if (style == BorderStyle::Dashed) {
    // Dashes along the centre line of the (widest) border.
    const float w = std::max({border.top, border.right, border.bottom, border.left});
    // Pulled in by half the stroke width because a pen paints equally to both sides of its path.
    // With a width of 2, a box from 0 to 100 is stroked along 1 to 99 and the dashes end at the
    // box edge. The radii shrink by the same amount to stay concentric.
    Bounds inner{{b.left() + w / 2, b.top() + w / 2}, {b.size.width - w, b.size.height - w}};
    Corners<float> ir{std::max(0.f, r.top_left - w / 2), std::max(0.f, r.top_right - w / 2),
                      std::max(0.f, r.bottom_right - w / 2), std::max(0.f, r.bottom_left - w / 2)};
    QPen pen(to_qcolor(border_color), w, Qt::DashLine);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.strokePath(rounded_path(inner, ir), pen);
    return;
  }
  // Solid: the ring between the outer box and the inner box shrunk by each side's width.
  Bounds inner{{b.left() + border.left, b.top() + border.top},
               {std::max(0.f, b.size.width - border.left - border.right),
                std::max(0.f, b.size.height - border.top - border.bottom)}};
  // An inner corner loses the thicker of its two adjoining borders: radius 8 with a left border of
  // 2 and a top border of 4 leaves 4. It stops at 0, where the inner corner is square.
  Corners<float> ir{std::max(0.f, r.top_left - std::max(border.left, border.top)),
                    std::max(0.f, r.top_right - std::max(border.right, border.top)),
                    std::max(0.f, r.bottom_right - std::max(border.right, border.bottom)),
                    std::max(0.f, r.bottom_left - std::max(border.left, border.bottom))};
  QPainterPath ring = outer;
  // When the borders use up the whole box there is no inner outline, and the fill below covers all
  // of the outer shape.
  if (inner.size.width > 0 && inner.size.height > 0) ring.addPath(rounded_path(inner, ir));
  // Both outlines run clockwise, so a winding fill would paint the middle as well; odd-even leaves
  // it open.
  ring.setFillRule(Qt::OddEvenFill);
  p.fillPath(ring, QBrush(to_qcolor(border_color)));
}

void draw_shadows(QPainter& p, Bounds b, const Corners<float>& radii,
                  std::span<const BoxShadow> shadows) {
  p.setRenderHint(QPainter::Antialiasing, true);
  for (const auto& s : shadows) {
    if (s.color.transparent()) continue;
    // The shadow's box before blurring: moved by the offset and grown by the spread on each side.
    // A negative spread makes it smaller.
    const Bounds base{{b.left() + s.offset.x - s.spread, b.top() + s.offset.y - s.spread},
                      {b.size.width + 2 * s.spread, b.size.height + 2 * s.spread}};
    // A blur approximated by stacked, fading outlines.
    const int steps = s.blur > 0 ? std::clamp(static_cast<int>(s.blur / 2), 2, 8) : 1;
    // Runs from the widest outline to the narrowest. A blur of 12 takes 6 steps, with grow going
    // from 6 down to 1. Without blur there is a single step with grow 0, a hard-edged shadow.
    for (int i = steps; i >= 1; --i) {
      const float grow = s.blur * static_cast<float>(i) / static_cast<float>(steps) / 2;
      const Bounds g{{base.left() - grow, base.top() - grow},
                     {base.size.width + 2 * grow, base.size.height + 2 * grow}};
      Corners<float> r{radii.top_left + grow, radii.top_right + grow, radii.bottom_right + grow,
                       radii.bottom_left + grow};
      Color c = s.color;
      // The opacity is shared among the layers, which build up towards the box where all of them
      // overlap. An alpha of 60 over 6 steps gives 10 each; fractions are cut off.
      c.a = static_cast<std::uint8_t>(s.color.a / static_cast<float>(steps));
      // As in CSS, an outer shadow is not drawn under its box: the hole (the box within the
      // outline) also keeps the fill to a thin ring instead of the whole box area.
      QPainterPath ring = rounded_path(g, r);
      // The hole is the box cut to this outline. Any part of the box sticking out, as with a large
      // offset, would otherwise be painted by the odd-even rule. If the two don't overlap, there
      // is no hole.
      const float hl = std::max(b.left(), g.left()), ht = std::max(b.top(), g.top());
      const float hr = std::min(b.right(), g.right()), hb = std::min(b.bottom(), g.bottom());
      if (hr > hl && hb > ht) {
        ring.addPath(rounded_path({{hl, ht}, {hr - hl, hb - ht}}, radii));
        ring.setFillRule(Qt::OddEvenFill);
      }
      p.fillPath(ring, QBrush(to_qcolor(c)));
    }
  }
}

// Strokes a polyline with round caps and joins, or fills triangles as one path in a single colour.
// Fewer than two polyline points draw nothing.
void draw_path(QPainter& p, const PathShape& path) {
  p.setRenderHint(QPainter::Antialiasing, true);
  if (path.kind == PathShape::Kind::Polyline) {
    if (path.points.size() < 2) return;
    QPainterPath qp;
    qp.moveTo(path.points[0].x, path.points[0].y);
    for (std::size_t i = 1; i < path.points.size(); ++i)
      qp.lineTo(path.points[i].x, path.points[i].y);
    QPen pen(to_qcolor(path.color), path.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.strokePath(qp, pen);
    return;
  }
  QPainterPath qp;
  // Takes three points per triangle; one or two left over at the end are ignored.
  for (std::size_t i = 0; i + 2 < path.points.size(); i += 3) {
    qp.moveTo(path.points[i].x, path.points[i].y);
    qp.lineTo(path.points[i + 1].x, path.points[i + 1].y);
    qp.lineTo(path.points[i + 2].x, path.points[i + 2].y);
    qp.closeSubpath();
  }
  // Under the odd-even rule, a spot covered by two triangles would come out empty. Winding keeps
  // it filled where they turn the same way.
  qp.setFillRule(Qt::WindingFill);
  p.fillPath(qp, QBrush(to_qcolor(path.color)));
}

}  // namespace gui::inline window
