#pragma once
// An open-addressing map from object id to list position: one probe sequence in one flat
// array, so a look-up costs the same on a board of ten objects or ten thousand.
#include <cstdint>
#include <optional>
#include <vector>

#include "core/scene/types.hpp"

namespace scene {

class IdIndex {
 public:
  // Keeps the first position given for an id.
  void try_emplace(const Id& id, std::size_t position);
  std::optional<std::size_t> find(const Id& id) const;
  void clear();
  // Room for `count` ids without growing.
  void reserve(std::size_t count);
  std::size_t size() const { return size_; }

 private:
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
  struct Slot {
    Id id;
    std::uint32_t position = kEmpty;
  };
  void grow(std::size_t capacity);
  std::size_t mask() const { return slots_.size() - 1; }

  std::vector<Slot> slots_;
  std::size_t size_ = 0;
  IdHash hash_;
};

}  // namespace scene
