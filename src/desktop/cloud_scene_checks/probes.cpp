/*
 * Turns the state of the shared board view into small lists and maps that can be compared as
 * values. Functions that take a context read the board entity through it; the others look at the
 * scene's replica and content caches, or at a board passed in. Results keyed by id are sorted or
 * kept in an ordered map, so the order of objects in the document does not show. Only board_click
 * changes the board.
 */
#include "desktop/cloud_scene_checks/probes.hpp"

#include <algorithm>

namespace cloud_scene_checks {

std::vector<ListedObject> listed_materials(const CloudScene& s) {
  std::vector<ListedObject> out = s.replica.listed_objects();
  std::erase_if(out, [](const ListedObject& o) { return o.live; });
  return out;
}

std::vector<std::pair<Uuid, std::uint64_t>> pdf_instance_pages(const CloudScene& s, Cx& cx) {
  std::vector<std::pair<Uuid, std::uint64_t>> out;
  const scene::Board& b = cx.read(s.board);
  for (const scene::SceneObject& object : b.model.doc.objects)
    if (const auto shown = b.pdf_page_info(object.id)) out.emplace_back(object.id, shown->first);
  std::ranges::sort(out);
  return out;
}

std::vector<std::pair<Uuid, std::uint64_t>> check_list(const CloudScene& s, Cx& cx) {
  std::vector<std::pair<Uuid, std::uint64_t>> out;
  for (const auto& [key, view] : cx.read(s.board).model.doc.pdf_views)
    out.emplace_back(key, view.page);
  std::ranges::sort(out);
  return out;
}

std::pair<std::size_t, std::size_t> material_content_counts(const CloudScene& s) {
  const std::vector<ListedObject> listed = listed_materials(s);
  // Content is looked up by source id, not object id: two listed objects sharing one loaded source
  // both count, and an object counts once however many caches hold its source.
  const auto loaded = std::ranges::count_if(listed, [&](const ListedObject& o) {
    return s.images.contains(o.source_id) || s.pdf_pages.contains(o.source_id) ||
           s.videos.contains(o.source_id);
  });
  return {listed.size(), static_cast<std::size_t>(loaded)};
}

std::vector<BoardInk> board_ink_objects(const CloudScene& s, Cx& cx) {
  std::vector<BoardInk> out;
  for (const scene::SceneObject& object : cx.read(s.board).model.doc.objects) {
    if (!object.as<scene::InkContent>()) continue;
    std::optional<Uuid> parent;
    if (object.attachment) parent = object.attachment->parent;
    out.push_back(BoardInk{object.id, parent, object.frame});
  }
  std::ranges::sort(out, {}, &BoardInk::id);
  return out;
}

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
  // The tool is set before the press, so that the press is handled as a selection whatever tool
  // was active.
  board.model.set_tool(scene::Tool::Select);
  const std::optional<scene::Id> hit = board.model.doc.object_at(point, true);
  // The hit test takes board coordinates but pointer_down takes view coordinates: zoom first, then
  // pan. With x 100, zoom 2 and pan 30 the press lands at 230.
  const scene::Vec2 view{point.x * board.model.zoom + board.model.pan.x,
                         point.y * board.model.zoom + board.model.pan.y};
  board.pointer_down(view.x, view.y, hit, cx);
  board.finish_gesture(cx);
}

}  // namespace cloud_scene_checks
