#include "core/scene/object_list.hpp"

#include <algorithm>
#include <atomic>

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
  if (!i) return nullptr;
  note(id);
  return &items_[*i];
}

std::uint64_t ObjectList::Identity::next() noexcept {
  static std::atomic<std::uint64_t> counter{0};
  return ++counter;
}

std::optional<std::span<const Id>> ObjectList::changed_since(const ListCursor& cursor) const {
  if (cursor.list != identity_.value || cursor.logged < log_base_ ||
      cursor.logged > log_base_ + log_.size()) {
    return std::nullopt;
  }
  return std::span<const Id>(log_).subspan(std::size_t(cursor.logged - log_base_));
}

void ObjectList::note(const Id& id) {
  ++version_;
  // A reader that fell this far behind reads the list again; the log stays near the list's size.
  const std::size_t limit = std::max<std::size_t>(4096, 2 * items_.size());
  if (log_.size() >= limit) {
    const std::size_t dropped = log_.size() / 2;
    log_.erase(log_.begin(), log_.begin() + static_cast<std::ptrdiff_t>(dropped));
    log_base_ += dropped;
  }
  log_.push_back(id);
}

void ObjectList::note_all() {
  // Readers cannot follow a wholesale change through ids: their cursors go stale.
  ++version_;
  log_base_ += log_.size() + 1;
  log_.clear();
}

std::vector<Id> ObjectList::ids() const {
  std::vector<Id> out;
  out.reserve(items_.size());
  for (const SceneObject& object : items_) out.push_back(object.id);
  return out;
}

void ObjectList::push_back(SceneObject object) {
  note(object.id);
  index_.try_emplace(object.id, items_.size());
  items_.push_back(std::move(object));
}

void ObjectList::insert(std::size_t index, SceneObject object) {
  if (index >= items_.size()) {
    push_back(std::move(object));
    return;
  }
  note(object.id);
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), std::move(object));
  reindex();
}

void ObjectList::erase(std::size_t index) {
  if (index >= items_.size()) return;
  note(items_[index].id);
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
  reindex();
}

void ObjectList::insert_all(const std::vector<IndexedObject>& items) {
  if (items.empty()) return;
  for (const auto& item : items) {
    note(item.object.id);
    const auto at = static_cast<std::ptrdiff_t>(std::min(item.index, items_.size()));
    items_.insert(items_.begin() + at, item.object);
  }
  reindex();
}

void ObjectList::assign(std::vector<SceneObject> objects) {
  note_all();
  items_ = std::move(objects);
  reindex();
}

void ObjectList::permute(const std::vector<std::size_t>& order) {
  std::vector<SceneObject> next;
  next.reserve(items_.size());
  for (std::size_t from : order) next.push_back(std::move(items_[from]));
  items_ = std::move(next);
  ++version_;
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
  note_all();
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
