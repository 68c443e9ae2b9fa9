#pragma once
// The preparation tray: the shared board's sync problem panel with the lesson's preparation
// versions and prepared items as rows; an item is clicked or dragged onto the board.
#include <cstdint>
#include <string>
#include <vector>

#include "desktop/gui/gui.hpp"
#include "desktop/workspace/ui/sync_panel.hpp"

namespace classroom {

class ClassroomView;

struct PreparationVersion {
  std::string id;
  std::string title;
  std::uint64_t item_count = 0;
};

// What the shared board shows in its side panel.
struct PreparationTray {
  workspace::ui::SyncPanelInputs panel;
  std::vector<PreparationVersion> versions;
  std::vector<std::string> items;  // each item's text, which the insert receives
};

// The panel's buttons, answered by the shared board's operations of the same names.
enum class SyncAction : std::uint8_t {
  RefreshPreparation,
  RetryInk,
  DiscardInk,
  RetryText,
  DiscardText,
  RetryScene,
  DiscardScene,
  RetryImages,
};

// "第一课 · 12 项 · v3".
std::string version_label(const PreparationVersion& version);
// The "＋ {}" badge under the pointer while an item is dragged.
struct MaterialDragBadge {
  std::string text;
  gui::AnyElement render(gui::Window&, gui::Context<MaterialDragBadge>&);
};

gui::Div version_row(const PreparationVersion& version, std::size_t index,
                     gui::Context<ClassroomView>& cx);
gui::Div item_row(const std::string& text, std::size_t index, gui::Context<ClassroomView>& cx);
// The "prep-tray" panel, 580 wide and at most 380 high, at the board's lower left.
gui::Div preparation_tray(const PreparationTray& tray, gui::Context<ClassroomView>& cx);

}  // namespace classroom
