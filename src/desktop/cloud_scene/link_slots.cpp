// The shared board view's side of the classroom window: what its cards, lists and side panel
// show, and the inserts and removals they ask for.
#include "desktop/cloud_scene/link_slots.hpp"

#include <algorithm>

namespace cloud_scene {

std::optional<LoadProgress> current_load(const CloudScene& cloud) {
  if (!cloud.loading.current) return std::nullopt;
  const MaterialLoad& load = *cloud.loading.current;
  LoadProgress out;
  // Without a progress record both numbers stay 0. The two counters are loaded separately, so they
  // need not belong to the same moment.
  if (load.progress) {
    out.done = load.progress->received.load();
    out.total = load.progress->total.load();
  }
  out.object = load.object;
  out.started_ms = load.started_ms;
  return out;
}

std::vector<SendProgress> send_progress(const CloudScene& cloud) {
  std::vector<SendProgress> out;
  out.reserve(cloud.pending_inserts.size());
  for (const PendingInsert& p : cloud.pending_inserts) {
    // The entries keep the order of the pending inserts, and one without a transfer reports 0 of 0
    // bytes.
    SendProgress entry{p.label, p.progress_text(), p.id, 0, 0, p.failure};
    if (p.transfer) {
      entry.sent = p.transfer->sent.load();
      entry.total = p.transfer->total.load();
    }
    out.push_back(std::move(entry));
  }
  return out;
}

workspace::ui::SyncPanelInputs sync_panel_inputs(const CloudScene& cloud) {
  workspace::ui::SyncPanelInputs in;
  in.teacher = cloud.teacher;
  in.preparation_hint = cloud.status_text;
  const InkSync& ink = cloud.ink;
  // A running task counts as pending even when nothing is waiting to be saved, and so does a job
  // kept for retry.
  in.ink_pending =
      !ink.pending.empty() || !ink.changes.empty() || ink.queued || ink.retry_job || ink.active;
  in.ink_save_error = ink.failure;
  in.ink_load_error = ink.load_failure;
  in.text_problem = cloud.texts.failure;
  in.preparation_error = cloud.lesson.preparation_error;
  in.operation_in_flight = cloud.replica.in_flight.has_value() || cloud.operation.has_value();
  in.local_placements = cloud.replica.local_placements.size();
  if (cloud.replica.failed) {
    in.refused = true;
    in.refusal = cloud.replica.failed->second;
  }
  in.image_failures = cloud.load_failures.size();
  return in;
}

void insert_prepared_item(CloudScene& cloud, const std::string& text,
                          std::optional<scene::Vec2> point, CloudScene::Cx& cx) {
  // The first item wins when two share a label. The item is passed on as a copy, so the pinned
  // list stays complete for further inserts.
  const auto item = std::ranges::find(cloud.lesson.pinned_items, text, &ClassMaterial::label);
  if (item == cloud.lesson.pinned_items.end()) return;
  cloud.insert_object(*item, point, cx);
}

scene::Vec2 board_point(const scene::Board& board, float view_x, float view_y) {
  // A zoom of zero or below is read as 1, which avoids dividing by zero. With pan (100, 50) and
  // zoom 2, the view point (300, 250) becomes (100, 100).
  const float zoom = board.model.zoom > 0 ? board.model.zoom : 1;
  return {(view_x - board.model.pan.x) / zoom, (view_y - board.model.pan.y) / zoom};
}

void recall_call_picture(CloudScene& cloud, const Uuid& object, CloudScene::Cx& cx) {
  const auto listed = std::ranges::find(cloud.listed_objects, object, &ListedObject::id);
  // Checked before the rights, so an object that is gone or not live is ignored without a notice,
  // whoever asks.
  if (listed == cloud.listed_objects.end() || !listed->live) return;
  if (!cloud.teacher || !cloud.can_edit_materials || !cloud.room) {
    cloud.status_text = kNoLayoutRight;
    cx.update(cloud.board, [](scene::Board& b, scene::Board::Cx& bcx) {
      b.set_notice(std::string(kNoLayoutRight), bcx);
    });
    cx.notify();
    return;
  }
  // An empty placement stands for taking the picture off. It is set in the replica first, because
  // both syncs below carry that state on to the view.
  cloud.replica.set_local_placement(object, std::nullopt);
  cloud.sync_listed_objects(cx);
  cloud.sync_from_document(cx);
  cx.notify();
}

}  // namespace cloud_scene
