/*
 * Works out where the objects of a scene appear on the board, and in which order. An object
 * without an attachment uses its own frame; an attached one is scaled into the area its parent
 * shows, and disappears with it. parent_area decides that area, and frame, attachment_clip and
 * through them object_at build on it. PDF views, made on the first scroll or from an anchor,
 * override the single page stored in the object. The list order is the drawing order, and
 * restore_order brings it back into layers.
 */
#include "core/scene/document.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace scene {

bool SceneDocument::is_hidden(const Id& id) const {
  return std::find(hidden.begin(), hidden.end(), id) != hidden.end();
}

// Gives the board area of the parent, or of the asked page in it, and nothing while that is not on
// show. The area can reach beyond the parent's frame when a PDF is scrolled or zoomed, so callers
// clip it.
std::optional<Rect> SceneDocument::parent_area(const Id& parent_id,
                                               std::optional<std::uint64_t> page) const {
  if (is_hidden(parent_id)) return std::nullopt;
  const SceneObject* parent = get(parent_id);
  if (!parent) return std::nullopt;
  if (parent->as<PdfContent>()) {
    // An attachment to a PDF must name its page, as there is no area for the document as a whole.
    if (!page) return std::nullopt;
    if (auto view = pdf_views.find(parent_id); view != pdf_views.end()) {
      auto rect = view->second.page_rect(*page, parent->frame);
      if (rect && overlaps_strictly(*rect, parent->frame)) return rect;
      return std::nullopt;
    }
    // Without a view only the stored page is on show, and it fills the frame.
    if (*page == parent->as<PdfContent>()->page) return parent->frame;
    return std::nullopt;
  }
  if (parent->as<WebContent>()) {
    // An attachment without a page shows on whatever the web object displays; one with a page
    // shows only while that page is the current one.
    if (!page) return parent->frame;
    auto shown = web_pages.find(parent_id);
    if (shown != web_pages.end() && shown->second == *page) return parent->frame;
    return std::nullopt;
  }
  if (page) return std::nullopt;
  return parent->frame;
}

std::optional<Rect> SceneDocument::frame(const SceneObject& object) const {
  if (!object.attachment) {
    if (is_hidden(object.id)) return std::nullopt;
    return object.frame;
  }
  const Attachment& at = *object.attachment;
  const SceneObject* parent = get(at.parent);
  if (!parent) return std::nullopt;
  auto area = parent_area(at.parent, at.page);
  if (!area) return std::nullopt;
  Vec2 base = at.base_size;
  if (const auto* pdf = parent->as<PdfContent>(); pdf && at.page) {
    if (!pdf->page_sizes || *at.page >= pdf->page_sizes->size()) return std::nullopt;
    // Pages can differ in size, so an attachment on a PDF page is scaled by that page's own size
    // and not by base_size.
    base = (*pdf->page_sizes)[static_cast<std::size_t>(*at.page)];
  }
  const Rect& p = parent->frame;
  if (!overlaps_strictly(*area, p)) return std::nullopt;
  // An attached object's frame is in units of its base. For a base of 200 by 300 shown at (100,
  // 50) as 400 by 600, the scale is 2, and an object at (10, 20) of 30 by 40 lands at (120, 90) as
  // 60 by 80.
  const Vec2 scale{area->size.x / base.x, area->size.y / base.y};
  const Rect rect{{area->position.x + object.frame.position.x * scale.x,
                   area->position.y + object.frame.position.y * scale.y},
                  {object.frame.size.x * scale.x, object.frame.size.y * scale.y}};
  const Rect clip = intersect(*area, p);
  // An object wholly outside the clip, or just touching it, has no frame. One that is partly
  // visible keeps its full rectangle; attachment_clip gives the limits for the visible part.
  if (rect.position.x >= clip.right() || rect.position.y >= clip.bottom() ||
      rect.right() <= clip.position.x || rect.bottom() <= clip.position.y) {
    return std::nullopt;
  }
  return rect;
}

std::optional<Rect> SceneDocument::attachment_clip(
    const std::optional<Attachment>& attachment) const {
  if (!attachment) return std::nullopt;
  const SceneObject* parent = get(attachment->parent);
  if (!parent) return std::nullopt;
  auto area = parent_area(attachment->parent, attachment->page);
  if (!area || !overlaps_strictly(*area, parent->frame)) return std::nullopt;
  return intersect(*area, parent->frame);
}

