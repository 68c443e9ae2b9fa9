/*
 * Maps ids to list positions by linear probing that wraps at the end of the array. Slots are never
 * emptied one at a time, so the first empty slot proves an id absent. Masking replaces a modulo,
 * which works because capacities start at 16 and only double.
 */
#include "core/scene/id_index.hpp"

namespace scene {

void IdIndex::try_emplace(const Id& id, std::size_t position) {
  // Load stays at most 3/4, so every probe sequence ends at an empty slot.
  if ((size_ + 1) * 4 > slots_.size() * 3) grow(slots_.empty() ? 16 : slots_.size() * 2);
  for (std::size_t i = hash_(id) & mask();; i = (i + 1) & mask()) {
    Slot& slot = slots_[i];
    if (slot.position == kEmpty) {
      slot.id = id;
      slot.position = static_cast<std::uint32_t>(position);
      ++size_;
      return;
    }
    if (slot.id == id) return;
  }
}

std::optional<std::size_t> IdIndex::find(const Id& id) const {
  if (size_ == 0) return std::nullopt;
  for (std::size_t i = hash_(id) & mask();; i = (i + 1) & mask()) {
    const Slot& slot = slots_[i];
    if (slot.position == kEmpty) return std::nullopt;
    if (slot.id == id) return slot.position;
  }
}

void IdIndex::clear() {
  if (size_ == 0) return;
  for (Slot& slot : slots_) slot.position = kEmpty;
  size_ = 0;
}

// Uses the same 3/4 limit as try_emplace: 12 ids fit 16 slots (48 > 48 is false), while 13 need
// 32.
void IdIndex::reserve(std::size_t count) {
  std::size_t capacity = slots_.empty() ? 16 : slots_.size();
  while (count * 4 > capacity * 3) capacity *= 2;
  if (capacity > slots_.size()) grow(capacity);
}

void IdIndex::grow(std::size_t capacity) {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(capacity, Slot{});
  // try_emplace counts each entry again as it is moved over.
  size_ = 0;
  for (const Slot& slot : old) {
    if (slot.position != kEmpty) try_emplace(slot.id, slot.position);
  }
}

}  // namespace scene
