#pragma once
// What the paste stage borrows and gives back when it goes, however it ends: the system
// clipboard in every format (an empty one stays empty) and the paste pointer as it was.
#include "desktop/gui/platform/clipboard.hpp"
#include "desktop/workspace/paste/paste_input.hpp"

namespace paste_check {

class Keepsake {
 public:
  Keepsake();
  ~Keepsake();
  Keepsake(const Keepsake&) = delete;
  Keepsake& operator=(const Keepsake&) = delete;

 private:
  gui::SavedClipboard clipboard_;
  workspace::paste::PastePointOverride pointer_;
};

}  // namespace paste_check
