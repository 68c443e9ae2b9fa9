// Pointer gestures: what a press starts, what moves do and what the release records.
#include <algorithm>
#include <cmath>

#include "core/scene/model.hpp"

namespace scene {

namespace {

constexpr float kMinSide = 12.0f;
constexpr float kMaxSide = 4000.0f;
constexpr float kGripTolerance = 7.0f;     // screen pixels
constexpr float kSelectionSlack = 6.0f;    // screen pixels
constexpr float kMinWindowWidth = 160.0f;  // screen pixels

float clamp_side(float v) {
  return std::min(std::max(v, kMinSide), kMaxSide);
}

// Scales the offset from the area's corner by base size over area size. With an area 200 wide at x
// = 100 that spans 400 local units, board x 150 maps to 100. The area's sides are divisors, so
// they must not be zero.
Vec2 map_into(const gesture::InkMapping& m, Vec2 b) {
  return {(b.x - m.area.position.x) * m.base_size.x / m.area.size.x,
          (b.y - m.area.position.y) * m.base_size.y / m.area.size.y};
}

// The edge opposite the grip stays in place. Dragging the left edge of a frame at x 10 from width
// 100 to 60 moves x to 50, so the right edge stays at 110.
Rect place_resized(const Rect& r, float w, float h, Grip g) {
  return make_rect(g.horizontal < 0 ? r.position.x + (r.size.x - w) : r.position.x,
                   g.vertical < 0 ? r.position.y + (r.size.y - h) : r.position.y, w, h);
}

// Resize by the pointer delta d along the gripped edges; corners keep the aspect.
Rect free_resize(const Rect& r, Vec2 d, Grip g) {
  const float w = r.size.x;
  const float h = r.size.y;
  // The grip's sign turns an outward drag into growth: d.x = -20 on the left edge (-1) adds 20 to
  // the width.
  const Vec2 c{clamp_side(w + d.x * g.horizontal), clamp_side(h + d.y * g.vertical)};
  // A side that is not gripped keeps its exact size, even when that lies outside the clamp range.
  float nw = g.horizontal != 0 ? c.x : w;
  float nh = g.vertical != 0 ? c.y : h;
  if (g.horizontal != 0 && g.vertical != 0) {
    // hi lets the longer side reach kMaxSide and lo stops the shorter one at kMinSide. The 1.0f in
    // lo keeps a frame already thinner than 12 from being forced to grow, and taking hi into lo
    // keeps the two bounds from crossing.
    const float hi = kMaxSide / std::max(w, h);
    const float lo = std::min({kMinSide / std::min(w, h), 1.0f, hi});
    const float kw = c.x / w;
    const float kh = c.y / h;
    // The side with the larger relative change sets the factor for both. A 100 by 50 frame with
    // candidates 120 and 55 has kw 1.2 and kh 1.1, so it becomes 120 by 60.
    float k = std::fabs(kh - 1) < std::fabs(kw - 1) ? kw : kh;
    k = std::min(std::max(k, lo), hi);
    nw = std::min(w * k, kMaxSide);
    nh = std::min(h * k, kMaxSide);
  }
  return place_resized(r, nw, nh, g);
}

// Resizes to aspect a (width over height) from one driving side: the height when only a vertical
// edge is gripped, or at a corner when its relative change is at least as large, otherwise the
// width. The other side follows even when its edge is not gripped.
Rect fixed_aspect_resize(const Rect& r, Vec2 d, Grip g, float a) {
  const float w = r.size.x;
  const float h = r.size.y;
  const Vec2 c{w + d.x * g.horizontal, h + d.y * g.vertical};
  const bool by_height =
      g.horizontal == 0 || (g.vertical != 0 && std::fabs(c.x / w - 1) <= std::fabs(c.y / h - 1));
  // Both limits are put in terms of the width. With a = 2 the width runs from 24 to 4000, which
  // holds the height between 12 and 2000.
  const float lo = std::max(kMinSide * a, kMinSide);
  const float hi = std::min(kMaxSide * a, kMaxSide);
  // For extreme aspects the bounds cross; such a frame keeps its size.
  if (!(lo <= hi)) return r;
  const float nw = std::min(std::max(by_height ? c.y * a : c.x, lo), hi);
  return place_resized(r, nw, nw / a, g);
}

// Gathers the ids that undo and redo entries mention, in either direction, so commit_erase can
// tell which pieces a history step could still bring back.
IdSet ids_in_history(const SceneDocument& doc) {
  IdSet ids;
  auto add_all = [&](const std::vector<IndexedObject>& items) {
    for (const auto& item : items) ids.insert(item.object.id);
  };
  for (const auto* list : {&doc.undo_list, &doc.redo_list}) {
    for (const SceneEdit& entry : *list) {
      std::visit(
          [&](const auto& e) {
            using T = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<T, edit::Add>) {
              ids.insert(e.object.id);
            } else if constexpr (std::is_same_v<T, edit::Remove>) {
              add_all(e.objects);
            } else if constexpr (std::is_same_v<T, edit::SetFrame>) {
              ids.insert(e.id);
            } else if constexpr (std::is_same_v<T, edit::Move>) {
              for (const auto& c : e.changes) ids.insert(c.id);
            } else if constexpr (std::is_same_v<T, edit::Erase>) {
              add_all(e.removed);
              add_all(e.added);
            } else if constexpr (std::is_same_v<T, edit::Change>) {
              ids.insert(e.before.id);
            } else {
              ids.insert(e.before.begin(), e.before.end());
              ids.insert(e.after.begin(), e.after.end());
            }
          },
          entry);
    }
  }
  return ids;
}

}  // namespace

