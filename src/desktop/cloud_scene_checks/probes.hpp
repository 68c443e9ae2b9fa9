#pragma once
// What the live-room self-checks read of the shared board view and its board: the materials
// listed, the pages the PDFs show, the board's strokes; and a click as a pointer makes it.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/scene/board.hpp"

namespace cloud_scene_checks {

using base::Uuid;
using cloud_scene::CloudScene;
using control::scene_replica::ListedObject;
using Cx = CloudScene::Cx;

// The shared materials of the replica, live videos left out.
std::vector<ListedObject> listed_materials(const CloudScene& s);
// (object, page shown: its reading view's when it has one) of every PDF on the board, by id.
std::vector<std::pair<Uuid, std::uint64_t>> pdf_instance_pages(const CloudScene& s, Cx& cx);
// (view key, page index from 0) of every reading view the board's PDFs keep, by key; a PDF
// never scrolled or turned keeps none.
std::vector<std::pair<Uuid, std::uint64_t>> check_list(const CloudScene& s, Cx& cx);
// (listed materials, how many of them have their content loaded).
std::pair<std::size_t, std::size_t> material_content_counts(const CloudScene& s);

struct BoardInk {
  Uuid id;
  std::optional<Uuid> parent;  // none: free-standing
  scene::Rect frame;
  bool operator==(const BoardInk&) const = default;
};
// The board's strokes, by id.
std::vector<BoardInk> board_ink_objects(const CloudScene& s, Cx& cx);

// For every shared PDF object of the board: (its document key, the page it shows). The page
// shown is the object's reading view's page when it has one, else its own.
std::map<scene::Id, std::pair<scene::Id, std::uint64_t>> pdf_page_states(const scene::Board& board);

// A select-tool click at a board point: the topmost object there (texts and strokes included)
// is the press's hit, and the gesture ends at once.
void board_click(scene::Board& board, scene::Vec2 point, scene::Board::Cx& cx);

}  // namespace cloud_scene_checks
