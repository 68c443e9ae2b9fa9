/*
 * Works out which listed materials the board shows and caches the result behind a key of the
 * listing's generation, the count of board edits, the pan, the zoom, the selection and the board's
 * bounds. A refresh with an equal key returns early and leaves the sets as they were; otherwise
 * all three are rebuilt together.
 */
#include "desktop/cloud_scene/board_objects/in_view.hpp"

#include <algorithm>

namespace cloud_scene::board_objects {

using base::Uuid;
using control::scene_replica::ListedObject;

std::vector<std::pair<Uuid, Uuid>> visible_materials(const scene::Board& b,
                                                     const std::vector<ListedObject>& listed) {
  std::vector<std::pair<Uuid, Uuid>> materials;  // (object, asset version) by object id
  materials.reserve(listed.size());
  for (const ListedObject& o : listed)
    if (!o.live) materials.emplace_back(o.id, o.source_id);
  // Sorted by object id, because the binary search below looks up by that id alone.
  std::ranges::sort(materials);
  std::vector<std::pair<Uuid, Uuid>> out;
  const auto visible = b.visible_objects();
  // Walked backwards, since the result is wanted topmost first.
  for (auto it = visible.rbegin(); it != visible.rend(); ++it) {
    const Uuid& id = it->object->id;
    const auto found = std::ranges::lower_bound(materials, id, {}, &std::pair<Uuid, Uuid>::first);
    if (found != materials.end() && found->first == id) out.push_back(*found);
  }
  if (b.model.picked) {
    auto picked = std::ranges::find(out, *b.model.picked, &std::pair<Uuid, Uuid>::first);
    // Moves the selected one to the front and keeps the order of the rest: A, B, C with C selected
    // becomes C, A, B.
    if (picked != out.end()) std::rotate(out.begin(), picked, picked + 1);
  }
  return out;
}

bool InView::refresh(const scene::Board& b, std::uint64_t generation,
                     const std::vector<ListedObject>& listed) {
  Key key{generation,        board_changes_,      b.model.pan,
          b.model.zoom,      b.model.picked,      b.bounds.origin.x,
          b.bounds.origin.y, b.bounds.size.width, b.bounds.size.height};
  // The first call has no key yet and so always works the sets out.
  if (key_ == key) return false;
  key_ = key;
  visible_ = visible_materials(b, listed);
  near_.clear();
  // This is a set of asset versions, so two near objects with the same version fill one entry, and
  // the set can hold fewer than the limit.
  for (std::size_t i = 0; i < visible_.size() && i < kNearMaterials; ++i)
    near_.insert(visible_[i].second);
  listed_.clear();
  for (const ListedObject& o : listed)
    if (!o.live) listed_.insert(o.source_id);
  return true;
}

}  // namespace cloud_scene::board_objects
