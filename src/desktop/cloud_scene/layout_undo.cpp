// The board's undo and redo keys over the shared layout: the replica steps its history and the
// replay goes out as an ordinary placement; refusals become the notice.
#include "core/control/scene_replica/layout_undo.hpp"

#include <cmath>
#include <limits>

#include "desktop/check_support/fault_points.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"

namespace cloud_scene {

namespace {

// A fault of the checks: a redo that sends its width one float step off.
void round_replay(control::scene_replica::SceneReplica& replica) {
  if (!replica.layout_edit || !replica.layout_edit->placement) return;
  auto& placement = *replica.layout_edit->placement;
  placement.width = std::nextafter(placement.width, std::numeric_limits<float>::infinity());
}

}  // namespace

void CloudScene::undo_redo_layout(bool redo, Cx& cx) {
  std::string notice;
  auto answer = scene::input::StepAnswer::NotYet;
  if (!can_edit_materials || !teacher) {
    notice = kNoLayoutRight;
  } else if (!std::holds_alternative<scene::gesture::Idle>(cx.read(board).model.gesture)) {
    notice = kGestureRunning;
  } else if (auto stepped = control::scene_replica::layout_undo_redo(
                 replica, redo ? control::scene_replica::Direction::redo
                               : control::scene_replica::Direction::undo);
             !stepped) {
    notice = std::move(stepped.error());
    if (notice != control::scene_replica::kUnsavedText) answer = scene::input::StepAnswer::Gone;
  } else {
    answer = scene::input::StepAnswer::Taken;
    if (redo && PELU_FAULT("layout-redo-rounds")) round_replay(replica);
    sync_listed_objects(cx);
    sync_from_document(cx);
    notice = redo ? kLayoutRedone : kLayoutUndone;
  }
  status_text = notice;
  cx.update(board, [&](scene::Board& b, scene::Board::Cx& bcx) {
    b.history_answered(redo, answer);
    b.set_notice(notice, bcx);
  });
  cx.notify();
}

}  // namespace cloud_scene
