// The frame step run at every paint of the board canvas, and the paint pass: objects in drawing
// order with the strokes and texts in progress among them, each kept out of the page windows
// above it.
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "desktop/check_support/fault_points.hpp"
#include "desktop/scene/board.hpp"
#include "desktop/scene/ink_paint.hpp"
#include "desktop/scene/ink_tile_plan.hpp"
#include "desktop/scene/visible_rects.hpp"

namespace scene {

namespace {

bool differs(float a, float b) {
  return std::isnan(a) || std::isnan(b) || a != b;
}

const gui::Color kBoardBackground = gui::rgb(0x24282D);
const gui::Color kPageSheet = gui::rgb(0xFFFFFF);
const gui::Color kMediaPlaceholder = gui::rgb(0x26374B);
const gui::Color kMediaBackground = gui::rgb(0x24282D);
const gui::Color kPictureLoading = gui::rgb(0x34413A);

void fill(gui::Window& window, gui::Bounds at, gui::Color color) {
  window.paint_quad(at, gui::Fill(color), {}, {}, gui::BorderStyle::Solid, {});
}

}  // namespace

struct ScenePaint {
  const VisibleLayout& layout;
  const std::vector<VisibleObject>& visible;
  std::vector<std::pair<std::size_t, gui::Bounds>> pages;  // (slot, window rectangle)
  std::vector<std::size_t> stroke_slots;                   // one per live stroke
  std::vector<std::size_t> text_slots;                     // one per live text
  std::optional<std::size_t> pen_slot;

