#pragma once
// What the self-checks need of a board beyond its callers' face: whether it has drawn what it
// holds, and the two things they drive, a check page's elements and the live pen check's pointer.
// The checks themselves live in their own modules; the board keeps no check code.
#include <cstdint>
#include <optional>
#include <vector>

#include "desktop/scene/board.hpp"

namespace scene {

struct CheckProbe {
  // The ink object's render data is cached or queued for its tiles.
  static bool ink_object_ready(const Board& board, const Id& id);
  // Every ink object of the document is ready. Read again only when the objects or the
  // readiness sets changed since the last answer, so that a board at rest answers at once.
  static bool all_ink_ready(const Board& board);
  // Every page the board wants is hosted, ready, without an error, and captured.
  static bool web_pages_ready(const Board& board);
  // The objects the last frame drew, while the document and the view are still the ones it was
  // drawn from (borrowed from the document until it changes); none once either changed.
  static std::optional<std::vector<const SceneObject*>> drawn_objects(const Board& board);
  // The board's page windows leave the window until it places them again on its next draw: a
  // check that shows two rooms in one window in turn parks the one not shown before real input,
  // so that none of its pages lies over the shown room's.
  static void park_pages(const Board& board);
  // The page's clickable element number n gets a click (check pages only).
  static void click_page_element(const Board& board, const Id& id, std::uint32_t n);
  // The live pen check's pointer in place of the mouse's from now on (board units); none: the
  // board reports no pointer.
  static void set_pointer_marker(Board& board, std::optional<Vec2> at, Board::Cx& cx);
};

}  // namespace scene