// Only the key is tested, so a touched object counts whatever parts of it are kept. Every other
// kind of gesture gives false.
bool Gesture::erases_object(const Id& id) const {
  const auto* erase = std::get_if<gesture::Erase>(this);
  return erase && erase->pass.hits.contains(id);
}

// The gesture in progress ends first, so its edit is recorded before this press reads the
// document. A press with a non-finite coordinate still ends the old gesture but starts no new one.
void SceneModel::pointer_down(float x, float y) {
  finish_gesture();
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  const Vec2 b = to_board({x, y});
  switch (tool) {
    case Tool::Pen: {
      gesture::Ink ink;
      const SceneObject* target = nullptr;
      if (auto hit = doc.object_at(b, false)) target = doc.get(*hit);
      if (target) {
        Attachment at{std::nullopt, target->id, target->frame.size};
        Rect area = target->frame;
        if (const auto* pdf = target->as<PdfContent>()) {
          const auto pages = doc.pdf_pages_on_board(*target);
          auto page = std::find_if(pages.begin(), pages.end(),
                                   [&](const PdfPageRect& p) { return contains_point(p.rect, b); });
          // Between the pages of a reading view nothing is drawn.
          if (page == pages.end() || !pdf->page_sizes || page->page >= pdf->page_sizes->size()) {
            return;
          }
          // A stroke on a PDF belongs to the page under the press: it is mapped through that
          // page's rectangle to the page's own size, not through the frame of the whole object.
          // The range check above guards this index.
          at.page = page->page;
          at.base_size = (*pdf->page_sizes)[static_cast<std::size_t>(page->page)];
          area = page->rect;
        } else if (target->as<WebContent>()) {
          // The stroke takes the page listed for this object in web_pages; without an entry its
          // page stays unset.
          if (auto shown = doc.web_pages.find(target->id); shown != doc.web_pages.end()) {
            at.page = shown->second;
          }
        }
        ink.attachment = at;
        // The area is fixed at the press. refresh_stroke_parent compares it with the parent's
        // current area and ends the stroke when they differ, so one stroke never mixes two
        // mappings.
        ink.mapping = gesture::InkMapping{area, at.base_size};
      }
      const Vec2 p0 = ink.mapping ? map_into(*ink.mapping, b) : b;
      ink.points = {p0};
      // The id is made at the press, and finish_gesture gives the same one to the finished object.
      ink.id = base::Uuid::new_v4();
      if (rectangle) ink.rectangle_start = p0;
      ink.color = pen_color;
      ink.width = pen_width;
      gesture = std::move(ink);
      return;
    }
    case Tool::Eraser:
      picked.reset();
      // Dividing by zoom keeps the eraser the same size on screen: a width of 20 at zoom 2 becomes
      // 10 board units. The press adds no point to the pass; points arrive through erase_to, and
      // pointer_move ignores this gesture.
      gesture = gesture::Erase{EraserPass(eraser_width / zoom)};
      return;
    case Tool::Text:
      return;
    case Tool::Select: {
      Grip grip;
      const float t = kGripTolerance / zoom;
      // Edges can be gripped only on an annotation that is already picked. A first press on an
      // object therefore picks it and starts a plain move, even near its edge.
      if (const SceneObject* current = picked ? doc.get(*picked) : nullptr;
          current && current->is_annotation()) {
        if (auto r = doc.frame(*current); r && contains_point(grown(*r, t), b)) {
          const auto top = doc.object_at(b, true);
          // Another object on top at this point takes the press instead. Finding none is fine,
          // because the grip zone reaches t beyond the frame.
          if (!top || *top == current->id) {
            auto edge = [t](float v, float lo, float hi) -> std::int8_t {
              // On a side so short that both edges are within reach, the left or top one wins.
              if (std::fabs(v - lo) <= t) return -1;
              if (std::fabs(v - hi) <= t) return 1;
              return 0;
            };
            grip.horizontal = edge(b.x, r->position.x, r->right());
            grip.vertical = edge(b.y, r->position.y, r->bottom());
            grip.active = grip.horizontal != 0 || grip.vertical != 0;
          }
        }
      }
      if (!grip.active) {
        // The result is stored even when nothing is hit, so a press on empty board clears the
        // pick.
        picked = doc.object_at(b, true);
        if (!picked) return;
      }
      const SceneObject* object = doc.get(*picked);
      const auto r = object ? doc.frame(*object) : std::nullopt;
      if (!r) return;
      const Rect& f = object->frame;
      // The scale is stored frame units per board unit. A frame stored 200 wide but shown 50 wide
      // on the board gives 4, so a drag of 10 board units shifts the stored x by 40.
      gesture = gesture::MoveOne{false,      f.size.x / f.size.y,
                                 object->id, f,
                                 b,          Vec2{f.size.x / r->size.x, f.size.y / r->size.y},
                                 grip};
      return;
    }
    case Tool::Pan:
      if (!following()) gesture = gesture::Pan{{x, y}, pan};
      return;
    case Tool::BoxSelect: {
      picked.reset();
      const auto bounds = selection_bounds();
      // A press inside the selection's bounds, widened by the slack, drags the whole selection. A
      // press elsewhere drops the selection and starts a new box.
      if (bounds && contains_point(grown(*bounds, kSelectionSlack / zoom), b)) {
        gesture::MoveSet move;
        move.start = b;
        for (const Id& id : selection) {
          const SceneObject* object = doc.get(id);
          const auto r = object ? doc.frame(*object) : std::nullopt;
          // Ids whose object is gone or has no board frame get no entry, so the move leaves them
          // where they are.
          if (!r) continue;
          const Rect& f = object->frame;
          move.entries.push_back({id, f, {f.size.x / r->size.x, f.size.y / r->size.y}});
        }
        gesture = std::move(move);
        return;
      }
      selection.clear();
      gesture = gesture::SelectBox{b, b};
      return;
    }
  }
}

