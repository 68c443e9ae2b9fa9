/*
 * Sorts the document's objects into buckets by the board pages their rectangles span, and into
 * sets by kind, parent and ink group. An update takes the ids logged since the stored cursor and
 * places each again; an unusable cursor causes a rebuild. Queries read the buckets and sets but
 * look up list positions in the document at that moment, so a pure reordering needs no work here.
 * Call update before querying, with the same document, or the answers describe an older state.
 */
#include "core/scene/page_index.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace scene {

namespace {

std::uint64_t mix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// The constant added to the second half keeps an id with two equal halves from cancelling to zero
// in the xor.
std::uint64_t id_bits(const Id& id) {
  std::uint64_t lo = 0, hi = 0;
  std::memcpy(&lo, id.bytes.data(), 8);
  std::memcpy(&hi, id.bytes.data() + 8, 8);
  return mix(lo) ^ mix(hi + 0x632be59bd9b4e019ULL);
}

// Widened to 64 bits so that one float can be shifted above another in a single word.
std::uint64_t float_bits(float f) {
  return std::bit_cast<std::uint32_t>(f);
}

// Pages -1 (above the strip) to kLastPage + 1 (below it), as bucket numbers from 0.
constexpr std::int32_t kBuckets = std::int32_t(board::kLastPage) + 3;

// The limits are tested as floats before the cast, since converting an out-of-range float to an
// integer is undefined. Page 0 lands in bucket 1, and everything above the strip in bucket 0.
std::int32_t bucket(float y) {
  const float page = std::floor(y / board::kPageHeight);
  if (!(page > -1)) return 0;
  if (page >= float(kBuckets - 2)) return kBuckets - 1;
  return std::int32_t(page) + 1;
}

// What attached objects' rectangles read beside their parent: the hidden ids, the PDF reading
// views and the web pages shown. Small maps, so summed every update.
std::uint64_t parent_state(const SceneDocument& doc) {
  std::uint64_t h = mix(doc.hidden.size());
  for (const Id& id : doc.hidden) h = mix(h ^ id_bits(id));
  std::uint64_t views = 0;
  for (const auto& [id, view] : doc.pdf_views) {
    std::uint64_t v = mix(id_bits(id) ^ view.page);
    v = mix(v ^ (float_bits(view.point.x) << 32 | float_bits(view.point.y)));
    v = mix(v ^ (float_bits(view.viewport.x) << 32 | float_bits(view.viewport.y)));
    v = mix(v ^ float_bits(view.zoom) ^
            std::uint64_t(reinterpret_cast<std::uintptr_t>(view.layout().get())));
    // A sum does not depend on the order in which the map is walked. The layout enters by its
    // address, not by its content.
    views += v;
  }
  std::uint64_t pages = 0;
  for (const auto& [id, page] : doc.web_pages) pages += mix(id_bits(id) ^ mix(page));
  return mix(h ^ mix(views ^ mix(pages + doc.pdf_views.size())));
}

std::optional<PageIndex::Kind> kind_of(const SceneObject& o) {
  if (o.as<ImageContent>()) return PageIndex::Kind::Picture;
  if (o.as<PdfContent>()) return PageIndex::Kind::Pdf;
  if (o.as<VideoContent>()) return PageIndex::Kind::Video;
  if (o.as<WebContent>()) return PageIndex::Kind::Web;
  return std::nullopt;
}

}  // namespace

// Adding 1 separates page 0 from no page at all.
std::size_t InkGroupHash::operator()(const InkGroup& g) const noexcept {
  std::uint64_t h = mix(g.page ? *g.page + 1 : 0);
  if (g.parent) h = mix(h ^ id_bits(*g.parent));
  return std::size_t(h);
}

InkGroup ink_group_of(const SceneObject& object) {
  if (!object.attachment) return {};
  return {object.attachment->page, object.attachment->parent};
}

