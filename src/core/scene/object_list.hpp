#pragma once
// The board's objects in drawing order, with an index by id beside the list so that look-ups
// do not grow with the board.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/scene/id_index.hpp"
#include "core/scene/object.hpp"

namespace scene {

struct IndexedObject {
  std::size_t index = 0;  // position in the object list
  SceneObject object;
};

// Where a reader of the change log stands: which list it read and how far.
struct ListCursor {
  std::uint64_t list = 0;
  std::uint64_t logged = 0;
  friend bool operator==(const ListCursor&, const ListCursor&) = default;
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
  SceneObject& at_mut(std::size_t i) {
    note(items_[i].id);
    return items_[i];
  }

  void push_back(SceneObject object);
  // At min(index, size()).
  void insert(std::size_t index, SceneObject object);
  void erase(std::size_t index);
  // Inserts each object, in order, at min(its index, size()).
  void insert_all(const std::vector<IndexedObject>& items);
  // Removes every object the predicate accepts, keeping the order of the others; the count.
  template <class Pred>
  std::size_t erase_if(Pred pred) {
    const std::size_t removed = std::erase_if(items_, [&](const SceneObject& object) {
      if (!pred(object)) return false;
      note(object.id);
      return true;
    });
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

  // The change log, for indexes kept beside the list: every change notes the ids it may have
  // changed (mutable access counts as a change), and order changes bump `version`. A copy is
  // another list: cursors of the original do not read it.
  ListCursor cursor() const { return {identity_.value, log_base_ + log_.size()}; }
  // The ids noted since the cursor, oldest first, repeats possible; none when the cursor is of
  // another list or older than the log still holds (the reader starts again from the list).
  std::optional<std::span<const Id>> changed_since(const ListCursor& cursor) const;
  // Bumped by every change, order changes included.
  std::uint64_t version() const { return version_; }

 private:
  struct Identity {
    std::uint64_t value = next();
    Identity() = default;
    Identity(const Identity&) noexcept : value(next()) {}
    Identity& operator=(const Identity&) noexcept {
      value = next();
      return *this;
    }
    static std::uint64_t next() noexcept;
  };
  void reindex();
  void note(const Id& id);
  void note_all();

  std::vector<SceneObject> items_;
  IdIndex index_;
  Identity identity_;
  std::vector<Id> log_;
  std::uint64_t log_base_ = 0;  // the log position of log_[0]
  std::uint64_t version_ = 0;
};

}  // namespace scene