// Moves are worked out from the start frame and the whole offset since the press, not from the
// last position, so rounding does not build up and returning to the start point restores the
// position. The frames change in the document at once; finish_gesture later records the whole drag
// as one edit.
void SceneModel::pointer_move(float x, float y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  const Vec2 s{x, y};
  const Vec2 b = to_board(s);
  if (auto* ink = std::get_if<gesture::Ink>(&gesture)) {
    const Vec2 p = ink->mapping ? map_into(*ink->mapping, b) : b;
    if (const auto& r = ink->rectangle_start) {
      // Back at the start corner the list shrinks to one point, which finish_gesture drops as a
      // tap. Otherwise five points visit the corners and close on the first.
      if (p == *r) {
        ink->points = {*r};
      } else {
        ink->points = {*r, {p.x, r->y}, p, {r->x, p.y}, *r};
      }
    } else if (ink->points.empty() || !(ink->points.back() == p)) {
      ink->points.push_back(p);
    }
  } else if (auto* box = std::get_if<gesture::SelectBox>(&gesture)) {
    box->current = b;
  } else if (auto* set = std::get_if<gesture::MoveSet>(&gesture)) {
    const Vec2 d{b.x - set->start.x, b.y - set->start.y};
    for (const auto& entry : set->entries) {
      if (SceneObject* object = doc.objects.find_mut(entry.id)) {
        object->frame.position = {entry.start_frame.position.x + entry.factor.x * d.x,
                                  entry.start_frame.position.y + entry.factor.y * d.y};
      }
    }
    // These frames are written without record(), so the revision has to be raised here.
    ++doc.revision;
  } else if (auto* one = std::get_if<gesture::MoveOne>(&gesture)) {
    SceneObject* object = doc.objects.find_mut(one->id);
    if (!object) return;
    // Scaling the offset first makes the side limits of a resize apply to stored frame units, not
    // to board units.
    const Vec2 d{(b.x - one->start.x) * one->scale.x, (b.y - one->start.y) * one->scale.y};
    if (one->grip.active) {
      object->frame = one->keep_aspect
                          ? fixed_aspect_resize(one->start_frame, d, one->grip, one->aspect)
                          : free_resize(one->start_frame, d, one->grip);
    } else {
      object->frame.position = {one->start_frame.position.x + d.x,
                                one->start_frame.position.y + d.y};
    }
    ++doc.revision;
  } else if (auto* drag = std::get_if<gesture::Pan>(&gesture)) {
    // The pan is measured from the press. Once clamp_pan holds the view at a limit, the pointer
    // must come back over the excess distance before the view moves again.
    pan = {s.x - drag->start.x + drag->start_pan.x, s.y - drag->start.y + drag->start_pan.y};
    clamp_pan();
  } else if (auto* window = std::get_if<gesture::WindowDrag>(&gesture)) {
    move_window(*window, s);
  }
}