  // The page areas at or above a slot: what a thing drawn there stays out of.
  std::vector<gui::Bounds> pages_from(std::size_t slot) const {
    std::vector<gui::Bounds> out;
    for (const auto& [at, rect] : pages)
      if (at >= slot) out.push_back(rect);
    return out;
  }
};

void BoardPainter::paint_label(gui::Window& window, gui::Point at, std::string_view text) {
  QPainter& p = window.painter();
  p.save();
  QFont font(QStringLiteral("Segoe UI"));
  font.setPixelSize(12);
  font.setWeight(QFont::Normal);
  p.setFont(font);
  p.setPen(QColor::fromRgb(0xC5D3CA));
  p.drawText(QRectF(at.x, at.y, 10000, 18), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
             QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  p.restore();
  window.count_paint();
}

gui::Bounds Board::to_window(const Rect& r) const {
  const float z = model.zoom;
  return {{r.position.x * z + model.pan.x + bounds.origin.x,
           r.position.y * z + model.pan.y + bounds.origin.y},
          {r.size.x * z, r.size.y * z}};
}

const PageIndex& Board::object_index() const {
  page_index_.update(model.doc);
  return page_index_;
}

std::vector<VisibleObject> Board::visible_objects() const {
  std::vector<VisibleObject> out;
  const float left = bounds.origin.x;
  const float top = bounds.origin.y;
  const float right = left + bounds.size.width;
  const float bottom = top + bounds.size.height;
  // Only the objects on the pages the board shows are tested; any other zoom reads them all.
  const PageIndex& index = object_index();
  const float z = model.zoom;
  std::vector<std::size_t> near;
  if (z > 0 && std::isfinite(z)) {
    near = index.near_rows(model.doc, (top - model.pan.y - bounds.origin.y) / z,
                           (bottom - model.pan.y - bounds.origin.y) / z);
  } else {
    near.resize(model.doc.objects.size());
    for (std::size_t i = 0; i < near.size(); ++i) near[i] = i;
  }
  out.reserve(near.size());
  for (std::size_t i : near) {
    const SceneObject& object = model.doc.objects[i];
    auto r = model.doc.frame(object);
    if (!r) continue;
    const gui::Bounds s = to_window(*r);
    if (s.right() >= left && s.bottom() >= top && s.left() <= right && s.top() <= bottom) {
      out.push_back({&object, *r});
    }
  }
  return out;
}

std::size_t BoardPainter::overlay_slot(const std::vector<VisibleObject>& visible,
                                       const IdSet& leading_pictures, std::optional<Id> parent) {
  const std::size_t n = visible.size();
  if (parent) {
    for (std::size_t i = 0; i < n; ++i) {
      if (!(visible[i].object->id == *parent)) continue;
      std::size_t slot = i + 1;
      while (slot < n && visible[slot].object->attachment &&
             visible[slot].object->attachment->parent == *parent) {
        ++slot;
      }
      return slot;
    }
    return n;
  }
  for (std::size_t i = 0; i < n; ++i) {
    const SceneObject& o = *visible[i].object;
    if (!o.is_annotation() && !leading_pictures.contains(o.id)) return i;
  }
  return n;
}

void Board::paint_frame(gui::Bounds next, gui::Window& window, Cx& cx) {
  if (differs(next.size.width, bounds.size.width) ||
      differs(next.size.height, bounds.size.height)) {
    cx.emit(BoardResized{});
  }
  const bool resized =
      differs(model.viewport.x, next.size.width) || differs(model.viewport.y, next.size.height);
  bounds = next;
  model.viewport = {next.size.width, next.size.height};
  // A fixed frame stays fitted to the board as the board changes size.
  if (resized && model.followed) model.show_viewport(*model.followed);
  model.clamp_pan();

  // Page windows go to this frame's places before the pass that draws around them, so no frame
  // shows board drawing through a page window's new area.
  media_.place_pages(*this, painter_, window, cx);
  // The model is settled for this frame: the painter reads it and changes only its own caches.
  painter_.paint(*this, window, cx);
}

void BoardPainter::paint(Board& board, gui::Window& window, Cx& cx) {
  const SceneModel& model = board.model;
  const VisibleLayout& layout = visible_layout(board);
  const std::vector<VisibleObject>& visible = layout.visible;
  for (std::size_t i : layout.pdfs) {
    const VisibleObject& v = visible[i];
    for (const PdfPageRect& page : model.doc.pdf_pages_on_board(*v.object)) {
      SceneObject shown = *v.object;
      shown.as<PdfContent>()->page = page.page;
      board.pictures().request_page_image(shown, cx);
    }
  }
  const live::Previews& live = board.previews();
  ScenePaint frame{layout, visible, board.media().page_areas(board, visible), {}, {}, {}};
  auto slot_of = [&](const std::optional<Attachment>& at) {
    return at ? overlay_slot(visible, layout.leading, at->parent) : layout.free_slot;
  };
  for (const LiveStrokePreview& stroke : live.strokes) {
    frame.stroke_slots.push_back(
        stroke.parent ? overlay_slot(visible, layout.leading, stroke.parent) : layout.free_slot);
  }
  if (const auto* ink = std::get_if<gesture::Ink>(&model.gesture))
    frame.pen_slot = slot_of(ink->attachment);
  for (const LiveTextPreview& text : live.texts)
    frame.text_slots.push_back(slot_of(text.object.attachment));
  ink_.tiled_ids.begin_frame();
  ink_.tile_paints = 0;
  ink_.fallback_paints = 0;
  ink_.groups_planned = 0;
  window.with_content_mask(board.bounds, [&] { paint_scene(board, frame, window, cx); });
  ink_.tiled_ids.end_frame();
  board.floating_controls.assign(board.overlay_rects->begin(), board.overlay_rects->end());
  board.overlay_rects->clear();
  evict_rasters(board, cx.app());
  ink_tiles::release_unused(ink_);
  drop_gone_meshes(board);
  evict_idle_tiles(board, cx);
  ++counts_.draws;
  ++counts_.frames;
}

void BoardPainter::paint_scene(Board& board, const ScenePaint& frame, gui::Window& window, Cx& cx) {
  const SceneModel& model = board.model;
  const live::Previews& live = board.previews();
  // No board colour under a page window: whatever is there shows through its cut-outs.
  std::vector<gui::Bounds> all_pages;
  for (const auto& page : frame.pages) all_pages.push_back(page.second);
  for (const gui::Bounds& part : visible_rects(board.bounds, all_pages))
    fill(window, part, kBoardBackground);
  const std::size_t n = frame.visible.size();
  // The things in progress drawn below the object at their slot.
  std::vector<std::size_t> overlays = frame.stroke_slots;
  overlays.insert(overlays.end(), frame.text_slots.begin(), frame.text_slots.end());
  if (frame.pen_slot) overlays.push_back(*frame.pen_slot);
  overlays.push_back(n);
  std::ranges::sort(overlays);
  auto paint_overlays = [&](std::size_t i) {
    const std::vector<gui::Bounds> occluders = frame.pages_from(i);
    for (std::size_t k = 0; k < live.strokes.size(); ++k)
      if (frame.stroke_slots[k] == i) paint_live_stroke(board, live.strokes[k], occluders, window);
    if (frame.pen_slot == i) paint_pen_stroke(board, occluders, window);
    for (std::size_t k = 0; k < live.texts.size(); ++k)
      if (frame.text_slots[k] == i)
        paint_live_text_parts(board, live.texts[k], occluders, window, cx);
  };
  // Ink drawn with its group elsewhere paints nothing at its own index, unless it is the picked
  // object, whose marks go right after it.
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t picked = kNone;
  if (model.picked) {
    if (const SceneObject* o = model.doc.get(*model.picked); o && o->as<InkContent>()) {
      for (std::size_t i = 0; i < n && picked == kNone; ++i)
        if (frame.visible[i].object == o) picked = i;
    }
  }
  const std::vector<std::size_t>& painted = frame.layout.painted;
  std::size_t next_painted = 0, next_overlay = 0;
  for (;;) {
    std::size_t i = overlays[next_overlay];
    if (next_painted < painted.size()) i = std::min(i, painted[next_painted]);
    i = std::min(i, picked);
    if (overlays[next_overlay] == i) {
      paint_overlays(i);
      while (overlays[next_overlay] == i && i < n) ++next_overlay;
    }
    if (i == n) break;
    paint_object(board, frame, i, window, cx);
    if (next_painted < painted.size() && painted[next_painted] == i) ++next_painted;
    if (picked == i) picked = kNone;
  }
  paint_selection(board, window);
}

void BoardPainter::paint_object(Board& board, const ScenePaint& frame, std::size_t index,
                                gui::Window& window, Cx& cx) {
  const SceneModel& model = board.model;
  const gui::Bounds& bounds = board.bounds;
  const pages::PageCache& pages = board.pictures().cache();
  const VisibleObject& v = frame.visible[index];
  const SceneObject& o = *v.object;
  gui::Bounds clip = bounds;
  if (auto parent = model.doc.attachment_clip(o.attachment))
    clip = board.to_window(*parent).intersect(bounds);
  const gui::Bounds at = board.to_window(v.bounds);
  // The whole group is drawn at its last visible ink object, from tiles where it can be.
  std::optional<ink_tiles::InkPlan> ink_plan;
  if (o.as<InkContent>()) {
    const ink_tiles::InkGroupKey group = ink_tiles::group_of(o);
    if (auto members = frame.layout.groups.find(group);
        members != frame.layout.groups.end() && members->second.back() == index) {
      ink_plan = ink_tiles::paint(board, group, frame.visible, members->second, clip, window, cx);
    }
    // Drawn with its group; only the picked stroke's marks are left to draw in its own place.
    if (!ink_plan && !(model.picked && *model.picked == o.id)) return;
  }
  auto draw = [&] {
    if (const auto* picture = o.as<ImageContent>()) {
      auto image = pages.images.find(picture->resource);
      fill(window, at, kMediaBackground);
      if (image != pages.images.end() && image->second) {
        const gui::Image& picture_image = image->second;
        paint_picture(board,
                      fit_image(at, static_cast<float>(picture_image->width()),
                                static_cast<float>(picture_image->height())),
                      picture_image, window, cx);
      } else if (board.locks().shared_ids.contains(o.id)) {
        // A shared picture still downloading; a local one without an image stays dark.
        fill(window, at, kPictureLoading);
        paint_label(window, {at.origin.x + 12, at.origin.y + 20}, "正在加载…");
      }
    } else if (const auto* pdf = o.as<PdfContent>()) {
      window.with_content_mask(at, [&] {
        fill(window, at, kMediaBackground);
        for (const PdfPageRect& page : model.doc.pdf_pages_on_board(o)) {
          // The sheet first: a page still rendering shows blank, never the board through it.
          const gui::Bounds pa = board.to_window(page.rect);
          fill(window, pa, kPageSheet);
          auto image = pages.page_images.find(PageKey{pdf->document, page.page});
          if (image != pages.page_images.end() && image->second.image) {
            paint_picture(board, pa, image->second.image, window, cx);
            ++counts_.pdf_page_paints;
          }
        }
      });
    } else if (o.as<InkContent>()) {
      if (ink_plan) ink_tiles::paint_plan(board, *ink_plan, frame.visible, window);
    } else if (o.as<TextContent>()) {
      const bool live = std::ranges::any_of(
          board.previews().texts, [&](const LiveTextPreview& t) { return t.object.id == o.id; });
      if (!board.texts().editing(o.id) && !live)
        TextWriting::paint(board, o, v.bounds.position.x, v.bounds.position.y, v.bounds.size.x,
                           std::nullopt, window, cx);
    } else if (o.as<VideoContent>() || o.as<WebContent>()) {
      paint_media(board, o, at, window);
    } else {
      fill(window, at, kMediaPlaceholder);
    }
    paint_selection_marks(board, v, window);
  };
  // Only the pages above the object cover it.
  for (const gui::Bounds& part : visible_rects(clip, frame.pages_from(index + 1)))
    window.with_content_mask(part, draw);
}

void BoardPainter::paint_live_stroke(Board& board, const LiveStrokePreview& stroke,
                                     const std::vector<gui::Bounds>& occluders,
                                     gui::Window& window) {
  const SceneModel& model = board.model;
  // The committed object has arrived and is drawn in its place.
  if (model.doc.get(stroke.id)) return;
  if (!(stroke.base_size.x > 0) || !(stroke.base_size.y > 0)) return;
  gui::Bounds clip = board.bounds;
  if (const SceneObject* parent = stroke.parent ? model.doc.get(*stroke.parent) : nullptr) {
    clip = clip.intersect(board.to_window(model.doc.frame(*parent).value_or(parent->frame)))
               .intersect(board.to_window(stroke.anchor));
  }
  for (const gui::Bounds& part : visible_rects(clip, occluders)) {
    window.with_content_mask(part, [&] {
      ink_paint::stroke_mesh(board, stroke.points, stroke.color, stroke.width, stroke.anchor,
                             stroke.base_size, window);
    });
  }
  ++counts_.live_paints;
}

void BoardPainter::paint_live_text_parts(Board& board, const LiveTextPreview& entry,
                                         const std::vector<gui::Bounds>& occluders,
                                         gui::Window& window, Cx& cx) {
  const SceneDocument& doc = board.model.doc;
  gui::Bounds clip = board.bounds;
  if (const auto& at = entry.object.attachment) {
    if (const SceneObject* parent = doc.get(at->parent))
      clip = clip.intersect(board.to_window(doc.frame(*parent).value_or(parent->frame)));
  }
  for (const gui::Bounds& part : visible_rects(clip, occluders))
    window.with_content_mask(part, [&] { paint_live_text(board, entry, window, cx); });
}

const VisibleLayout& BoardPainter::visible_layout(const Board& board) {
  const SceneModel& model = board.model;
  VisibleLayout::Source source =
      VisibleLayout::Source::of(model.doc, model.pan, model.zoom, board.bounds);
  if (layout_.source && *layout_.source == source) return layout_;
  layout_.visible = board.visible_objects();
  layout_.leading = board.object_index().background_images(model.doc);
  layout_.index();
  layout_.source = std::move(source);
  return layout_;
}

void BoardPainter::evict_idle_tiles(const Board& board, Cx& cx) {
  gui::App& app = cx.app();
  const std::size_t held = ink_.tiles.size();
  const auto drop = [&](const gui::Image& image) { app.drop_image(image->id()); };
  ink_tiles::evict_idle_tiles(ink_.tiles, cx.foreground().now(), drop);
  ink_tiles::evict_idle_drafts(ink_.drafts, cx.foreground().now(), drop);
  if (ink_.tiles.size() != held || ink_.shown.size() > ink_.tiles.size()) {
    std::erase_if(ink_.shown, [&](const auto& e) {
      const ink_tiles::TileSpot& spot = e.first;
      return !ink_.tiles.contains(
          {spot.group, e.second.content, spot.scale_bits, spot.column, spot.row});
    });
  }
  if (ink_.tiles.size() != held) {
    // A settled plan also holds its strokes' point lists: it goes with its first tile.
    std::erase_if(ink_.settled_plans, [&](const auto& e) {
      return std::ranges::any_of(e.second.tiles,
                                 [&](const auto& t) { return !ink_.tiles.contains(t.first); });
    });
  }
  // Every group planned this frame has ink; only when others are held is the board searched.
  if (ink_.settle.size() <= ink_.groups_planned) return;
  const PageIndex& index = board.object_index();
  std::erase_if(ink_.settle, [&](const auto& e) { return !index.has_ink_group(e.first); });
}

void BoardPainter::drop_gone_meshes(const Board& board) {
  const SceneModel& model = board.model;
  // Entries whose object went are never painted (ids are not reused), only held. The ids the
  // document's changes touched since the last sweep say which may have gone; a whole sweep only
  // when the log cannot say (another list, or one older than the log keeps).
  const ObjectList& objects = model.doc.objects;
  if (auto changed = objects.changed_since(ink_.meshes_swept)) {
    for (const Id& id : *changed) {
      if (model.doc.get(id)) continue;
      ink_.readiness_drops += ink_.meshes.erase(id) + ink_.tessellations.erase(id);
      ink_.released.erase(id);
    }
  } else {
    ink_.readiness_drops +=
        std::erase_if(ink_.meshes, [&](const auto& e) { return !model.doc.get(e.first); });
    ink_.readiness_drops +=
        std::erase_if(ink_.tessellations, [&](const auto& e) { return !model.doc.get(e.first); });
    std::erase_if(ink_.released, [&](const Id& id) { return !model.doc.get(id); });
  }
  ink_.meshes_swept = objects.cursor();
}

void BoardPainter::paint_pen_stroke(Board& board, const std::vector<gui::Bounds>& occluders,
                                    gui::Window& window) {
  const SceneModel& model = board.model;
  const auto* ink = std::get_if<gesture::Ink>(&model.gesture);
  if (!ink || PELU_FAULT("pen_stroke_unpainted")) return;
  Rect area = make_rect(0, 0, 1, 1);
  Vec2 base{1, 1};
  if (ink->mapping) {
    area = ink->mapping->area;
    base = ink->mapping->base_size;
  }
  gui::Bounds clip = board.bounds;
  if (ink->attachment) {
    if (const SceneObject* parent = model.doc.get(ink->attachment->parent)) {
      clip = clip.intersect(board.to_window(model.doc.frame(*parent).value_or(parent->frame)))
                 .intersect(board.to_window(area));
    }
  }
  // The stroke in progress changes every frame: tessellated afresh, never cached.
  for (const gui::Bounds& part : visible_rects(clip, occluders)) {
    window.with_content_mask(part, [&] {
      ink_paint::stroke_mesh(board, ink->points, ink->color, ink->width, area, base, window);
    });
  }
}

}  // namespace scene
