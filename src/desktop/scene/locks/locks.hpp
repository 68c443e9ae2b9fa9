#pragma once
// What the shared classroom lets this participant change on the board: the shared board view
// fills these sets and flags, every press, erase, delete, raise, page turn and video control asks
// `is_locked` first.
#include <cstdint>

#include "core/scene/document.hpp"

namespace scene::locks {

struct Locks {
  IdSet shared_ids;  // objects from the shared classroom document
  bool may_edit_shared = false;
  bool courseware_operation_allowed = false;
  IdSet shared_texts;
  IdSet editable_texts;
  std::uint8_t text_grant_mode = 2;  // 2 no text rules, 1 granted, 0 not granted
  IdSet shared_ink_ids;
  IdSet writable_ink_ids;
  std::uint8_t board_write = 2;   // 2 unrestricted, 1 writing allowed, 0 not allowed
  bool undo_targets_ink = false;  // an undo handed on goes to the shared ink history
  // PDFs may be paged and scrolled here; a student's board follows the class's reading instead.
  bool pdf_paging = true;

  bool is_locked(const Id& id) const;
  bool writing_allowed() const { return board_write == 2 || (board_write & 1) != 0; }
};

}  // namespace scene::locks
