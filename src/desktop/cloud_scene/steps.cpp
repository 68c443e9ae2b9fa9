// The steps that the refresh and the snapshot run for the shared ink, texts, playback, reading
// and courseware. Their work arrives with those parts of the view; until then each keeps the
// place and the name the refresh calls it by, and changes nothing.
#include "desktop/check_support/fault_points.hpp"
#include "desktop/cloud_scene/board_layout.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/cloud_scene/courseware_lines.hpp"

namespace cloud_scene {

// The one place where a finished board edit becomes shared work. Objects moved on the board also
// change which materials are in view.
void CloudScene::on_board_changed(Cx& cx) {
  in_view_.board_changed();
  queue_board_texts(cx);
  capture_board_ink(cx);
  flush_ink_uploads(cx);
  record_board_layout(cx);
}

// Students' layout edits are never recorded; the teacher's become the replica's desired layouts.
void CloudScene::record_board_layout(Cx& cx) {
  if ((!teacher || !can_edit_materials) && !PELU_FAULT("student-board-arranges")) return;
  if (!std::holds_alternative<scene::gesture::Idle>(cx.read(board).model.gesture)) return;
  std::vector<ListedObject> listed = replica.listed_objects();
  // A press or a title drag raises the pressed window (`picked`); a box selection of one its
  // object. A raise seen only on the teacher's own board is what the raise check must catch.
  const bool pressed_counts = !PELU_FAULT("raise-stays-local");
  const auto input = [&](const scene::Board& b) {
    return LayoutInput{listed, b.model.doc, b.locks().shared_ids,
                       b.model.picked && pressed_counts ? b.model.picked : b.model.selected()};
  };
  // A list the board has not been handed yet (a failed write's re-read) goes to it first.
  if (lists_unhanded(input(cx.read(board)))) {
    sync_listed_objects(cx);
    listed = replica.listed_objects();
  }
  const LayoutEdits edits = layout_edits(input(cx.read(board)));
  for (const Uuid& id : edits.moved) pending_fits.erase(id);
  for (const auto& [id, placement] : edits.track) replica.set_local_placement(id, placement);
  sync_from_document(cx);
}
void CloudScene::push_texts_to_board(const std::set<Uuid>& editable, Cx& cx) {
  std::set<Uuid> shared;
  for (const auto& [id, _] : texts.shared) shared.insert(id);
  texts::Grants grants{texts.enabled, editable, std::move(shared)};
  if (!texts.hand_grants(grants)) return;
  cx.update(board, [&](scene::Board& b, scene::Board::Cx& bcx) {
    b.set_text_edit_grants(grants.enabled, {grants.editable.begin(), grants.editable.end()},
                           {grants.shared.begin(), grants.shared.end()}, bcx);
  });
}

}  // namespace cloud_scene
