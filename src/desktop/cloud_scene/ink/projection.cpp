/*
 * Decides which ink strokes the board shows, where, in which order, and which of them may be
 * edited. `project` gathers confirmed heads, heads an undo or redo is bringing back, pending
 * strokes and board objects whose ink is not read yet, applies the local changes and sorts the
 * result. It then stores the shown ids in `projected` and `projected_set`, which
 * `editable_ink_ids`, `ink_order_key` and the next `project` read, so their answers depend on the
 * last projection.
 */
#include "desktop/cloud_scene/ink/projection.hpp"

#include <algorithm>

namespace cloud_scene::ink {

namespace {

scene::Rect frame_of(const Placement& p) {
  return scene::make_rect(p.x, p.y, p.width, p.height);
}

const PendingChange* change_of(const InkSync& ink, const Uuid& id) {
  const auto found = ink.changes.find(id);
  return found == ink.changes.end() ? nullptr : &found->second;
}

}  // namespace

scene::IdSet editable_ink_ids(const InkSync& ink, bool teacher) {
  scene::IdSet ids;
  if (!ink.enabled) return ids;
  ids.reserve(ink.confirmed().size() + ink.pending.size());
  // Among the held, pending and projected strokes: all for the teacher, else the pending ones and
  // those whose held or removed head is this participant's. One pass over each map, no lookups
  // per stroke in the ordered ones.
  for (const auto& [id, head] : ink.confirmed())
    if (teacher || ink.own(head) || ink.pending.contains(id)) ids.insert(id);
  for (const auto& e : ink.pending) ids.insert(e.first);
  if (teacher) {
    for (const Uuid& id : ink.projected) ids.insert(id);
  } else {
    // A removed stroke of this participant counts only while it is confirmed or in the last
    // projection; a head that is merely remembered gives no id.
    scene::IdSet own_removed;
    for (const auto& [id, head] : ink.removed) {
      if (!ink.own(head)) continue;
      if (ink.confirmed().contains(id)) ids.insert(id);
      own_removed.insert(id);
    }
    if (!own_removed.empty())
      for (const Uuid& id : ink.projected)
        if (own_removed.contains(id)) ids.insert(id);
  }
  return ids;
}

std::int64_t ink_order_key(const InkSync& ink, const Uuid& id) {
  // A local move wins over the held placement, so a restacked stroke takes its new position before
  // the receipt arrives.
  if (const PendingChange* change = change_of(ink, id); change && change->move_to)
    return change->move_to->z_index;
  if (const auto head = ink.confirmed().find(id); head != ink.confirmed().end())
    return head->second.placement.z_index;
  // With neither a move nor a head, the size of the last projection is used: 12 after a projection
  // of 12 strokes.
  return static_cast<std::int64_t>(ink.projected_set.size());
}

std::optional<std::uint64_t> page_index(const Uuid& page,
                                        const std::optional<std::vector<Uuid>>& page_ids) {
  // A given list decides alone: the third id gives 2, and an id not in it gives none even if it is
  // a derived one. `project` leaves out a stroke whose page has no index.
  if (page_ids) {
    const auto found = std::ranges::find(*page_ids, page);
    if (found == page_ids->end()) return std::nullopt;
    return static_cast<std::uint64_t>(found - page_ids->begin());
  }
  return derived_page_index(page);
}

Projection project(InkSync& ink, const ProjectionInput& input) {
  Projection out;
  out.objects.reserve(ink.confirmed().size() + ink.pending.size());
  scene::IdSet collected;
  collected.reserve(ink.confirmed().size() + ink.pending.size());
  Heads restored;
  if (ink.queued && input.restored_shown) {
    for (const Uuid& id : ink.queued->object_ids()) {
      if (ink.confirmed().contains(id)) continue;
      const auto head = ink.removed.find(id);
      const PendingChange* change = change_of(ink, id);
      // Only a restore has both a removed head and a local move. It is drawn from that head while
      // the job is still under way.
      if (head != ink.removed.end() && change && change->move_to) restored.insert(*head);
    }
  }
  const auto add_head = [&](const Uuid& id, const Head& head) {
    // Pending strokes are added further down from their own board object; adding the head too
    // would show the stroke twice.
    if (ink.pending.contains(id)) return;
    const PendingChange* change = change_of(ink, id);
    if (change && change->is_remove()) return;
    const auto points = ink.contents().find(id);
    if (points == ink.contents().end()) return;
    std::optional<scene::Attachment> attachment;
    if (head.parent_id) {
      // A stroke attached to a parent that is not on the board is left out altogether rather than
      // shown unattached.
      if (input.board_objects.find(*head.parent_id) == nullptr) return;
      scene::Attachment a;
      a.parent = *head.parent_id;
      const model::ink::Point base = head.base_size.value_or(head.size);
      a.base_size = {base.x, base.y};
      if (head.page_id) {
        auto index = page_index(*head.page_id,
                                input.page_ids ? input.page_ids(*head.parent_id) : std::nullopt);
        if (!index) return;
        a.page = *index;
      }
      attachment = a;
    }
    scene::SceneObject object;
    object.id = id;
    object.title = kSharedInkLabel;
    object.content =
        scene::InkContent{points->second, {head.size.x, head.size.y}, head.color, head.width};
    // A removal has returned above, so a change that gets here has a placement.
    object.frame = frame_of(change ? *change->move_to : head.placement);
    object.attachment = attachment;
    collected.insert(id);
    out.objects.push_back(std::move(object));
  };
  // Both maps are walked in id order; a restored head is never in `confirmed`.
  auto c = ink.confirmed().begin();
  auto r = restored.begin();
  while (c != ink.confirmed().end() || r != restored.end()) {
    // The end of each map is tested before its iterator is read. Confirmed ids 1 and 4 with a
    // restored 3 are added as 1, 3, 4.
    if (r == restored.end() || (c != ink.confirmed().end() && c->first < r->first)) {
      add_head(c->first, c->second);
      ++c;
    } else {
      add_head(r->first, r->second);
      ++r;
    }
  }
  for (const auto& [id, stroke] : ink.pending) {
    const PendingChange* change = change_of(ink, id);
    // A pending stroke shows only when a move is recorded for it, which also gives its frame.
    if (!change || !change->move_to) continue;
    scene::SceneObject object = stroke.object;
    object.frame = frame_of(*change->move_to);
    collected.insert(id);
    out.objects.push_back(std::move(object));
  }
  // A stroke whose points are not read yet keeps its board object until they are.
  std::unordered_set<Uuid> sources;
  // When A is cut into B and C, the board's A stays until the points of both pieces are read, so
  // the ink does not vanish in between.
  for (const auto& [id, head] : ink.confirmed())
    if (head.source_id && !ink.contents().contains(id)) sources.insert(*head.source_id);
  for (const scene::SceneObject& object : input.board_objects) {
    if (!object.as<scene::InkContent>() || collected.contains(object.id)) continue;
    const PendingChange* change = change_of(ink, object.id);
    const bool unread = ink.confirmed().contains(object.id) &&
                        !ink.contents().contains(object.id) && !(change && change->is_remove());
    if (unread || sources.contains(object.id)) {
      collected.insert(object.id);
      out.objects.push_back(object);
    }
  }
  // Sorting pairs of key and index avoids moving whole objects about. The comparison still reads
  // ids from `out.objects`, so the objects are moved out only after the sort.
  std::vector<std::pair<std::int64_t, std::size_t>> keys;
  keys.reserve(out.objects.size());
  for (std::size_t i = 0; i < out.objects.size(); ++i)
    keys.emplace_back(ink_order_key(ink, out.objects[i].id), i);
  std::ranges::stable_sort(keys, [&](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    // Equal stacking values fall back to the id, which makes the order independent of how the
    // strokes were gathered.
    return out.objects[a.second].id < out.objects[b.second].id;
  });
  std::vector<scene::SceneObject> ordered;
  ordered.reserve(out.objects.size());
  for (const auto& k : keys) ordered.push_back(std::move(out.objects[k.second]));
  out.objects = std::move(ordered);

  out.owned.reserve(ink.confirmed().size() + ink.pending.size() + ink.projected.size());
  for (const auto& e : ink.confirmed()) out.owned.insert(e.first);
  for (const auto& e : ink.pending) out.owned.insert(e.first);
  // Ids of the previous projection are still owned this time, so this must come before `projected`
  // is replaced. A stroke that has just gone is therefore owned although no object is returned for
  // it.
  for (const Uuid& id : ink.projected) out.owned.insert(id);
  for (const auto& e : restored) out.owned.insert(e.first);
  ink.projected.clear();
  ink.projected_set.clear();
  ink.projected.reserve(out.objects.size());
  ink.projected_set.reserve(out.objects.size());
  for (const scene::SceneObject& o : out.objects) {
    ink.projected.push_back(o.id);
    ink.projected_set.insert(o.id);
  }
  return out;
}

}  // namespace cloud_scene::ink
