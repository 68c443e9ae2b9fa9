// Ink and text over a page window: the page window lies above the board's own window, so what
// the board draws above a page is cut out of the page window where it covers, pixel for pixel.
// Each annotation is drawn once into a coverage picture and kept while nothing it depends on
// changes; strokes in progress are drawn afresh every frame.
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "desktop/scene/board.hpp"
#include "desktop/scene/ink_paint.hpp"

namespace scene {

namespace {

// Strokes are painted into the cover with this opaque colour, so their own colour plays no part in
// what is cut out.
const gui::Color kCover{0, 0, 0, 255};

// The whole-pixel box of a window rectangle, empty when it has no area.
QRect pixel_box(const gui::Bounds& r) {
  // Written as a negation so that NaN sizes also give an empty box. Rounding goes outwards to
  // include partly covered pixels: left 10.3 and width 5.2 reach 15.5, so the box runs from 10 to
  // 16.
  if (!(r.size.width > 0) || !(r.size.height > 0)) return {};
  const int left = static_cast<int>(std::floor(r.left()));
  const int top = static_cast<int>(std::floor(r.top()));
  const int right = static_cast<int>(std::ceil(r.right()));
  const int bottom = static_cast<int>(std::ceil(r.bottom()));
  return QRect(left, top, right - left, bottom - top);
}

// Draws into a transparent picture of the box and reads back the covered runs.
template <class Draw>
std::vector<gui::Bounds> covered(const QRect& box, Draw&& draw) {
  if (box.isEmpty()) return {};
  QImage image(box.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    // The painter lives in its own scope so that it has finished with the image before the runs
    // are read. The shift by the box's corner lets callers draw in window coordinates; the same
    // corner is passed to covered_runs.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(-box.left(), -box.top());
    draw(painter);
  }
  return web::covered_runs(image, {static_cast<float>(box.left()), static_cast<float>(box.top())});
}

gui::Bounds grown(const gui::Bounds& r, float by) {
  return {{r.origin.x - by, r.origin.y - by}, {r.size.width + 2 * by, r.size.height + 2 * by}};
}

// The bounds of the points after the transform; taking minimum and maximum afterwards keeps them
// right even for a negative scale. No points leave left above right and give an empty box, while
// one point gives a box without area that the caller's margin then widens.
gui::Bounds points_box(const std::vector<Vec2>& points, const gui::MeshTransform& t) {
  float left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
  for (const Vec2 p : points) {
    const float x = p.x * t.scale.x + t.offset.x, y = p.y * t.scale.y + t.offset.y;
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
  if (!(right >= left) || !(bottom >= top)) return {};
  return {{left, top}, {right - left, bottom - top}};
}

}  // namespace

// An attached annotation shows only inside its parent's clip, and without one the board's edge is
// the limit.
gui::Bounds BoardPainter::annotation_clip(const Board& board, const SceneObject& object) {
  gui::Bounds clip = board.bounds;
  if (auto parent = board.model.doc.attachment_clip(object.attachment))
    clip = board.to_window(*parent).intersect(board.bounds);
  return clip;
}

// Returns the window rectangles an annotation covers, redrawing only when the key differs from the
// kept one. The key must take in whatever changes the drawn pixels, or an old hole would stay in
// the page window. Objects without a frame, and those that are neither ink nor text, give the
// empty list.
const std::vector<gui::Bounds>& BoardPainter::annotation_cover(Board& board,
                                                               const SceneObject& object,
                                                               gui::Window& window, Cx& cx) {
  static const std::vector<gui::Bounds> kNone;
  const SceneModel& model = board.model;
  const gui::Bounds& bounds = board.bounds;
  const auto frame = model.doc.frame(object);
  if (!frame) return kNone;
  const gui::Bounds clip = annotation_clip(board, object);
  // What the cover depends on: the view, the clip and the object as drawn.
  web::KeyHash key;
  for (float f : {model.zoom, model.pan.x, model.pan.y, bounds.origin.x, bounds.origin.y,
                  clip.origin.x, clip.origin.y, clip.size.width, clip.size.height,
                  frame->position.x, frame->position.y, frame->size.x, frame->size.y})
    key.add(f);
  const auto* ink = object.as<InkContent>();
  const auto* text = object.as<TextContent>();
  if (ink) {
    // The buffer's address stands in for the points, which keeps hashing cheap for long strokes. A
    // changed stroke therefore needs a new buffer to be noticed.
    key.add(std::uint64_t(reinterpret_cast<std::uintptr_t>(ink->points.get())));
    key.add(ink->width);
    key.add(ink->extent);
  } else if (text) {
    key.add(text->text.data(), text->text.size());
    key.add(text->size);
    key.add(text->bold);
    key.add(text->font);
  } else {
    return kNone;
  }
  if (const auto* kept = holes_.find(object.id, key.h)) return *kept;

  const gui::Bounds at = board.to_window(*frame);
  std::vector<gui::Bounds> runs;
  if (ink && ink->points && !ink->points->empty()) {
    // Ink is stretched from its original extent to the present frame. A perfectly straight stroke
    // can have an extent of 0 in one direction, where 1 avoids the division.
    const float sx = ink->extent.x > 0 ? frame->size.x / ink->extent.x : 1;
    const float sy = ink->extent.y > 0 ? frame->size.y / ink->extent.y : 1;
    // The wider scale sets the margin: width 4, scales 2 and 1 and zoom 1.5 give 6, so with the 2
    // spare pixels the area grows by 8 on each side before clipping.
    const float half = ink->width * 0.5f * std::max(sx, sy) * model.zoom;
    const VisibleObject entry{&object, *frame};
    if (auto mesh = ink_paint::placed_mesh(board, entry, window.scale_factor())) {
      const gui::Bounds area = grown(at, half + 2).intersect(clip);
      runs = covered(pixel_box(area), [&](QPainter& p) {
        ink_mesh::paint_onto(p, *mesh->tessellation, mesh->transform, kCover, area);
      });
    }
  } else if (text) {
    // Room below the frame for a last line that runs past it.
    gui::Bounds area = grown(at, 2);
    area.size.height += at.size.height + text->size * model.zoom;
    area = area.intersect(clip);
    runs = covered(pixel_box(area), [&](QPainter& p) {
      // The picture's box is rounded out to whole pixels, so the exact clip keeps text from
      // covering the fraction beyond the area.
      p.setClipRect(QRectF(area.origin.x, area.origin.y, area.size.width, area.size.height));
      TextWriting::paint_onto(board, p, object, frame->position.x, frame->position.y, frame->size.x,
                              std::nullopt, cx);
    });
  }
  // Empty runs are stored as well, for instance when no mesh could be placed.
  return holes_.keep(object.id, key.h, std::move(runs));
}

// Appends the cover of a stroke in progress to out, bypassing the kept covers because its points
// change from frame to frame. The points are scaled from base to area, so a base that is not
// positive is turned away before the division.
void BoardPainter::stroke_cover(const Board& board, const std::vector<Vec2>& points, float width,
                                const Rect& area, Vec2 base, gui::Bounds clip, gui::Window& window,
                                std::vector<gui::Bounds>& out) {
  const SceneModel& model = board.model;
  const gui::Bounds& bounds = board.bounds;
  if (points.empty() || !(base.x > 0) || !(base.y > 0)) return;
  const Vec2 scale{area.size.x / base.x, area.size.y / base.y};
  const gui::MeshTransform t = ink_mesh::transform(
      {model.zoom, model.pan, {bounds.origin.x, bounds.origin.y}}, area.position, scale);
  const float half = width * 0.5f * std::max(std::abs(t.scale.x), std::abs(t.scale.y));
  // The display's scale factor enters the level of detail so that the outline is fine enough in
  // device pixels.
  const float lod = ink_mesh::level_of_detail(std::max(std::abs(t.scale.x), std::abs(t.scale.y)) *
                                              window.scale_factor());
  auto mesh = ink_mesh::tessellate(points, width, lod);
  if (!mesh) return;
  const gui::Bounds box = grown(points_box(points, t), half + 2).intersect(clip);
  auto runs =
      covered(pixel_box(box), [&](QPainter& p) { ink_mesh::paint_onto(p, *mesh, t, kCover, box); });
  out.insert(out.end(), runs.begin(), runs.end());
}

// Collects holes from finished annotations, the local stroke, other participants' strokes and
// their texts. Each source skips what another one draws, and the result holds only rectangles that
// meet the page.
std::vector<gui::Bounds> BoardPainter::annotation_holes(Board& board, std::size_t page_index,
                                                        const gui::Bounds& page,
                                                        gui::Window& window, Cx& cx) {
  std::vector<gui::Bounds> out;
  const SceneModel& model = board.model;
  const SceneDocument& doc = model.doc;
  const live::Previews& live = board.previews();
  auto over_page = [&](const gui::Bounds& r) { return r.intersects(page); };
  // Later objects are drawn higher, so only those after the page can cover it.
  for (std::size_t i = page_index + 1; i < doc.objects.size(); ++i) {
    const SceneObject& above = doc.objects[i];
    if (!above.is_annotation() || board.texts().editing(above.id)) continue;
    // A text someone is typing is drawn from their copy (below).
    if (above.as<TextContent>() && std::ranges::any_of(live.texts, [&](const LiveTextPreview& t) {
          return t.object.id == above.id;
        }))
      continue;
    const auto frame = doc.frame(above);
    // A rough test before the costly drawing. The 64 pixels allow for thick strokes and text that
    // run past their frame; the runs themselves are tested again afterwards.
    if (!frame || !over_page(grown(board.to_window(*frame), 64))) continue;
    for (const gui::Bounds& r : annotation_cover(board, above, window, cx))
      if (over_page(r)) out.push_back(r);
  }
  // Strokes in progress lie above their parent: above the page when drawn on it or on something
  // above it.
  auto above_page = [&](const std::optional<Id>& parent) {
    if (!parent) return false;
    const auto index = doc.objects.index_of(*parent);
    // The page's own index counts too, since a stroke drawn on the page lies above it.
    return index && *index >= page_index;
  };
  auto parent_clip = [&](const Id& parent, const Rect& area) {
    gui::Bounds clip = board.bounds;
    // The clip is narrowed to the board, the parent's frame and the given area. A parent without a
    // computed frame falls back on its stored one.
    if (const SceneObject* o = doc.get(parent))
      clip = clip.intersect(board.to_window(doc.frame(*o).value_or(o->frame)))
                 .intersect(board.to_window(area));
    return clip;
  };
  if (const auto* ink = std::get_if<gesture::Ink>(&model.gesture);
      ink && ink->attachment && above_page(ink->attachment->parent)) {
    Rect area = make_rect(0, 0, 1, 1);
    Vec2 base{1, 1};
    if (ink->mapping) {
      area = ink->mapping->area;
      base = ink->mapping->base_size;
    }
    stroke_cover(board, ink->points, ink->width, area, base,
                 parent_clip(ink->attachment->parent, area), window, out);
  }
  for (const LiveStrokePreview& stroke : live.strokes) {
    // Once the finished stroke is in the document the first loop covers it, so its preview is
    // dropped. Passing above_page also guarantees that the parent dereferenced below has a value.
    if (doc.get(stroke.id) || !above_page(stroke.parent)) continue;
    stroke_cover(board, stroke.points, stroke.width, stroke.anchor, stroke.base_size,
                 parent_clip(*stroke.parent, stroke.anchor), window, out);
  }
  for (const LiveTextPreview& text : live.texts) {
    if (!text.object.attachment || !above_page(text.object.attachment->parent)) continue;
    for (const gui::Bounds& r : annotation_cover(board, text.object, window, cx))
      if (over_page(r)) out.push_back(r);
  }
  // stroke_cover adds its runs without testing them against the page, so the strays are removed
  // here.
  std::erase_if(out, [&](const gui::Bounds& r) { return !over_page(r); });
  return out;
}

}  // namespace scene
