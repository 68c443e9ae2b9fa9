// Hiding board objects without deleting them, and the pictures the shared board view supplies.
#include <algorithm>

#include "desktop/scene/board.hpp"

namespace scene {

// Replaces the whole hidden list. The comparison is sensitive to order, so a reordered list still
// goes through, but only ids absent from the old list count as newly hidden.
void Board::set_hidden(std::vector<Id> next, Cx& cx) {
  auto& hidden = model.doc.hidden;
  if (next == hidden) return;
  IdSet before(hidden.begin(), hidden.end());
  std::vector<Id> newly;
  for (const Id& id : next) {
    if (!before.contains(id)) newly.push_back(id);
  }
  auto is_new = [&](const Id& id) {
    return std::find(newly.begin(), newly.end(), id) != newly.end();
  };
  // A drag of an object that now disappears is finished, not rolled back. It ends through the
  // model directly, so acts_ gets no entry for it.
  if (const auto* one = std::get_if<gesture::MoveOne>(&model.gesture); one && is_new(one->id)) {
    model.finish_gesture();
  }
  if (model.picked && is_new(*model.picked)) model.picked.reset();
  hidden = std::move(next);
  if (model.refresh_stroke_parent()) cx.emit(ObjectsChanged{});
  cx.notify();
}

// Erasing the id first keeps it from being listed twice; annotations and unknown ids are not added
// back. Showing an object picks it only when raise moved it, so one that is locked or already on
// top leaves the pick alone.
void Board::set_object_hidden(const Id& id, bool hide, Cx& cx) {
  std::vector<Id> next = model.doc.hidden;
  std::erase(next, id);
  if (hide) {
    const SceneObject* object = model.doc.get(id);
    if (object && !object->is_annotation()) next.push_back(id);
    set_hidden(std::move(next), cx);
  } else {
    set_hidden(std::move(next), cx);
    if (raise(id)) model.picked = id;
  }
  objects_changed(cx);
}

void Board::set_pictures(const std::unordered_map<Id, gui::Image, IdHash>& supplied, Cx& cx) {
  // The union of the last call's keys and the new ones: with A and B before and B and C now, A is
  // removed, B compared and C added. Images under other keys stay untouched.
  IdSet keys = pages_.supplied_pictures;
  for (const auto& [key, image] : supplied) keys.insert(key);
  bool changed = false;
  for (const Id& key : keys) {
    auto given = supplied.find(key);
    auto held = pages_.images.find(key);
    if (given != supplied.end()) {
      if (held == pages_.images.end()) {
        pages_.images.emplace(key, given->second);
        changed = true;
      } else if (held->second != given->second) {
        if (held->second) cx.app().drop_image(held->second->id());
        held->second = given->second;
        changed = true;
      }
    } else if (held != pages_.images.end()) {
      if (held->second) cx.app().drop_image(held->second->id());
      pages_.images.erase(held);
      changed = true;
    }
  }
  pages_.supplied_pictures.clear();
  for (const auto& [key, image] : supplied) pages_.supplied_pictures.insert(key);
  if (changed) cx.notify();
}

}  // namespace scene