// Works in screen pixels: the start frame is converted by window_rect, moved or resized, clamped
// to the view and stored through to_window_frame. Window changes raise the revision but are not
// recorded for undo.
void SceneModel::move_window(const gesture::WindowDrag& drag, Vec2 s) {
  const Rect r0 = window_rect(drag.start_frame);
  const Vec2 d{s.x - drag.start.x, s.y - drag.start.y};
  Rect r = r0;
  if (!drag.grip.resize) {
    r.position = {r0.position.x + d.x, r0.position.y + d.y};
  } else {
    const Rect area = visible_area();
    const float a = r0.size.x / std::max(r0.size.y, 1.0f);
    const Grip edges{true, drag.grip.horizontal, drag.grip.vertical};
    // Only the width of the free resize is used; the height follows from the aspect below.
    float w = free_resize(r0, d, edges).size.x;
    // The width is also capped by the height it implies: in an 800 by 600 area with a = 0.5, the
    // height allows only 300. The minimum width comes after this and so wins over the cap, but it
    // never asks for more than the area's width.
    w = std::min({w, area.size.x, area.size.y * a});
    w = std::max(w, std::min(area.size.x, kMinWindowWidth));
    const float h = w / a;
    r = make_rect(drag.grip.horizontal == -1 ? r0.right() - w : r0.position.x,
                  drag.grip.vertical == -1 ? r0.bottom() - h : r0.position.y, w, h);
  }
  r = clamp_to_view(r);
  auto it = std::find_if(doc.windows.begin(), doc.windows.end(),
                         [&](const SceneWindow& w) { return w.id == drag.window; });
  // A window that was closed during the drag is simply left out.
  if (it == doc.windows.end()) return;
  it->frame = to_window_frame(r);
  ++doc.revision;
}

