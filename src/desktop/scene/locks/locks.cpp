/*
 * Decides whether an object is locked: the text, shared-object and ink rules can each lock it, so
 * a granted text must still pass the other two.
 */
#include "desktop/scene/locks/locks.hpp"

namespace scene::locks {

bool Locks::is_locked(const Id& id) const {
  if (shared_texts.contains(id)) {
    if (!(text_grant_mode == 1 && !editable_texts.empty() && editable_texts.contains(id))) {
      return true;
    }
  }
  if (!may_edit_shared && shared_ids.contains(id)) return true;
  if (shared_ink_ids.contains(id)) {
    return writable_ink_ids.empty() || !writable_ink_ids.contains(id);
  }
  return false;
}

}  // namespace scene::locks
