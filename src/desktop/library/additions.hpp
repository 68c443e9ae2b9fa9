#pragma once
// Adding and changing materials: the add menu, the modal dialog (web link, rename, delete) and
// the dialogs' inputs.
#include <optional>
#include <variant>

#include "desktop/gui/app/app.hpp"
#include "desktop/library/operations.hpp"
#include "desktop/workspace/input/text_input.hpp"

namespace library {

using workspace::input::TextInput;

namespace dialog {
struct Link {};
struct Rename {
  Asset asset;
};
struct Delete {
  Asset asset;
};
}  // namespace dialog
using Dialog = std::variant<dialog::Link, dialog::Rename, dialog::Delete>;

struct Additions {
  std::optional<Dialog> dialog;
  bool add_menu_open = false;
  gui::Entity<TextInput> link_name;
  gui::Entity<TextInput> link_url;
  gui::Entity<TextInput> asset_name;
};

}  // namespace library
