// Inserting a material into the running class: the teacher's guard, the box and stacking, the
// selection, and the two completions of the material jobs.
#include "desktop/cloud_scene/insert.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "desktop/check_support/fault_points.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"

namespace cloud_scene {

// A drop keeps its fixed size at the point, even where it reaches past the content. Without a
// point, content of 1200 by 600 at the origin gives a width of about min(1200, 800) = 800 and a
// height of 600, placed at x 200, y 0.
scene::Rect insert_box(std::optional<scene::Vec2> point, const scene::Rect& content) {
  if (point) return scene::make_rect(point->x, point->y, kDropWidth, kDropHeight);
  const float cw = content.size.x;
  const float ch = content.size.y;
  float width = std::min(cw, ch * kInsertAspect);
  if (std::isnan(ch * kInsertAspect)) width = cw;
  const float height = width / kInsertAspect;
  return scene::make_rect(content.position.x + (cw - width) * 0.5f,
                          content.position.y + (ch - height) * 0.5f, width, height);
}

std::int32_t next_z_index(const std::vector<control::scene_replica::ListedObject>& listed) {
  if (listed.empty()) return 0;
  // Starting from the smallest value keeps negative indices right: -5 and -3 give -2, not 1.
  std::int32_t top = std::numeric_limits<std::int32_t>::min();
  for (const auto& o : listed) top = std::max(top, o.placement.z_index);
  // Adding one to the largest value would overflow, which is undefined for signed integers, so the
  // new object shares the top index instead.
  return top == std::numeric_limits<std::int32_t>::max() ? top : top + 1;
}

bool CloudScene::ensure_can_insert(Cx& cx) {
  if (room && (teacher || PELU_FAULT("student-board-arranges"))) return true;
  // Someone who is not the teacher gets that reason even when the room is missing too; only a
  // teacher is told to wait for the connection.
  status_text = teacher ? kInsertOffline : kInsertNotTeacher;
  cx.notify();
  return false;
}

Uuid CloudScene::add_to_replica(const ClassMaterial& content, const scene::Rect& box, Cx& cx) {
  const Uuid id = Uuid::new_v4();
  // The stacking index comes from the replica's own list, and the view's list is synced only after
  // the material has been added.
  const model::board::Placement placement{
      {},         box.position.x, box.position.y,
      box.size.x, box.size.y,     next_z_index(replica.listed_objects())};
  replica.add_material(id, control::scene_replica::Proposal{content.source, content.label},
                       placement);
  sync_listed_objects(cx);
  return id;
}

// The guard runs here as well for the material jobs, because the room may have gone while they
// ran. The replica entry comes first, since its id is what the selection and the pending fit refer
// to.
void CloudScene::insert_object(ClassMaterial content, std::optional<scene::Vec2> point, Cx& cx) {
  if (!ensure_can_insert(cx)) return;
  const scene::Rect box =
      insert_box(point, cx.read(board).model.content_rect(kContentTopInset, kContentBottomInset));
  const Uuid id = add_to_replica(content, box, cx);
  cx.update(board, [&](scene::Board& b, scene::Board::Cx& bcx) {
    b.model.picked = id;
    bcx.notify();
  });
  const scene::Vec2 at = point.value_or(scene::Vec2{});
  // Without a point the rectangle sits at the origin and is only a filler; the flag beside it
  // tells the two cases apart. The entry must exist before `fit_pending_objects` runs.
  pending_fits[id] =
      PendingFit{point.has_value(), scene::make_rect(at.x, at.y, kDropWidth, kDropHeight)};
  fit_pending_objects(cx);
  sync_from_document(cx);
}

namespace {

// A failure replaces the text of the first placeholder of the id; nothing when it was dismissed.
void show_failure(std::vector<PendingInsert>& pending, const Uuid& id, std::string text) {
  const auto found = std::ranges::find(pending, id, &PendingInsert::id);
  if (found != pending.end()) found->failure = std::move(text);
}

}  // namespace

void CloudScene::finish_web_page(const Uuid& id, std::expected<ClassMaterial, std::string> result,
                                 std::optional<scene::Vec2> point, Cx& cx) {
  if (!result) {
    show_failure(pending_inserts, id, std::move(result.error()));
  } else {
    // The placeholder goes before the insert, so the page is not shown both as a sending entry and
    // as an object.
    std::erase_if(pending_inserts, [&](const PendingInsert& p) { return p.id == id; });
    insert_object(std::move(*result), point, cx);
  }
  cx.notify();
}

void CloudScene::finish_local_file(const Uuid& id,
                                   std::expected<SharedLocalFile, std::string> result,
                                   bool is_folder, std::optional<scene::Vec2> point, Cx& cx) {
  if (!result) {
    show_failure(pending_inserts, id, std::move(result.error()));
  } else {
    std::erase_if(pending_inserts, [&](const PendingInsert& p) { return p.id == id; });
    // This points into the material held by `result`, so the local path has to be recorded before
    // the material is moved into the insert below.
    const auto* file = std::get_if<model::board::Source::File>(&result->material.source.value);
    if (file && !is_folder && result->readable_locally)
      local_files.insert_or_assign(file->asset_version_id, result->path);
    insert_object(std::move(result->material), point, cx);
  }
  cx.notify();
}

}  // namespace cloud_scene
