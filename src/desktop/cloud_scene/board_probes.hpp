#pragma once
// Two helpers of the live-room self-checks over one board: the page each shared PDF shows, and
// a click with the select tool as a pointer makes it.
#include <cstdint>
#include <map>
#include <utility>

#include "desktop/scene/board.hpp"

namespace cloud_scene {

// For every shared PDF object of the board: (its document key, the page it shows). The page
// shown is the object's reading view's page when it has one, else its own.
std::map<scene::Id, std::pair<scene::Id, std::uint64_t>> pdf_page_states(const scene::Board& board);

// A select-tool click at a board point: the topmost object there (texts and strokes included)
// is the press's hit, and the gesture ends at once.
void board_click(scene::Board& board, scene::Vec2 point, scene::Board::Cx& cx);

}  // namespace cloud_scene