// Takes the gesture out and leaves Idle before acting on it. Ink and erase change the document
// here, while moves and resizes were already applied by pointer_move and are only recorded. Idle,
// pan and window drags need no closing step, so a call without an open gesture does nothing.
void SceneModel::finish_gesture() {
  Gesture done = std::exchange(gesture, gesture::Idle{});
  if (auto* ink = std::get_if<gesture::Ink>(&done)) {
    if (ink->rectangle_start && ink->points.size() == 1) return;  // a tap in rectangle mode
    float min_x = INFINITY, min_y = INFINITY, max_x = -INFINITY, max_y = -INFINITY;
    for (Vec2 p : ink->points) {
      if (!std::isnan(p.x)) min_x = std::min(min_x, p.x), max_x = std::max(max_x, p.x);
      if (!std::isnan(p.y)) min_y = std::min(min_y, p.y), max_y = std::max(max_y, p.y);
    }
    // With no point to measure, the bounds keep their infinite start values and this comparison
    // fails, so no object is added.
    if (!(min_x <= max_x) || !(min_y <= max_y)) return;  // no usable point
    // The pad covers half the line width plus a margin of 2. Width 4 with points from x 10 to 30
    // gives pad 4, origin 6 and extent 28; a single dot still gets a frame of 8 by 8.
    const float pad = 0.5f * ink->width + 2;
    const Vec2 origin{min_x - pad, min_y - pad};
    const Vec2 extent{max_x - min_x + 2 * pad, max_y - min_y + 2 * pad};
    std::vector<Vec2> points;
    points.reserve(ink->points.size());
    // Stored points are relative to the frame's corner, so moving the object later changes only
    // its frame.
    for (Vec2 p : ink->points) points.push_back({p.x - origin.x, p.y - origin.y});
    doc.add_object(
        SceneObject{ink->attachment, "笔迹",
                    InkContent{make_points(std::move(points)), extent, ink->color, ink->width},
                    ink->id, Rect{origin, extent}});
  } else if (auto* box = std::get_if<gesture::SelectBox>(&done)) {
    // The corners are sorted, so a box dragged up or to the left still has a non-negative size.
    const Rect r = make_rect(
        std::min(box->start.x, box->current.x), std::min(box->start.y, box->current.y),
        std::fabs(box->current.x - box->start.x), std::fabs(box->current.y - box->start.y));
    selection = doc.ids_in_rect(r);
  } else if (auto* set = std::get_if<gesture::MoveSet>(&done)) {
    edit::Move move;
    for (const auto& entry : set->entries) {
      const SceneObject* object = doc.get(entry.id);
      // Objects back at their start frame are left out, so a click without movement makes no undo
      // step.
      if (object && !(object->frame == entry.start_frame)) {
        move.changes.push_back({entry.id, entry.start_frame, object->frame});
      }
    }
    if (!move.changes.empty()) doc.record(std::move(move));
  } else if (auto* one = std::get_if<gesture::MoveOne>(&done)) {
    const SceneObject* object = doc.get(one->id);
    if (object && !(object->frame == one->start_frame)) {
      doc.record(edit::SetFrame{one->id, one->start_frame, object->frame});
    }
  } else if (auto* erase = std::get_if<gesture::Erase>(&done)) {
    commit_erase(erase->pass);
  }
}