// Moving a parent logs only the parent's id, so its children must be placed again too. When the
// state shared by parents has changed, every attached object is placed again instead, because the
// hash does not tell which parent was affected.
void PageIndex::update(const SceneDocument& doc) {
  const auto changed = built_ ? doc.objects.changed_since(cursor_) : std::nullopt;
  if (!changed) {
    rebuild(doc);
    return;
  }
  const std::uint64_t state = parent_state(doc);
  if (changed->empty() && state == parent_state_) return;
  // Deduplicated: a stroke drawn notes its id once per point.
  IdSet touched(changed->begin(), changed->end());
  for (const Id& id : touched) place(doc, id);
  if (state != parent_state_) {
    parent_state_ = state;
    // A copy, because place may call forget, which erases from attached_ during the walk.
    const IdSet attached = attached_;
    for (const Id& id : attached) place(doc, id);
  } else {
    for (const Id& id : touched) replace_attached(doc, id);
  }
  cursor_ = doc.objects.cursor();
}

void PageIndex::rebuild(const SceneDocument& doc) {
  entries_.clear();
  buckets_.assign(std::size_t(kBuckets), {});
  anywhere_.clear();
  for (IdSet& set : kinds_) set.clear();
  blockers_.clear();
  attached_.clear();
  children_.clear();
  ink_groups_.clear();
  for (const SceneObject& object : doc.objects) place(doc, object.id);
  cursor_ = doc.objects.cursor();
  parent_state_ = parent_state(doc);
  built_ = true;
  ++rebuilds_;
}

void PageIndex::replace_attached(const SceneDocument& doc, const Id& id) {
  auto kids = children_.find(id);
  if (kids == children_.end()) return;
  // Copied for the same reason: placing a child whose parent has changed edits this set, or erases
  // it altogether.
  const IdSet ids = kids->second;
  for (const Id& child : ids) place(doc, child);
}

// Leaves the range 0 to -1, over which the loop does nothing, so a second call is harmless. The
// kind, parent and ink records stay.
void PageIndex::unplace(const Id& id, Entry& entry) {
  for (std::int32_t b = entry.first; b <= entry.last; ++b) buckets_[std::size_t(b)].erase(id);
  if (entry.anywhere) anywhere_.erase(id);
  entry.first = 0;
  entry.last = -1;
  entry.anywhere = false;
}

// Works from what the entry recorded, not from the object, which may be gone or already differ.
// The entry itself goes last, since the steps before read it.
void PageIndex::forget(const Id& id) {
  auto it = entries_.find(id);
  if (it == entries_.end()) return;
  Entry& entry = it->second;
  unplace(id, entry);
  if (entry.kind) kinds_[std::size_t(*entry.kind)].erase(id);
  if (entry.blocker) blockers_.erase(id);
  if (entry.parent) {
    attached_.erase(id);
    if (auto kids = children_.find(*entry.parent); kids != children_.end()) {
      kids->second.erase(id);
      if (kids->second.empty()) children_.erase(kids);
    }
  }
  if (entry.ink) {
    // A group is dropped with its last stroke, so its presence in the map means that it holds ink.
    if (auto g = ink_groups_.find(*entry.ink); g != ink_groups_.end() && --g->second == 0)
      ink_groups_.erase(g);
  }
  entries_.erase(it);
}

