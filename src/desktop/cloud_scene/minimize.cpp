// Minimised material windows in a live class: the teacher's intent goes into the replica at once
// and to the class as its operation; every refresh hands the class's minimised ids to the board,
// which hides them with their ink and keeps them in its minimised strip.
#include <algorithm>

#include "desktop/check_support/fault_points.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"

namespace cloud_scene {

void CloudScene::minimize_material(const Uuid& id, bool minimized, Cx& cx) {
  // The fault lets a student restore: what the checks must catch.
  if ((!teacher || !can_edit_materials) && !(!minimized && PELU_FAULT("student-restores-window")))
    return;
  replica.request_minimized(id, minimized);
  sync_listed_objects(cx);
  if (!minimized) {
    cx.update(board, [&](scene::Board& b, scene::Board::Cx& bcx) {
      if (!b.model.doc.get(id)) return;
      // Already on top: no order change and no layout step.
      if (b.raise(id)) b.model.finish_gesture();
      // Selected as a press selects it: the layout record shares the raise as its new zIndex.
      b.model.picked = id;
      b.model.selection = {id};
      b.objects_changed(bcx);
    });
  }
  sync_from_document(cx);
  cx.notify();
}

void CloudScene::push_minimized(Cx& cx) {
  std::vector<Uuid> order = replica.minimized_order();
  // Only windows the board shows: a minimised id it does not hold would hide nothing.
  const scene::Board& read = cx.read(board);
  std::erase_if(order, [&](const Uuid& id) { return !read.model.doc.get(id); });
  if (read.minimized == order && read.model.doc.hidden == order) return;
  cx.update(board, [&](scene::Board& b, scene::Board::Cx& bcx) {
    b.media().set_minimized(b, order, bcx);
    b.set_hidden(order, bcx);
  });
  cx.notify();
}

}  // namespace cloud_scene
