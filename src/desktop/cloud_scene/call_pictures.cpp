// The teacher's board places one call picture per participant with a media binding, once; the
// live room view can place one at a drop point.
#include "desktop/cloud_scene/call_pictures.hpp"

#include <algorithm>
#include <chrono>
#include <vector>

#include "desktop/check_support/fault_points.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/cloud_scene/insert.hpp"

namespace cloud_scene {

// The first entry whose id matches decides. For a roster of A (student), T (teacher) and B
// (student), T ranks {1, 1}, A {2, 0} and B {2, 2}, so the order is T, A, B. A roster that is not
// an array gives everyone {0, 0}, which a stable sort leaves in their given order.
std::pair<int, std::size_t> participant_rank(const Json& participants, const Uuid& participant) {
  if (!participants.is_array()) return {0, 0};
  const std::string canonical = participant.to_string();
  std::size_t index = 0;
  for (const Json& p : participants) {
    const Json& id = member(p, "id");
    if (id.is_string() && id.get<std::string>() == canonical) {
      const Json& role = member(p, "role");
      const bool is_teacher = role.is_string() && role.get<std::string>() == "teacher";
      return {is_teacher ? 1 : 2, index};
    }
    // Entries without a usable id are counted too, so the index is the position in the array.
    ++index;
  }
  return {0, 0};
}

namespace {

ClassMaterial call_picture(const Uuid& participant) {
  return ClassMaterial{std::string(control::scene_replica::kLiveTitle),
                       model::board::Source{model::board::Source::Live{participant}}};
}

}  // namespace

void CloudScene::place_call_pictures(Cx& cx) {
  if (!can_edit_materials || !teacher) return;
  const scene::SceneModel& model = cx.read(board).model;
  // Written as a negation so that a NaN size is refused as well. Nothing is marked as placed yet,
  // so a later call finds the same candidates.
  if (!(model.viewport.x > 0) || !(model.viewport.y > 0)) return;
  std::vector<Uuid> candidates;
  for (const auto& [participant, _] : video_bindings)
    if (!call_pictures.placed.contains(participant)) candidates.push_back(participant);
  std::ranges::stable_sort(candidates, {}, [&](const Uuid& participant) {
    return participant_rank(call_pictures.participants, participant);
  });
  for (const Uuid& participant : candidates) {
    // Marked before the check of the listed objects, so a participant whose picture is already
    // listed is not considered again either.
    call_pictures.placed.insert(participant);
    // Read anew on each turn, because the turn before may have added an object.
    const auto listed = replica.listed_objects();
    if (std::ranges::any_of(
            listed, [&](const ListedObject& o) { return o.live && o.source_id == participant; }))
      continue;
    const scene::Board& b = cx.read(board);
    add_to_replica(call_picture(participant), b.model.free_window_frame(b.right_inset), cx);
    // Synced inside the loop, since the next turn asks the board's model for a free frame.
    sync_from_document(cx);
  }
}

namespace {

// A fault: the picture is listed only as late as a server's answer would come.
gui::Task<void> insert_late(gui::WeakEntity<CloudScene> weak, gui::App& app, Uuid participant,
                            scene::Rect frame) {
  // The id and frame are by-value parameters because the coroutine outlives its caller across this
  // wait; the scene is reached again only through the weak handle.
  co_await app.foreground().timer(std::chrono::milliseconds(500));
  (void)weak.update(app, [&](CloudScene& scene, CloudScene::Cx& cx) {
    scene.add_to_replica(call_picture(participant), frame, cx);
    scene.sync_from_document(cx);
  });
}

}  // namespace

void CloudScene::place_call_picture(const std::string& provider_room,
                                    const std::string& vendor_user,
                                    std::optional<scene::Vec2> point, Cx& cx) {
  // Bindings are keyed by participant, but a drop names the room and user, so the values are
  // searched.
  const auto binding = std::ranges::find_if(video_bindings, [&](const auto& b) {
    return b.second.first == provider_room && b.second.second == vendor_user;
  });
  if (binding == video_bindings.end()) {
    status_text = kPictureOffline;
    cx.notify();
    return;
  }
  if (!ensure_can_insert(cx)) return;
  // Neither reads nor updates the set of placed participants, so a drop works even for someone
  // whose picture was placed before.
  const scene::Rect frame = cx.read(board).model.new_window_frame(point);
  if (PELU_FAULT("call-picture-insert-waits")) {
    // The id is copied out of the iterator, which need not stay valid until the task runs.
    cx.spawn([participant = binding->first, frame](gui::WeakEntity<CloudScene> weak,
                                                   gui::App& app) {
        return insert_late(weak, app, participant, frame);
      }).detach();
    return;
  }
  add_to_replica(call_picture(binding->first), frame, cx);
  sync_from_document(cx);
}

}  // namespace cloud_scene