// Brings one id in step, whether its object is new, changed or removed. The set memberships are
// redone only when the parent, ink group or kind differs; a plain move touches just the buckets.
void PageIndex::place(const SceneDocument& doc, const Id& id) {
  const SceneObject* object = doc.get(id);
  if (!object) {
    forget(id);
    return;
  }
  const std::optional<Id> parent =
      object->attachment ? std::optional(object->attachment->parent) : std::nullopt;
  const std::optional<InkGroup> ink =
      object->as<InkContent>() ? std::optional(ink_group_of(*object)) : std::nullopt;
  auto it = entries_.find(id);
  // The blocker flag needs no test of its own, because it follows from the kind.
  if (it != entries_.end() && (it->second.parent != parent || it->second.ink != ink ||
                               it->second.kind != kind_of(*object))) {
    forget(id);
    it = entries_.end();
  }
  if (it == entries_.end()) {
    Entry entry;
    entry.kind = kind_of(*object);
    entry.blocker = !object->is_annotation() && !object->as<ImageContent>();
    entry.parent = parent;
    entry.ink = ink;
    if (entry.kind) kinds_[std::size_t(*entry.kind)].insert(id);
    if (entry.blocker) blockers_.insert(id);
    if (parent) {
      attached_.insert(id);
      children_[*parent].insert(id);
    }
    if (ink) ++ink_groups_[*ink];
    it = entries_.emplace(id, entry).first;
  }
  Entry& entry = it->second;
  unplace(id, entry);
  // Free objects by their own frame (hidden ones are left to the caller's test); attached ones
  // by the rectangle their parent gives them now.
  const std::optional<Rect> rect = parent ? doc.frame(*object) : std::optional(object->frame);
  // Without a rectangle the object is in no bucket but keeps its entry and its place in attached_,
  // so a later change of parent state can bring it back.
  if (!rect) return;
  const float y0 = rect->position.y, y1 = rect->position.y + rect->size.y;
  if (std::isnan(y0) || std::isnan(y1)) {
    entry.anywhere = true;
    anywhere_.insert(id);
    return;
  }
  // Ordering the two edges keeps the range valid for a negative height. An object that spans
  // several pages goes into each of their buckets.
  entry.first = bucket(std::min(y0, y1));
  entry.last = bucket(std::max(y0, y1));
  for (std::int32_t b = entry.first; b <= entry.last; ++b) buckets_[std::size_t(b)].insert(id);
}

std::vector<std::size_t> PageIndex::near_rows(const SceneDocument& doc, float top,
                                              float bottom) const {
  std::vector<std::size_t> out;
  auto add = [&](const IdSet& ids) {
    for (const Id& id : ids)
      if (auto at = doc.objects.index_of(id)) out.push_back(*at);
  };
  // Rows that are not numbers exclude nothing, so every position is returned.
  if (std::isnan(top) || std::isnan(bottom)) {
    for (std::size_t i = 0; i < doc.objects.size(); ++i) out.push_back(i);
    return out;
  }
  // A page's margin of rows against rounding between window pixels and board units.
  const float margin = 1.0f + 1e-3f * std::max(std::abs(top), std::abs(bottom));
  const std::int32_t first = bucket(std::min(top, bottom) - margin);
  const std::int32_t last = bucket(std::max(top, bottom) + margin);
  // There are no buckets before the first update.
  if (!buckets_.empty()) {
    for (std::int32_t b = first; b <= last; ++b) add(buckets_[std::size_t(b)]);
  }
  add(anywhere_);
  // An object spanning several buckets was added once for each; sorting puts the repeats side by
  // side for unique and gives drawing order.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// Ids no longer in the list are skipped. The pointers lead into the document's list, so use them
// before it changes.
std::vector<const SceneObject*> PageIndex::in_order(const SceneDocument& doc, const IdSet& ids) {
  std::vector<std::size_t> at;
  at.reserve(ids.size());
  for (const Id& id : ids)
    if (auto i = doc.objects.index_of(id)) at.push_back(*i);
  std::sort(at.begin(), at.end());
  at.erase(std::unique(at.begin(), at.end()), at.end());
  std::vector<const SceneObject*> out;
  out.reserve(at.size());
  for (std::size_t i : at) out.push_back(&doc.objects[i]);
  return out;
}

IdSet PageIndex::background_images(const SceneDocument& doc) const {
  // With no blocker, every picture qualifies. For picture, ink, picture, PDF, picture, end becomes
  // 3 and the pictures at 0 and 2 are returned.
  std::size_t end = doc.objects.size();
  for (const Id& id : blockers_)
    if (auto at = doc.objects.index_of(id)) end = std::min(end, *at);
  IdSet out;
  for (const Id& id : kinds_[std::size_t(Kind::Picture)]) {
    auto at = doc.objects.index_of(id);
    // A repeated id: the list's first object of it decides, as a walk of the list would.
    if (at && *at < end && doc.objects[*at].as<ImageContent>()) out.insert(id);
  }
  return out;
}

}  // namespace scene
