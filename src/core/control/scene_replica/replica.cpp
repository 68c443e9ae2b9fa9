/*
 * Holds the service's board objects beside the local changes not yet confirmed, and feeds those
 * changes out one at a time. User actions fill the request maps, next_operation turns one of them
 * into a Job and marks it in flight, and commit or fail must follow before another is handed out.
 * Snapshots may arrive in between, so commit compares revisions before it lets an answer replace
 * an object. Readers such as listed_objects lay the local changes over the service's state.
 */
#include "core/control/scene_replica/replica.hpp"

#include <algorithm>
#include <charconv>

namespace control::scene_replica {
namespace {

bool is_live(const Source& source) {
  return std::holds_alternative<Source::Live>(source.value);
}

// A live video is identified by its participant, a file by its asset version. Any source that is
// not live must hold a File, or std::get throws.
base::Uuid source_id(const Source& source) {
  if (const auto* live = std::get_if<Source::Live>(&source.value)) return live->participant_id;
  return std::get<Source::File>(source.value).asset_version_id;
}

// The minimized field holds revision text, which serves as the sort key; absent or unreadable text
// ranks as 0.
std::uint64_t minimized_rank(const Material& m) {
  return read_revision(m.minimized.value_or("")).value_or(0);
}

}  // namespace

// Accepts digits with at most one leading plus: "+7" gives 7, while "", "-1", "12a" and a value
// beyond 64 bits give nothing.
std::optional<std::uint64_t> read_revision(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Replaces the object list with the snapshot's. One with an unreadable revision or one below
// applied_revision is ignored; an equal revision is still applied. Local requests are left alone.
void SceneReplica::apply_snapshot(Snapshot snapshot) {
  const auto revision = read_revision(snapshot.revision);
  if (!revision || *revision < applied_revision) return;
  // Written in place: an unchanged material is neither copied nor rewritten. The snapshot still
  // counts as a write to the list, whatever it changed.
  std::vector<base::Uuid> given;
  given.reserve(snapshot.materials.size() + snapshot.live_videos.size());
  for (auto* list : {&snapshot.materials, &snapshot.live_videos})
    for (auto& m : *list) {
      // Taken before the material is moved from.
      const base::Uuid id = m.id;
      given.push_back(id);
      if (const auto held = objects.find(id); held != objects.end() && held->second == m) continue;
      objects.insert_or_assign(id, std::move(m));
    }
  // Sorted for the binary search that finds objects the snapshot no longer has.
  std::ranges::sort(given);
  std::vector<base::Uuid> gone;
  for (const auto& [id, _] : objects)
    if (!std::ranges::binary_search(given, id)) gone.push_back(id);
  // Erased in a second pass, since erasing inside the loop over objects would invalidate its
  // iterator. The ids are remembered so that a late answer in commit cannot bring the object back.
  for (const base::Uuid& id : gone) {
    removed_ids.insert(id);
    objects.erase(id);
  }
  objects.touch();
  applied_revision = *revision;
}

// Builds the view the participant sees: a local placement overrides the service's, and an empty
// one hides the object while its removal is pending. Additions not yet confirmed are appended,
// then everything is ordered by zIndex.
std::vector<ListedObject> SceneReplica::listed_objects() const {
  std::vector<ListedObject> out;
  out.reserve(objects.size() + pending_materials.size());
  auto local = local_placements.begin();
  for (const auto& [id, m] : objects) {
    // Both maps are in id order: walk them together instead of looking each id up.
    while (local != local_placements.end() && local->first < id) ++local;
    const Placement* placement = &m.placement;
    if (local != local_placements.end() && local->first == id) {
      if (!local->second) continue;
      placement = &*local->second;
    }
    const bool live = is_live(m.source);
    out.push_back(ListedObject{
        id, *placement, live, source_id(m.source),
        live ? std::string(kLiveTitle) : m.label.value_or(std::string(kMaterialTitle))});
  }
  for (const auto& [id, proposal] : pending_materials) {
    // Once the service's copy is here, the loop above has already listed it.
    if (objects.contains(id)) continue;
    const auto found = local_placements.find(id);
    if (found == local_placements.end() || !found->second) continue;
    out.push_back(ListedObject{id, *found->second, is_live(proposal.source),
                               source_id(proposal.source), proposal.title});
  }
  std::stable_sort(out.begin(), out.end(), [](const ListedObject& a, const ListedObject& b) {
    if (a.placement.z_index != b.placement.z_index)
      return a.placement.z_index < b.placement.z_index;
    // The id breaks ties, so objects with equal zIndex keep a fixed order.
    return a.id < b.id;
  });
  return out;
}

// An empty placement asks for removal. Ids neither on the board nor waiting to be added are
// ignored.
void SceneReplica::set_local_placement(const base::Uuid& id, std::optional<Placement> placement) {
  if (!objects.contains(id) && !pending_materials.contains(id)) return;
  local_placements.insert_or_assign(id, placement);
}

// The placement is stored twice: material_placements keeps the one the insert will send, while
// local_placements follows later drags.
void SceneReplica::add_material(const base::Uuid& id, Proposal proposal,
                                const Placement& placement) {
  pending_materials.insert_or_assign(id, std::move(proposal));
  material_placements.insert_or_assign(id, placement);
  local_placements.insert_or_assign(id, placement);
}

void SceneReplica::request_minimized(const base::Uuid& id, bool minimized) {
  if (!objects.contains(id) && !pending_materials.contains(id)) return;
  // Only the latest wish per object remains, and it goes to the end because minimized_order reads
  // this list as the order of minimizing.
  std::erase_if(minimize_requests, [&](const auto& r) { return r.first == id; });
  minimize_requests.emplace_back(id, minimized);
}

// Picks the next job in a fixed order: prepared replay, playback, minimize, then placements.
// Requests for an object still waiting to be added are kept, and those for unknown objects are
// dropped. Nothing is handed out while a job is in flight or a failure is unresolved.
std::optional<Job> SceneReplica::next_operation() {
  if (in_flight || failed) return std::nullopt;
  std::optional<Job> job;
  if (layout_edit) job = *layout_edit;

  for (auto it = playback_requests.begin(); !job && it != playback_requests.end();) {
    const auto local = local_placements.find(it->first);
    // The object is about to be removed, so its playback request is passed over.
    if (local != local_placements.end() && !local->second) {
      ++it;
      continue;
    }
    if (const auto object = objects.find(it->first); object != objects.end()) {
      job = Job{.id = it->first,
                .expected = object->second.scene_revision,
                .kind = JobKind::Playback,
                .source = object->second.source,
                .playback = it->second};
    } else if (pending_materials.contains(it->first)) {
      ++it;
    } else {
      it = playback_requests.erase(it);
    }
  }

  for (auto it = minimize_requests.begin(); !job && it != minimize_requests.end();) {
    const auto& [id, wanted] = *it;
    if (const auto object = objects.find(id); object != objects.end()) {
      // The service already shows the wanted state, so there is nothing to send.
      if (object->second.minimized.has_value() == wanted) {
        it = minimize_requests.erase(it);
        continue;
      }
      job = Job{.id = id,
                .expected = object->second.scene_revision,
                .kind = JobKind::Minimize,
                .source = object->second.source,
                .minimize = wanted};
    } else if (pending_materials.contains(id)) {
      ++it;
    } else {
      it = minimize_requests.erase(it);
    }
  }

  for (auto it = local_placements.begin(); !job && it != local_placements.end();) {
    const auto& [id, placement] = *it;
    if (const auto object = objects.find(id); object != objects.end()) {
      const Material& m = object->second;
      if (!placement) {
        job = Job{
            .id = id, .expected = m.scene_revision, .kind = JobKind::Remove, .source = m.source};
      } else if (same_placement(placement, m.placement)) {
        it = local_placements.erase(it);
      } else {
        job = Job{.id = id,
                  .placement = placement,
                  .expected = m.scene_revision,
                  .kind = JobKind::Move,
                  .source = m.source};
      }
    } else if (const auto pending = pending_materials.find(id);
               pending != pending_materials.end()) {
      if (placement) {
        const auto requested = material_placements.find(id);
        // Sends the placement given at adding, even if the object was dragged since. Added at A
        // and dragged to B, it is inserted at A; the override B survives commit and goes out next
        // as a Move. There is no object revision yet, so the scene's applied revision is expected
        // instead.
        job = Job{.id = id,
                  .placement = requested == material_placements.end()
                                   ? std::nullopt
                                   : std::optional<Placement>(requested->second),
                  .expected = std::to_string(applied_revision),
                  .kind = JobKind::Insert,
                  .source = pending->second.source,
                  .title = pending->second.title};
      } else {
        // Removed before the service ever saw it: nothing to send.
        pending_materials.erase(pending);
        material_placements.erase(id);
        // Erased last, because id refers into this very element.
        it = local_placements.erase(it);
      }
    } else {
      it = local_placements.erase(it);
    }
  }

  if (!job) return std::nullopt;
  before_placement.reset();
  // Kept for the history: commit records the step from here to the placement the service confirms.
  if (job->kind == JobKind::Move)
    if (const auto object = objects.find(job->id); object != objects.end())
      before_placement = object->second.placement;
  in_flight = job;
  return job;
}

// Takes the service's answer for the job in flight; no answer means the object is gone. It settles
// the history first, then the object, then the request that caused the job.
void SceneReplica::commit(const std::optional<Material>& answer, std::uint64_t scene_revision) {
  if (!in_flight) return;
  const Job job = std::move(*in_flight);
  in_flight.reset();
  const base::Uuid& id = job.id;

  if (answer) {
    if (layout_edit) {
      layout_edit.reset();
      history.complete(id, answer->placement, answer->scene_revision);
    } else if (before_placement) {
      history.record(id, before_placement, answer->placement, answer->scene_revision);
    } else {
      // Any other confirmed operation also ends the chain of redos.
      history.redo.clear();
    }
    before_placement.reset();
    const auto copy = objects.find(id);
    const auto copy_revision =
        copy == objects.end() ? std::nullopt : read_revision(copy->second.scene_revision);
    // A snapshot may have overtaken this answer. With the answer at revision 10 and the held copy
    // at 12, the copy stays and the object's history is forgotten, as its entries no longer
    // describe the present state.
    const bool newer_copy = copy_revision && *copy_revision > scene_revision;
    // Likewise, a removal seen at scene revision 12 outweighs an answer from revision 10.
    const bool removed_later = removed_ids.contains(id) && applied_revision > scene_revision;
    if (newer_copy || (!copy_revision && removed_later)) history.forget(id);
    if (!newer_copy && !removed_later) {
      objects.insert_or_assign(id, *answer);
      removed_ids.erase(id);
    }
    pending_materials.erase(id);
    material_placements.erase(id);
  } else {
    history.forget(id);
    // A replay whose object is gone can never be confirmed: do not send it again.
    if (layout_edit && layout_edit->id == id) {
      layout_edit.reset();
      history.in_progress.reset();
    }
    before_placement.reset();
    objects.erase(id);
    removed_ids.insert(id);
  }

  if (job.kind == JobKind::Remove) playback_requests.erase(id);
  if (job.kind == JobKind::Playback) {
    const auto found = playback_requests.find(id);
    // Cleared only if it is still what was sent; a request changed while the job was in flight
    // stays and goes out next.
    if (found != playback_requests.end() && found->second == job.playback)
      playback_requests.erase(found);
  }
  if (job.kind == JobKind::Minimize)
    std::erase_if(minimize_requests,
                  [&](const auto& r) { return r.first == id && r.second == job.minimize; });
  if (job.kind == JobKind::Insert || job.kind == JobKind::Move || job.kind == JobKind::Remove) {
    const auto local = local_placements.find(id);
    if (local != local_placements.end()) {
      const auto object = objects.find(id);
      const std::optional<Placement> service =
          object == objects.end() ? std::nullopt
                                  : std::optional<Placement>(object->second.placement);
      // Compares with what the board now holds. A drag made during the flight differs and remains
      // for the next Move; after a removal both sides are empty and the entry goes.
      if (same_placement(local->second, service)) local_placements.erase(local);
    }
  }
  // An answer older than the last snapshot must not lower the revision.
  applied_revision = std::max(applied_revision, scene_revision);
}

// Parks the job with its message, which blocks next_operation until retry_failed or discard_failed
// is called.
void SceneReplica::fail(std::string message) {
  if (!in_flight) return;
  failed.emplace(std::move(*in_flight), std::move(message));
  in_flight.reset();
}

// Clearing the failure is enough: the request behind the job was never removed, so next_operation
// finds it again.
void SceneReplica::retry_failed() {
  failed.reset();
}

// Gives up every local change to the failed object, not just the failed one, so the service's
// state shows again.
void SceneReplica::discard_failed() {
  if (!failed) return;
  // Copied before the reset destroys the job that holds it.
  const base::Uuid id = failed->first.id;
  failed.reset();
  layout_edit.reset();
  before_placement.reset();
  history.in_progress.reset();
  local_placements.erase(id);
  playback_requests.erase(id);
  std::erase_if(minimize_requests, [&](const auto& r) { return r.first == id; });
  pending_materials.erase(id);
  material_placements.erase(id);
}

// Drops local changes and history but keeps the objects, the applied revision and a job in flight.
// Its answer can still be committed, though it no longer enters the undo list.
void SceneReplica::clear() {
  history.clear();
  layout_edit.reset();
  before_placement.reset();
  local_placements.clear();
  playback_requests.clear();
  minimize_requests.clear();
  pending_materials.clear();
  material_placements.clear();
  failed.reset();
}

// Knows only objects the service has confirmed; a pending addition has no page here.
std::optional<base::Uuid> SceneReplica::page_of(const base::Uuid& id) const {
  const auto found = objects.find(id);
  if (found == objects.end()) return std::nullopt;
  return found->second.page_id;
}

std::vector<base::Uuid> SceneReplica::minimized_order() const {
  std::vector<std::pair<std::uint64_t, base::Uuid>> ranked;
  for (const auto& [id, m] : objects)
    if (m.minimized) ranked.emplace_back(minimized_rank(m), id);
  std::sort(ranked.begin(), ranked.end());
  std::vector<base::Uuid> order;
  order.reserve(ranked.size());
  for (const auto& [_, id] : ranked) order.push_back(id);
  // Replays unconfirmed wishes over the service's order. From A, B with requests to minimize C and
  // restore A, the result is B, C.
  for (const auto& [id, wanted] : minimize_requests) {
    std::erase(order, id);
    if (wanted) order.push_back(id);
  }
  return order;
}

}  // namespace control::scene_replica
