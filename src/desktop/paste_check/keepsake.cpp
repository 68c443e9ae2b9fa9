/*
 * Construction takes both copies; destruction puts them back in reverse order, paste point before
 * clipboard.
 */
#include "desktop/paste_check/keepsake.hpp"

namespace paste_check {

Keepsake::Keepsake()
    : clipboard_(gui::save_clipboard()), pointer_(workspace::paste::paste_point_override()) {}

Keepsake::~Keepsake() {
  workspace::paste::set_paste_point(pointer_);
  gui::restore_clipboard(clipboard_);
}

}  // namespace paste_check
