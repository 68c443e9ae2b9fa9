#pragma once
// What the classroom window reads of the shared board view and asks of it, in the view's own
// terms: the content load whose card shows over its object, the sends with their bytes, the
// side panel's inputs, and the inserts and removals its menus, tray and drops start.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/workspace/ui/sync_panel.hpp"

namespace cloud_scene {

// The content of a shared material being fetched for the board.
struct LoadProgress {
  std::uint64_t done = 0;
  std::uint64_t total = 0;
  Uuid object;
  std::int64_t started_ms = 0;  // steady milliseconds
};
std::optional<LoadProgress> current_load(const CloudScene& cloud);

// One file or page travelling to the class, or failed there.
struct SendProgress {
  std::string name;
  std::string stage;
  Uuid id;
  std::uint64_t sent = 0;
  std::uint64_t total = 0;
  std::optional<std::string> failure;
};
std::vector<SendProgress> send_progress(const CloudScene& cloud);

// The sync problem panel's record, read from the view's own state.
workspace::ui::SyncPanelInputs sync_panel_inputs(const CloudScene& cloud);

// The prepared item whose label is `text`, from the pinned version, onto the board; an item no
// longer pinned goes nowhere.
void insert_prepared_item(CloudScene& cloud, const std::string& text,
                          std::optional<scene::Vec2> point, CloudScene::Cx& cx);

// A view point of the board (pixels from its top-left) in board units.
scene::Vec2 board_point(const scene::Board& board, float view_x, float view_y);

// A shared call picture taken off the board, for everyone; only the teacher who arranges the
// board, and only a live picture.
void recall_call_picture(CloudScene& cloud, const Uuid& object, CloudScene::Cx& cx);

}  // namespace cloud_scene
