/*
 * Decides whether the board needs a new listing. The caller first asks unchanged, which compares
 * the replica with the kept inputs; if that fails it builds the list and asks differs, and after
 * handing the list over it calls pushed, which records the rights and moves the generation on.
 * Changed inputs are kept even when the resulting list turns out equal, so the next idle call can
 * stop at unchanged.
 */
#include "desktop/cloud_scene/board_objects/listing.hpp"

#include <cstring>

namespace cloud_scene::board_objects {

namespace {

// Ids compared as two words: the idle refresh compares every listed object's ids.
bool same_id(const base::Uuid& a, const base::Uuid& b) {
  // Copied out with memcpy, so the byte array needs no particular alignment.
  std::uint64_t x[2], y[2];
  std::memcpy(x, a.bytes.data(), sizeof x);
  std::memcpy(y, b.bytes.data(), sizeof y);
  return x[0] == y[0] && x[1] == y[1];
}

bool same_source(const model::board::Source& a, const model::board::Source& b) {
  using model::board::Source;
  // The alternatives must match before std::get below, which throws on the wrong one.
  if (a.value.index() != b.value.index()) return false;
  if (const auto* f = std::get_if<Source::File>(&a.value)) {
    const auto& g = std::get<Source::File>(b.value);
    return same_id(f->asset_version_id, g.asset_version_id) &&
           same_id(f->manifest_id, g.manifest_id) &&
           same_id(f->source_preparation_snapshot_id, g.source_preparation_snapshot_id) &&
           same_id(f->source_item_id, g.source_item_id);
  }
  // Whatever is not a file is read as live here, so a new kind of source needs its own branch
  // above.
  return same_id(std::get<Source::Live>(a.value).participant_id,
                 std::get<Source::Live>(b.value).participant_id);
}

}  // namespace

Listing::Inputs Listing::Inputs::of(const SceneReplica& r) {
  Inputs in;
  in.objects.reserve(r.objects.size());
  for (const auto& [id, m] : r.objects) in.objects.push_back({id, m.placement, m.source, m.label});
  in.local.assign(r.local_placements.begin(), r.local_placements.end());
  in.pending.assign(r.pending_materials.begin(), r.pending_materials.end());
  return in;
}

bool Listing::Inputs::same_as(const SceneReplica& r) const {
  // Equal sizes are what let the walks below advance the kept iterators in step without running
  // past their ends.
  if (r.objects.size() != objects.size() || r.local_placements.size() != local.size() ||
      r.pending_materials.size() != pending.size())
    return false;
  auto kept = objects.begin();
  for (const auto& [id, m] : r.objects) {
    // Entries are compared by position, not looked up, which relies on the replica's maps being
    // walked in the same order as when the inputs were taken.
    if (!(m.placement == kept->placement) || !same_id(id, kept->id) ||
        !same_source(m.source, kept->source) || m.label != kept->label)
      return false;
    ++kept;
  }
  auto placed = local.begin();
  for (const auto& [id, p] : r.local_placements) {
    if (!same_id(id, placed->first) || p != placed->second) return false;
    ++placed;
  }
  auto proposed = pending.begin();
  for (const auto& [id, p] : r.pending_materials) {
    if (!same_id(id, proposed->first) || !(p == proposed->second)) return false;
    ++proposed;
  }
  return true;
}

bool Listing::unchanged(const SceneReplica& replica, bool arrange, bool edit) {
  // An unmoved count skips the walk; a moved one may still have written nothing new.
  const std::uint64_t changes = replica.listing_changes();
  // The walk runs only when the count has moved. Without kept inputs, as on the first call, the
  // result is false.
  const bool same_inputs = inputs_ && (changes == changes_ || inputs_->same_as(replica));
  // Stored even when the walk found nothing new, so the next call with this count skips the walk.
  changes_ = changes;
  // After forget, pushed_ is false, so even equal inputs report a change and the listing is handed
  // over again.
  if (pushed_ && same_inputs && arrange == arrange_ && edit == edit_) return true;
  if (!same_inputs) inputs_ = Inputs::of(replica);
  return false;
}

bool Listing::differs(const std::vector<ListedObject>& list, const std::vector<ListedObject>& shown,
                      bool arrange, bool edit) const {
  // The rights count too: the same list under other rights has to be handed over again.
  return !pushed_ || list != shown || arrange != arrange_ || edit != edit_;
}

void Listing::pushed(bool arrange, bool edit) {
  arrange_ = arrange;
  edit_ = edit;
  pushed_ = true;
  ++generation_;
}

}  // namespace cloud_scene::board_objects
