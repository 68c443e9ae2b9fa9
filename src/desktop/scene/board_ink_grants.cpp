// The shared ink grants: what a withdrawn grant takes away from the gesture under way.
#include <algorithm>

#include "desktop/scene/board.hpp"

namespace scene {

namespace {
// Drawing and erasing; moves and window drags are judged by their objects.
bool writes_ink(const Gesture& g) {
  return std::holds_alternative<gesture::Ink>(g) || std::holds_alternative<gesture::Erase>(g);
}
}  // namespace

void Board::set_ink_edit_grants(bool writable, IdSet editable, Cx& cx) {
  // The new grants are stored first because the filter on the eraser's hits below reads them.
  locks_.board_write = writable ? 1 : 0;
  locks_.writable_ink_ids = std::move(editable);
  // Without board writing, a stroke or erase under way is discarded, not finished. With it, an
  // erase goes on and loses only its hits on shared ink that is no longer editable.
  if (!writable && writes_ink(model.gesture)) {
    model.gesture = gesture::Idle{};
  } else if (auto* erase = std::get_if<gesture::Erase>(&model.gesture)) {
    std::erase_if(erase->pass.hits, [&](const auto& hit) {
      return locks_.shared_ink_ids.contains(hit.first) &&
             !locks_.writable_ink_ids.contains(hit.first);
    });
  }
  // The ids taken out of the selection here decide further down whether a group move is withdrawn.
  std::vector<Id> locked;
  std::erase_if(model.selection, [&](const Id& id) {
    if (!is_locked(id)) return false;
    locked.push_back(id);
    return true;
  });
  if (auto* one = std::get_if<gesture::MoveOne>(&model.gesture); one && is_locked(one->id)) {
    if (SceneObject* object = model.doc.objects.find_mut(one->id)) object->frame = one->start_frame;
    ++model.doc.revision;
    model.gesture = gesture::Idle{};
  } else if (auto* set = std::get_if<gesture::MoveSet>(&model.gesture)) {
    const bool withdrawn = std::ranges::any_of(set->entries, [&](const auto& entry) {
      return std::ranges::find(locked, entry.id) != locked.end();
    });
    // One withdrawn member sends the whole group back to its start frames, so the group is not
    // left half moved. The frames are written directly, hence the revision step by hand.
    if (withdrawn) {
      for (const auto& entry : set->entries)
        if (SceneObject* object = model.doc.objects.find_mut(entry.id))
          object->frame = entry.start_frame;
      ++model.doc.revision;
      model.gesture = gesture::Idle{};
    }
  }
  cx.notify();
}

}  // namespace scene