// Replaces each hit object, at its place in the list, with one new object per kept interval, and
// records the whole pass as a single edit. A hit with no kept interval leaves nothing behind.
void SceneModel::commit_erase(const EraserPass& pass) {
  // Sources are kept only for pieces that still exist or that history can bring back.
  const IdSet in_history = ids_in_history(doc);
  // This runs even for a pass that hit nothing. The history was read before record() below clears
  // the redo list, so sources known only to redo last until a later pass.
  std::erase_if(doc.piece_sources, [&](const auto& entry) {
    return !doc.objects.index_of(entry.first) && !in_history.contains(entry.first);
  });
  if (pass.hits.empty()) return;

  std::vector<SceneObject> next;
  next.reserve(doc.objects.size());
  edit::Erase erase;
  // The ids from before the pass let undo give every object its old place back.
  erase.order = doc.objects.ids();
  for (std::size_t i = 0; i < doc.objects.size(); ++i) {
    const SceneObject& object = doc.objects[i];
    auto hit = pass.hits.find(object.id);
    if (hit == pass.hits.end()) {
      next.push_back(object);
      continue;
    }
    for (const Interval& kept : hit->second) {
      auto piece = eraser::make_piece(object, kept.from, kept.to);
      if (!piece) continue;
      doc.piece_sources[piece->object.id] = {piece->source, piece->from, piece->to, piece->offset};
      // An added index counts in the new list, so it must be read before the push; a removed index
      // counts in the old list. order_after and step_exchange rely on this.
      erase.added.push_back({next.size(), piece->object});
      next.push_back(std::move(piece->object));
    }
    erase.removed.push_back({i, object});
  }
  doc.objects.assign(std::move(next));
  // When no hit matched an object in the document, the list is rebuilt unchanged and no undo step
  // is made.
  if (!erase.removed.empty()) doc.record(std::move(erase));
}

// The open gesture is finished under the old tool. Choosing the current tool again keeps the
// selection, but rectangle mode is always left, so choosing the pen returns to freehand.
void SceneModel::set_tool(Tool next) {
  finish_gesture();
  if (next != tool) selection.clear();
  tool = next;
  rectangle = false;
}

// Rectangle mode is the pen with a flag set, so coming from the freehand pen keeps the selection.
void SceneModel::select_rectangle_tool() {
  finish_gesture();
  if (tool != Tool::Pen) selection.clear();
  tool = Tool::Pen;
  rectangle = true;
}

// Starts the same gesture as a press with the select tool, but for a given object and grip: there
// is no hit test, and the tool and the pick stay as they are. The point is in screen coordinates.
void SceneModel::begin_object_drag(const Id& id, float x, float y, Grip grip) {
  finish_gesture();
  // Looked up only after finish_gesture, which may change the object list and leave an earlier
  // pointer dangling.
  const SceneObject* object = doc.get(id);
  if (!object) return;
  const auto r = doc.frame(*object);
  if (!r) return;
  const Rect& f = object->frame;
  gesture =
      gesture::MoveOne{false, f.size.x / f.size.y, id,
                       f,     to_board({x, y}),    Vec2{f.size.x / r->size.x, f.size.y / r->size.y},
                       grip};
}

// Returns false without an open eraser pass or for a non-finite point. The strokes themselves are
// replaced only when finish_gesture commits the pass.
bool SceneModel::erase_to(float x, float y, const Erasable& erasable) {
  auto* erase = std::get_if<gesture::Erase>(&gesture);
  if (!erase || !std::isfinite(x) || !std::isfinite(y)) return false;
  return erase->pass.add_point(doc, to_board({x, y}), erasable);
}

// Ends an attached pen stroke whose parent is gone or no longer covers the area fixed at the
// press. True means the stroke was ended.
bool SceneModel::refresh_stroke_parent() {
  auto* ink = std::get_if<gesture::Ink>(&gesture);
  if (!ink || !ink->attachment) return false;
  if (!doc.get(ink->attachment->parent)) {
    // Without its parent the stroke has nothing to attach to, so it is dropped and not recorded.
    // When the parent only moved, the points so far are kept through finish_gesture.
    gesture = gesture::Idle{};
    return true;
  }
  const auto area = doc.parent_area(ink->attachment->parent, ink->attachment->page);
  if (area && ink->mapping && *area == ink->mapping->area) return false;
  if (!area && !ink->mapping) return false;
  finish_gesture();
  return true;
}

}  // namespace scene
