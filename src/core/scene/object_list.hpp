#pragma once
// The board's objects in drawing order, with an index by id beside the list so that look-ups
// do not grow with the board.
#include <cstddef>
#include <optional>
#include <vector>

#include "core/scene/id_index.hpp"
#include "core/scene/object.hpp"

namespace scene {

struct IndexedObject {
  std::size_t index = 0;  // position in the object list
  SceneObject object;
};

class ObjectList {
 public:
  using const_iterator = std::vector<SceneObject>::const_iterator;

  ObjectList() = default;
  explicit ObjectList(std::vector<SceneObject> objects) { assign(std::move(objects)); }

  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }
  const SceneObject& operator[](std::size_t i) const { return items_[i]; }
  const SceneObject& back() const { return items_.back(); }
  const std::vector<SceneObject>& items() const { return items_; }
  // The ids in list order.
  std::vector<Id> ids() const;

  // Position of the first object with this id.
  std::optional<std::size_t> index_of(const Id& id) const;
  const SceneObject* find(const Id& id) const;
  // Mutable access to an object's fields. Its id must not be changed through it.
  SceneObject* find_mut(const Id& id);
  SceneObject& at_mut(std::size_t i) { return items_[i]; }

  void push_back(SceneObject object);
  // At min(index, size()).
  void insert(std::size_t index, SceneObject object);
  void erase(std::size_t index);
  // Inserts each object, in order, at min(its index, size()).
  void insert_all(const std::vector<IndexedObject>& items);
  // Removes every object the predicate accepts, keeping the order of the others; the count.
  template <class Pred>
  std::size_t erase_if(Pred pred) {
    const std::size_t removed = std::erase_if(items_, pred);
    if (removed > 0) reindex();
    return removed;
  }
  void assign(std::vector<SceneObject> objects);
  // Reorders the list; `order` is a permutation of positions (new position -> old position).
  void permute(const std::vector<std::size_t>& order);
  // Puts the objects named in `order` into that order within the places they hold; objects it
  // does not name keep their places.
  void arrange(const std::vector<Id>& order);
  void clear();

 private:
  void reindex();

  std::vector<SceneObject> items_;
  IdIndex index_;
};

}  // namespace scene
