/*
 * Finds what changed between the board's ink and the shared ink by passing over the board in a
 * fixed order. capture indexes the objects, detects a stroke brought to the front, drops the work
 * of strokes whose parent is gone, records moves and removals of projected strokes, and last
 * builds create records for new ones. writable guards the front and move passes, and record_target
 * keeps one target per stroke. With ink disabled, only the parent clean-up changes anything.
 */
#include "desktop/cloud_scene/ink/capture.hpp"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "desktop/cloud_scene/ink/projection.hpp"

namespace cloud_scene::ink {

namespace {

using base::json::f32_value;

// Held in 64 bits so that one can be added to the largest 32-bit value before the result is
// limited.
constexpr std::int64_t kTopZ = std::numeric_limits<std::int32_t>::max();

// z is clamped before it is narrowed, so it cannot wrap: 2147483648 is stored as 2147483647.
Placement placement_of(const scene::Rect& frame, std::int64_t z) {
  Placement p;
  p.x = frame.position.x;
  p.y = frame.position.y;
  p.width = frame.size.x;
  p.height = frame.size.y;
  p.z_index = static_cast<std::int32_t>(
      std::clamp<std::int64_t>(z, std::numeric_limits<std::int32_t>::min(), kTopZ));
  return p;
}

Json point_json(scene::Vec2 v) {
  return Json{{"x", f32_value(v.x)}, {"y", f32_value(v.y)}};
}

// JSON has no infinity or NaN, so such a cut bound is written as null.
Json f64_value(double v) {
  return std::isfinite(v) ? Json(v) : Json(nullptr);
}

// The pointer leads into the map and must not be used once that entry is erased.
const Head* head_in(const Heads& heads, const Uuid& id) {
  const auto found = heads.find(id);
  return found == heads.end() ? nullptr : &found->second;
}

// One above every known stacking value, never past the largest 32-bit one.
std::int32_t front_z(const InkSync& ink) {
  // Stays unset until a stroke is seen, so negative values count properly: strokes at -8 and -5
  // give -4, while no strokes give 1.
  std::optional<std::int64_t> top;
  for (const auto& [_, head] : ink.confirmed())
    top = std::max(top.value_or(head.placement.z_index), std::int64_t{head.placement.z_index});
  for (const auto& [_, change] : ink.changes)
    if (change.move_to)
      top = std::max(top.value_or(change.move_to->z_index), std::int64_t{change.move_to->z_index});
  if (!top) return 1;
  return static_cast<std::int32_t>(std::min(*top + 1, kTopZ));
}

// Compares the target with the held change first and looks at the confirmed head only when none is
// held. A held move is therefore replaced, not erased, when the stroke returns to its confirmed
// place: confirmed at x 0, held at 10, moved back to 0 leaves a move to 0. A held removal gives
// way only to a move.
void record_target(InkSync& ink, const Uuid& id, const PendingChange& target) {
  const auto held = ink.changes.find(id);
  if (held != ink.changes.end()) {
    if (held->second.is_remove()) {
      if (!target.is_remove()) held->second = target;
    } else if (target.is_remove() || !(*held->second.move_to == *target.move_to)) {
      held->second = target;
    }
    return;
  }
  if (const Head* head = head_in(ink.confirmed(), id)) {
    if (target.is_remove() || !(head->placement == *target.move_to)) ink.changes[id] = target;
    return;
  }
  // A stroke that is neither held nor confirmed has nothing to remove, so only a move is recorded.
  if (!target.is_remove()) ink.changes[id] = target;
}

}  // namespace

// Without a known own participant a student may write nothing, not even a pending stroke. The
// confirmed head is preferred over the removed one, and an id found nowhere is not writable.
bool writable(const InkSync& ink, const Uuid& id, bool teacher) {
  if (teacher) return true;
  if (!ink.own_participant) return false;
  if (ink.pending.contains(id)) return true;
  const Head* head = head_in(ink.confirmed(), id);
  if (!head) head = head_in(ink.removed, id);
  return head && ink.own(*head);
}

void capture(InkSync& ink, const CaptureInput& input) {
  const scene::ObjectList& objects = input.board_objects;
  std::vector<Uuid> board_order;
  // These pointers lead into the caller's object list and serve only for this call.
  std::unordered_map<Uuid, const scene::SceneObject*> inks;
  std::unordered_set<Uuid> present;
  present.reserve(objects.size());
  for (const scene::SceneObject& o : objects) {
    present.insert(o.id);
    if (ink.projected_set.contains(o.id)) board_order.push_back(o.id);
    if (o.as<scene::InkContent>()) inks.emplace(o.id, &o);
  }

  // Bring to front: the selected stroke drawn last on the board while the projection was not.
  if (input.selected && ink.enabled && writable(ink, *input.selected, input.teacher)) {
    const Uuid& s = *input.selected;
    // The equal sizes tell a raise from a deletion above the stroke. With A, B, C projected and B
    // selected, the board order A, C, B is a raise; A, B also ends in B, but its two strokes
    // against three show that C went away.
    const bool raised =
        !board_order.empty() && board_order.back() == s &&
        (ink.projected.empty() || ink.projected.back() != s) &&
        board_order.size() == ink.projected.size() &&
        std::ranges::all_of(board_order,
                            [&](const Uuid& id) { return ink.projected_set.contains(id); }) &&
        present.contains(s);
    if (raised) {
      const auto* object = objects.find(s);
      ink.changes[s] = PendingChange::move(placement_of(object->frame, front_z(ink)));
    }
  }

  // Orphans: strokes whose parent left the board are neither moved nor removed from here.
  std::vector<Uuid> orphans;
  for (const auto& [id, head] : ink.confirmed())
    if (head.parent_id && !present.contains(*head.parent_id)) orphans.push_back(id);
  for (const auto& [id, stroke] : ink.pending)
    if (stroke.object.attachment && !present.contains(stroke.object.attachment->parent))
      orphans.push_back(id);
  // The ids are collected first because erasing from `pending` while looping over it would
  // invalidate the iterator.
  for (const Uuid& id : orphans) {
    ink.changes.erase(id);
    ink.pending.erase(id);
  }
  const auto orphan = [&](const Uuid& id) {
    return std::ranges::find(orphans, id) != orphans.end();
  };

  if (ink.enabled) {
    const std::vector<Uuid> projected(ink.projected_set.begin(), ink.projected_set.end());
    for (const Uuid& id : projected) {
      if (orphan(id) || !writable(ink, id, input.teacher)) continue;
      const auto object = inks.find(id);
      // A projected stroke that is no longer an ink object on the board becomes a removal. For the
      // others the frame gives position and size, while the stacking value comes from
      // ink_order_key.
      record_target(ink, id,
                    object == inks.end() ? PendingChange::remove()
                                         : PendingChange::move(placement_of(
                                               object->second->frame, ink_order_key(ink, id))));
    }
  }

  if (!ink.enabled) return;
  for (const scene::SceneObject& o : objects) {
    if (!inks.contains(o.id)) continue;
    const Uuid& id = o.id;
    // A stroke the shared ink handed to the board is never new, even once the document dropped
    // it: the deferred projection takes it away rather than this client writing it back.
    if (ink.confirmed().contains(id) || ink.pending.contains(id) || ink.projected_set.contains(id))
      continue;
    // An attached stroke waits until its parent is listed, and without the callback it keeps
    // waiting. Nothing is stored for it, so a later capture tries again.
    if (o.attachment && !(input.parent_listed && input.parent_listed(o.attachment->parent)))
      continue;
    std::int64_t z = ink_order_key(ink, id);
    const auto origin = input.cut_origins.find(id);
    const Head* source = nullptr;
    if (origin != input.cut_origins.end()) {
      // A piece takes the stacking value of its source even when the source is already removed,
      // but the `cut` field below is written only while the source is confirmed.
      source = head_in(ink.confirmed(), origin->second.source);
      const Head* either = source ? source : head_in(ink.removed, origin->second.source);
      if (either) z = either->placement.z_index;
    }
    const auto& content = *o.as<scene::InkContent>();
    Json points = Json::array();
    if (content.points)
      for (const scene::Vec2& p : *content.points) points.push_back(point_json(p));
    // A single point is written twice, so a dot becomes a line of zero length; an empty list stays
    // empty.
    if (points.size() == 1) points.push_back(points.front());
    const Placement placement = placement_of(o.frame, z);
    Json record = Json::object();
    record["id"] = id.to_string();
    record["placement"] = placement.serialize();
    record["size"] = point_json(content.extent);
    record["width"] = f32_value(content.width);
    record["color"] = content.color;
    record["points"] = std::move(points);
    if (o.attachment) {
      const scene::Attachment& a = *o.attachment;
      record["parentId"] = a.parent.to_string();
      record["baseSize"] = point_json(a.base_size);
      if (a.page) {
        // The attachment holds a page index, the record a page id. With three listed pages, index
        // 2 takes the last id and index 3 skips the stroke for now; a parent without a list gets a
        // derived id.
        const auto pages = input.page_ids ? input.page_ids(a.parent) : std::nullopt;
        std::optional<Uuid> page;
        if (pages) {
          if (*a.page >= pages->size()) continue;  // waits until the page list grows
          page = (*pages)[*a.page];
        } else {
          page = derived_page_id(static_cast<std::uint32_t>(*a.page));
        }
        if (!page) continue;
        record["pageId"] = page->to_string();
      }
    }
    if (source) {
      // The document takes the offset from each kept point of the source: the origin of the
      // piece's points is where its box starts inside the source's, the model's offset.
      const scene::PieceSource& cut = origin->second;
      record["cut"] = Json{{"source", cut.source.to_string()},
                           {"from", f64_value(cut.from)},
                           {"to", f64_value(cut.to)},
                           {"offset", point_json(cut.offset)}};
    }
    // This only reports that the id was seen before; the stroke is still queued below.
    if ((ink.removed.contains(id) || ink.contents().contains(id)) && input.record) {
      input.record("ink-create-known",
                   Json{{"object", id.to_string()},
                        {"removedByRoom", ink.removed.contains(id)},
                        {"seen", ink.contents().contains(id)},
                        {"revision", ink.room_revision},
                        {"history", ink.queued ? ink.queued->summary() : Json(nullptr)}});
    }
    // These three entries belong together: the id now counts as known, so the next capture
    // compares the stroke as projected and does not create it again.
    ink.pending[id] = PendingStroke{std::move(record), o};
    ink.changes[id] = PendingChange::move(placement);
    ink.projected_set.insert(id);
  }
}

}  // namespace cloud_scene::ink
