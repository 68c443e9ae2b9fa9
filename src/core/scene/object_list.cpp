#include "core/scene/object_list.hpp"

#include <algorithm>

namespace scene {

std::optional<std::size_t> ObjectList::index_of(const Id& id) const {
  return index_.find(id);
}

const SceneObject* ObjectList::find(const Id& id) const {
  auto i = index_of(id);
  return i ? &items_[*i] : nullptr;
}

SceneObject* ObjectList::find_mut(const Id& id) {
  auto i = index_of(id);
  return i ? &items_[*i] : nullptr;
}

std::vector<Id> ObjectList::ids() const {
  std::vector<Id> out;
  out.reserve(items_.size());
  for (const SceneObject& object : items_) out.push_back(object.id);
  return out;
}

void ObjectList::push_back(SceneObject object) {
  index_.try_emplace(object.id, items_.size());
  items_.push_back(std::move(object));
}

void ObjectList::insert(std::size_t index, SceneObject object) {
  if (index >= items_.size()) {
    push_back(std::move(object));
    return;
  }
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), std::move(object));
  reindex();
}

void ObjectList::erase(std::size_t index) {
  if (index >= items_.size()) return;
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
  reindex();
}

void ObjectList::insert_all(const std::vector<IndexedObject>& items) {
  if (items.empty()) return;
  for (const auto& item : items) {
    const auto at = static_cast<std::ptrdiff_t>(std::min(item.index, items_.size()));
    items_.insert(items_.begin() + at, item.object);
  }
  reindex();
}

void ObjectList::assign(std::vector<SceneObject> objects) {
  items_ = std::move(objects);
  reindex();
}

void ObjectList::permute(const std::vector<std::size_t>& order) {
  std::vector<SceneObject> next;
  next.reserve(items_.size());
  for (std::size_t from : order) next.push_back(std::move(items_[from]));
  items_ = std::move(next);
  reindex();
}

void ObjectList::arrange(const std::vector<Id>& order) {
  // The usual case costs one walk: the list already follows the order (ids it names that are
  // gone are skipped).
  std::size_t matched = 0;
  bool in_order = true;
  for (const Id& id : order) {
    if (matched < items_.size() && items_[matched].id == id) {
      ++matched;
    } else if (index_.find(id)) {
      in_order = false;
      break;
    }
  }
  if (in_order && matched == items_.size()) return;

  // Where each named object is now, in the wanted sequence; the same places ascending are the
  // slots they fill.
  std::vector<std::size_t> from;
  from.reserve(std::min(order.size(), items_.size()));
  std::vector<bool> named(items_.size(), false);
  for (const Id& id : order) {
    auto at = index_.find(id);
    if (!at || named[*at]) continue;
    named[*at] = true;
    from.push_back(*at);
  }
  std::vector<std::size_t> next(items_.size());
  bool moved = false;
  std::size_t k = 0;
  for (std::size_t slot = 0; slot < items_.size(); ++slot) {
    next[slot] = named[slot] ? from[k++] : slot;
    moved = moved || next[slot] != slot;
  }
  if (moved) permute(next);
}

void ObjectList::clear() {
  items_.clear();
  index_.clear();
}

void ObjectList::reindex() {
  index_.clear();
  index_.reserve(items_.size());
  // try_emplace keeps the first position of a repeated id.
  for (std::size_t i = 0; i < items_.size(); ++i) index_.try_emplace(items_[i].id, i);
}

}  // namespace scene
