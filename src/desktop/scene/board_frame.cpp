// The frame step run at every paint of the board canvas, and the paint pass: objects in drawing
// order, strokes as meshes.
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "desktop/scene/board.hpp"
#include "desktop/scene/ink_paint.hpp"
#include "desktop/scene/ink_tile_plan.hpp"

namespace scene {

namespace {

bool differs(float a, float b) {
  return std::isnan(a) || std::isnan(b) || a != b;
}

const gui::Color kPagePlaceholder = gui::rgb(0xFFFFFF);
const gui::Color kPlaceholderBorder = gui::rgb(0xC9D3DD);
const gui::Color kMediaPlaceholder = gui::rgb(0x26374B);
const gui::Color kMediaBackground = gui::rgb(0x24282D);
const gui::Color kPictureLoading = gui::rgb(0x34413A);

// Placeholder labels: one 18 px line of 12 px "Segoe UI" with its top-left at the point.
void paint_label(gui::Window& window, gui::Point at, const char* text) {
  QPainter& p = window.painter();
  p.save();
  QFont font(QStringLiteral("Segoe UI"));
  font.setPixelSize(12);
  font.setWeight(QFont::Normal);
  p.setFont(font);
  p.setPen(QColor::fromRgb(0xC5D3CA));
  p.drawText(QRectF(at.x, at.y, 10000, 18), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
             QString::fromUtf8(text));
  p.restore();
  window.count_paint();
}

}  // namespace

gui::Bounds Board::to_window(const Rect& r) const {
  const float z = model.zoom;
  return {{r.position.x * z + model.pan.x + bounds.origin.x,
           r.position.y * z + model.pan.y + bounds.origin.y},
          {r.size.x * z, r.size.y * z}};
}

std::vector<VisibleObject> Board::visible_objects() const {
  std::vector<VisibleObject> out;
  const float left = bounds.origin.x;
  const float top = bounds.origin.y;
  const float right = left + bounds.size.width;
  const float bottom = top + bounds.size.height;
  for (const SceneObject& object : model.doc.objects) {
    auto r = model.doc.frame(object);
    if (!r) continue;
    const gui::Bounds s = to_window(*r);
    if (s.right() >= left && s.bottom() >= top && s.left() <= right && s.top() <= bottom) {
      out.push_back({object, *r});
    }
  }
  return out;
}

std::size_t Board::overlay_slot(const std::vector<VisibleObject>& visible,
                                const IdSet& leading_pictures, std::optional<Id> parent) {
  const std::size_t n = visible.size();
  if (parent) {
    for (std::size_t i = 0; i < n; ++i) {
      if (!(visible[i].object.id == *parent)) continue;
      std::size_t slot = i + 1;
      while (slot < n && visible[slot].object.attachment &&
             visible[slot].object.attachment->parent == *parent) {
        ++slot;
      }
      return slot;
    }
    return n;
  }
  for (std::size_t i = 0; i < n; ++i) {
    const SceneObject& o = visible[i].object;
    if (!o.is_annotation() && !leading_pictures.contains(o.id)) return i;
  }
  return n;
}

void Board::paint_frame(gui::Bounds next, gui::Window& window, Cx& cx) {
  if (differs(next.size.width, bounds.size.width) ||
      differs(next.size.height, bounds.size.height)) {
    cx.emit(BoardResized{});
  }
  bounds = next;
  model.viewport = {next.size.width, next.size.height};
  model.clamp_pan();

  const std::vector<VisibleObject> visible = visible_objects();
  for (const VisibleObject& v : visible) {
    if (!v.object.as<PdfContent>()) continue;
    for (const PdfPageRect& page : model.doc.pdf_pages_on_board(v.object)) {
      SceneObject shown = v.object;
      shown.as<PdfContent>()->page = page.page;
      request_page_image(shown, cx);
    }
  }
  ink_tiled_ids.clear();
  ink_tile_paints = 0;
  ink_fallback_paints = 0;
  ink_groups_planned = 0;
  window.with_content_mask(next, [&] {
    window.paint_quad(next, gui::Fill(gui::white()), {}, {}, gui::BorderStyle::Solid, {});
    paint_objects(visible, window, cx);
  });
  update_web_pages(window, cx);
  overlay_rects->clear();
  evict_rasters(cx.app());
  drop_gone_meshes();
  evict_idle_tiles(cx);
  ++draws;
  ++frame_count;
}

void Board::paint_objects(const std::vector<VisibleObject>& visible, gui::Window& window,
                          Cx& cx) {
  const IdSet leading = model.doc.background_images();
  std::optional<std::size_t> stroke_slot;
  if (const auto* ink = std::get_if<gesture::Ink>(&model.gesture)) {
    stroke_slot = overlay_slot(visible, leading,
                               ink->attachment ? std::optional(ink->attachment->parent)
                                               : std::nullopt);
  }
  const auto ink_slots = ink_group_slots(visible);
  struct KeptPlan {
    std::size_t index;
    ink_tiles::InkPlan plan;
  };
  std::optional<KeptPlan> ink_plan;
  auto paint_one = [&](std::size_t index) {
    const VisibleObject& v = visible[index];
    const SceneObject& o = v.object;
    const gui::Bounds at = to_window(v.bounds);
    ink_plan.reset();
    if (o.as<InkContent>()) {
      const ink_tiles::InkGroupKey group = ink_tiles::group_of(o);
      if (auto slot = ink_slots.find(group); slot != ink_slots.end() && slot->second == index) {
        gui::Bounds clip = bounds;
        if (auto parent = model.doc.attachment_clip(o.attachment))
          clip = clip.intersect(to_window(*parent));
        ink_plan = KeptPlan{index, ink_tiles::paint(*this, group, visible, clip, window, cx)};
      }
    }
    auto draw = [&] {
      if (const auto* picture = o.as<ImageContent>()) {
        auto image = images.find(picture->resource);
        window.paint_quad(at, gui::Fill(kMediaBackground), {}, {}, gui::BorderStyle::Solid, {});
        if (image != images.end() && image->second) {
          paint_picture(at, image->second, window, cx);
        } else if (shared_ids.contains(o.id)) {
          // A shared picture still downloading; a local one without an image stays dark.
          window.paint_quad(at, gui::Fill(kPictureLoading), {}, {}, gui::BorderStyle::Solid, {});
          paint_label(window, {at.origin.x + 12, at.origin.y + 20}, "正在加载…");
        }
      } else if (const auto* pdf = o.as<PdfContent>()) {
        window.with_content_mask(at, [&] {
          for (const PdfPageRect& page : model.doc.pdf_pages_on_board(o)) {
            const gui::Bounds pa = to_window(page.rect);
            auto image = page_images.find(PageKey{pdf->document, page.page});
            if (image != page_images.end() && image->second.image) {
              paint_picture(pa, image->second.image, window, cx);
              ++pdf_page_paints;
            } else {
              window.paint_quad(pa, gui::Fill(kPagePlaceholder), gui::Edges<float>::all(1),
                                kPlaceholderBorder, gui::BorderStyle::Solid, {});
            }
          }
        });
      } else if (o.as<InkContent>()) {
        // The whole group is drawn at its last visible ink object, from tiles where it can be.
        if (ink_plan && ink_plan->index == index) {
          ink_tiles::paint_plan(*this, ink_plan->plan, visible, window);
        }
      } else if (o.as<TextContent>()) {
        if (!editing_text(o.id))
          paint_text(o, v.bounds.position.x, v.bounds.position.y, v.bounds.size.x, std::nullopt,
                     window, cx);
      } else if (o.as<VideoContent>() || o.as<WebContent>()) {
        paint_media(o, at, window);
      } else {
        window.paint_quad(at, gui::Fill(kMediaPlaceholder), {}, {}, gui::BorderStyle::Solid, {});
      }
    };
    auto draw_marked = [&] {
      draw();
      paint_selection_marks(v, window);
    };
    if (auto clip = model.doc.attachment_clip(o.attachment)) {
      window.with_content_mask(window.content_mask().intersect(to_window(*clip)), draw_marked);
    } else {
      draw_marked();
    }
  };
  for (std::size_t i = 0; i < visible.size(); ++i) {
    if (stroke_slot == i) paint_gesture(window);
    paint_one(i);
  }
  if (stroke_slot == visible.size()) paint_gesture(window);
  if (!stroke_slot) paint_gesture(window);
  paint_selection(window);
}

std::unordered_map<ink_tiles::InkGroupKey, std::size_t, ink_tiles::InkGroupKeyHash>
Board::ink_group_slots(const std::vector<VisibleObject>& visible) {
  std::unordered_map<ink_tiles::InkGroupKey, std::size_t, ink_tiles::InkGroupKeyHash> slots;
  for (std::size_t i = 0; i < visible.size(); ++i) {
    if (visible[i].object.as<InkContent>()) slots[ink_tiles::group_of(visible[i].object)] = i;
  }
  return slots;
}

void Board::evict_idle_tiles(Cx& cx) {
  gui::App& app = cx.app();
  ink_tiles::evict_idle_tiles(ink_tiles, cx.foreground().now(),
                              [&](const gui::Image& image) { app.drop_image(image->id()); });
  // Every group planned this frame has ink; only when others are held is the board searched.
  if (ink_settle.size() <= ink_groups_planned) return;
  std::unordered_set<ink_tiles::InkGroupKey, ink_tiles::InkGroupKeyHash> groups;
  for (const SceneObject& o : model.doc.objects) {
    if (o.as<InkContent>()) groups.insert(ink_tiles::group_of(o));
  }
  std::erase_if(ink_settle, [&](const auto& e) { return !groups.contains(e.first); });
}

void Board::drop_gone_meshes() {
  // Entries whose object went are never painted (ids are not reused), only held: sweeping them
  // when a cache has outgrown the board keeps the frame free of a lookup per stroke.
  const std::size_t n = model.doc.objects.size();
  if (ink_meshes.size() <= n && ink_tessellations.size() <= n) return;
  std::erase_if(ink_meshes, [&](const auto& e) { return !model.doc.get(e.first); });
  std::erase_if(ink_tessellations, [&](const auto& e) { return !model.doc.get(e.first); });
}

void Board::paint_gesture(gui::Window& window) {
  if (const auto* ink = std::get_if<gesture::Ink>(&model.gesture)) {
    // The stroke in progress changes every frame: tessellated afresh, never cached.
    Rect area = make_rect(0, 0, 1, 1);
    Vec2 base{1, 1};
    if (ink->mapping) {
      area = ink->mapping->area;
      base = ink->mapping->base_size;
    }
    ink_paint::stroke_mesh(*this, ink->points, ink->color, ink->width, area, base, window);
  }
}

}  // namespace scene
