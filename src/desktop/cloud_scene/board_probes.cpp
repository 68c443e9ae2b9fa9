/*
 * Reads and drives a board directly for checks: one function reports the page each shared PDF
 * shows, the other presses and ends a gesture at a point.
 */
#include "desktop/cloud_scene/board_probes.hpp"

namespace cloud_scene {

std::map<scene::Id, std::pair<scene::Id, std::uint64_t>> pdf_page_states(
    const scene::Board& board) {
  std::map<scene::Id, std::pair<scene::Id, std::uint64_t>> out;
  const scene::SceneDocument& doc = board.model.doc;
  for (const scene::SceneObject& object : doc.objects) {
    const auto* pdf = object.as<scene::PdfContent>();
    if (!pdf || !board.locks().shared_ids.contains(object.id)) continue;
    const auto view = doc.pdf_views.find(object.id);
    out.emplace(object.id, std::pair{pdf->document,
                                     view != doc.pdf_views.end() ? view->second.page : pdf->page});
  }
  return out;
}

void board_click(scene::Board& board, scene::Vec2 point, scene::Board::Cx& cx) {
  board.model.set_tool(scene::Tool::Select);
  const std::optional<scene::Id> hit = board.model.doc.object_at(point, true);
  // The hit test takes board coordinates but the press takes view coordinates, so the point is
  // scaled and then shifted: (100, 50) at zoom 2 with pan (10, 20) becomes (210, 120).
  const scene::Vec2 view{point.x * board.model.zoom + board.model.pan.x,
                         point.y * board.model.zoom + board.model.pan.y};
  board.pointer_down(view.x, view.y, hit, cx);
  board.finish_gesture(cx);
}

}  // namespace cloud_scene
