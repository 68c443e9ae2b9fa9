/*
 * Looks up an operation across the open and the saving groups, and shifts their marks after the
 * document forgets changes.
 */
#include "core/realtime/client/group_saves.hpp"

namespace realtime::client {

bool GroupSaves::holds(const std::string& id) const {
  for (const Sequenced& queued : group)
    if (queued.id == id) return true;
  for (const SavingGroup& saved : saving)
    for (const Sequenced& queued : saved.ops)
      if (queued.id == id) return true;
  return false;
}

void GroupSaves::forgotten_through(std::size_t end) {
  for (SavingGroup& later : saving) {
    later.mark -= end;
    later.end -= end;
  }
  // A mark of 5 with end 8 becomes 0 instead of wrapping around.
  group_mark = group_mark >= end ? group_mark - end : 0;
}

}  // namespace realtime::client