std::optional<Id> SceneDocument::object_at(Vec2 point, bool include_annotations) const {
  // Later objects are drawn over earlier ones, so the search runs from the top down.
  for (std::size_t i = objects.size(); i-- > 0;) {
    const SceneObject& object = objects[i];
    if (!include_annotations && object.is_annotation()) continue;
    if (object.attachment) {
      // Attachments are hit only inside the visible part of their parent.
      if (auto clip = attachment_clip(object.attachment); clip && !contains_point(*clip, point)) {
        continue;
      }
    }
    auto rect = frame(object);
    if (rect && contains_point(*rect, point)) return object.id;
  }
  return std::nullopt;
}

IdSet SceneDocument::background_images() const {
  IdSet out;
  for (const SceneObject& object : objects) {
    if (object.is_annotation()) continue;
    // Only the unbroken run of pictures at the start counts, and annotations between them do not
    // break it. For picture, annotation, picture, PDF, picture the first two pictures are
    // returned. layer_keys applies the same rule, and the two must agree.
    if (!object.as<ImageContent>()) break;
    out.insert(object.id);
  }
  return out;
}

namespace {

void add_resources(const SceneObject& object, IdSet& out) {
  std::visit(
      [&](const auto& c) {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, PdfContent>) {
          out.insert(c.document);
        } else if constexpr (std::is_same_v<T, ImageContent> || std::is_same_v<T, VideoContent> ||
                             std::is_same_v<T, WebContent>) {
          out.insert(c.resource);
        } else if constexpr (std::is_same_v<T, InkContent>) {
          // Ink has no separate resource id; it goes by the id of its object.
          out.insert(object.id);
        }
      },
      object.content);
}

void add_entry_resources(const SceneEdit& entry, IdSet& out) {
  if (const auto* add = std::get_if<edit::Add>(&entry)) {
    add_resources(add->object, out);
  } else if (const auto* remove = std::get_if<edit::Remove>(&entry)) {
    for (const auto& item : remove->objects) add_resources(item.object, out);
  } else if (const auto* erase = std::get_if<edit::Erase>(&entry)) {
    for (const auto& item : erase->removed) add_resources(item.object, out);
    for (const auto& item : erase->added) add_resources(item.object, out);
  }
}

}  // namespace

// The history counts as well, because its entries hold whole objects that may no longer be on the
// board. Leaving it out would make a resource look unused while an undo entry still refers to it.
IdSet SceneDocument::referenced_resources() const {
  IdSet out;
  for (const SceneObject& object : objects) add_resources(object, out);
  for (const SceneEdit& entry : undo_list) add_entry_resources(entry, out);
  for (const SceneEdit& entry : redo_list) add_entry_resources(entry, out);
  return out;
}

std::vector<PdfPageRect> SceneDocument::pdf_pages_on_board(const SceneObject& object) const {
  if (auto view = pdf_views.find(object.id); view != pdf_views.end()) {
    return view->second.visible_pages(object.frame);
  }
  if (const auto* pdf = object.as<PdfContent>()) return {{pdf->page, object.frame}};
  return {};
}

void SceneDocument::set_pdf_page(const Id& id, std::uint64_t page) {
  pdf_views.erase(id);
  SceneObject* object = objects.find_mut(id);
  if (!object) return;
  auto* pdf = object->as<PdfContent>();
  if (!pdf || !pdf->page_sizes || pdf->page_sizes->empty()) return;
  const auto& sizes = *pdf->page_sizes;
  const std::uint64_t next = std::min<std::uint64_t>(page, sizes.size() - 1);
  const std::uint64_t current = std::min<std::uint64_t>(pdf->page, sizes.size() - 1);
  // Keeps the magnification when the page changes. A page of 600 by 800 in a frame 300 wide has
  // scale 0.5, so a next page of 800 by 600 gets a frame of 400 by 300. The stored page is clamped
  // above because it is used as an index here.
  const float scale = object->frame.size.x / sizes[current].x;
  object->frame.size = {sizes[next].x * scale, sizes[next].y * scale};
  pdf->page = next;
  ++revision;
}

