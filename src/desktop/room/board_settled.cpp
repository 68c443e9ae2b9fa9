// Whether a room's live board has caught up with the class: the self-checks wait on this after
// every step, so a room showing an error ends the run instead of answering false until the wait
// runs out.
#include "core/control/scene_replica/replica.hpp"
#include "desktop/check_support/failure.hpp"
#include "desktop/cloud_scene/room_rules.hpp"
#include "desktop/gui/app/context_impl.hpp"
#include "desktop/room/room_view.hpp"

namespace room {

bool RoomView::board_revision_settled(Cx& cx) const {
  if (!command_notice.empty()) check_support::fail("room UI: " + command_notice);
  if (!state.sync_notice.empty()) check_support::fail("room control: " + state.sync_notice);
  const bool at_rest = cx.update(live_document, [](cloud_scene::CloudScene& s,
                                                   cloud_scene::CloudScene::Cx& c) {
    return s.is_settled(c);
  });
  if (!at_rest) return false;
  const Json& revision = cloud_scene::member(state.scene_value(), "revision");
  if (!revision.is_string()) return false;
  const auto wanted = control::scene_replica::read_revision(revision.get_ref<const std::string&>());
  return wanted && *wanted == cx.read(live_document).replica.applied_revision;
}

}  // namespace room
