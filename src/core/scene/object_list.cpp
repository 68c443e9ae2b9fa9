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