bool SceneDocument::scroll_pdf(const Id& id, Vec2 delta, std::optional<PdfZoomRequest> zoom) {
  const SceneObject* object = get(id);
  if (!object) return false;
  const auto* pdf = object->as<PdfContent>();
  if (!pdf) return false;
  auto it = pdf_views.find(id);
  // The first scroll starts a view from the stored page and the present frame; later ones go on
  // from there.
  if (it == pdf_views.end()) {
    auto view = PdfView::create(pdf->page_sizes, pdf->page, object->frame);
    if (!view) return false;
    it = pdf_views.emplace(id, std::move(*view)).first;
  }
  PdfView& view = it->second;
  const Rect& f = object->frame;
  // A zoom request takes precedence, and `delta` is then ignored.
  if (zoom) {
    view.zoom_at(zoom->x, zoom->y, zoom->factor, f);
  } else if (std::isfinite(delta.x) && std::isfinite(delta.y)) {
    const auto [ox, oy] = view.origin(f);
    const double s = view.scale(f);
    // Board distance is divided by the scale to get document distance, and subtracted because
    // content moving down means the view's origin moves up. At scale 2 a delta of 10 takes 5 off
    // the origin.
    view.set_origin(ox - delta.x / s, oy - delta.y / s, f);
  }
  return true;
}

bool SceneDocument::apply_pdf_anchor(const Id& id, std::uint64_t page, Vec2 point, Vec2 viewport,
                                     float zoom) {
  const SceneObject* object = get(id);
  if (!object) return false;
  const auto* pdf = object->as<PdfContent>();
  if (!pdf) return false;
  auto view = PdfView::from_anchor(pdf->page_sizes, page, point, viewport, zoom, object->frame);
  if (!view) return false;
  auto it = pdf_views.find(id);
  if (it != pdf_views.end()) {
    // False here means nothing changed, so repeating an anchor does not count as a move.
    if (it->second.same_position(*view)) return false;
    it->second = std::move(*view);
  } else {
    pdf_views.emplace(id, std::move(*view));
  }
  return true;
}

namespace {

using LayerKey = std::tuple<std::uint8_t, std::uint64_t, std::uint8_t>;

// Each object's place in the drawing layers: the list is laid out when these ascend.
std::vector<LayerKey> layer_keys(const ObjectList& objects) {
  constexpr std::uint64_t kMissing = std::numeric_limits<std::uint64_t>::max();
  const std::size_t n = objects.size();
  // Base objects are numbered in list order; the leading run of pictures is the background.
  std::vector<std::uint64_t> base_index(n, kMissing);
  std::vector<bool> background(n, false);
  std::uint64_t next = 0;
  bool leading = true;
  for (std::size_t i = 0; i < n; ++i) {
    const SceneObject& object = objects[i];
    if (object.is_annotation()) continue;
    base_index[i] = next++;
    if (leading && object.as<ImageContent>()) {
      background[i] = true;
    } else {
      leading = false;
    }
  }
  std::vector<LayerKey> keys(n);
  for (std::size_t i = 0; i < n; ++i) {
    const SceneObject& object = objects[i];
    if (!object.is_annotation()) {
      // Background pictures hold the lowest base numbers, so sorting never moves one base object
      // past another, and the numbering is the same afterwards.
      keys[i] = {background[i] ? 0 : 2, base_index[i], 0};
    } else if (!object.attachment) {
      // Free annotations all share one key, so their order among themselves rests on the sort
      // being stable.
      keys[i] = {1, 0, 0};
    } else {
      auto parent = objects.index_of(object.attachment->parent);
      const bool parent_is_base = parent && base_index[*parent] != kMissing;
      // An attachment whose parent is gone, or is itself an annotation, gets the largest number
      // and goes to the very end.
      keys[i] = {parent_is_base && background[*parent] ? 0 : 2,
                 parent_is_base ? base_index[*parent] : kMissing, 1};
    }
  }
  return keys;
}

}  // namespace

bool SceneDocument::laid_out() const {
  const std::vector<LayerKey> keys = layer_keys(objects);
  return std::is_sorted(keys.begin(), keys.end());
}

void SceneDocument::restore_order() {
  const std::vector<LayerKey> keys = layer_keys(objects);
  const std::size_t n = keys.size();
  if (std::is_sorted(keys.begin(), keys.end())) return;  // the usual case: nothing moves
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = i;
  // Sorts positions, not objects: order[k] is the present index of the object that belongs at k. A
  // stable sort is required, since annotations on the same parent have equal keys and must keep
  // the order they were drawn in.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  objects.permute(order);
}

}  // namespace scene
