// The board summary the self-checks print and compare while they wait for two boards to settle.
#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/gui/app/context_impl.hpp"
#include "desktop/room/room_view.hpp"

namespace room {

std::string RoomView::board_sync_summary(Cx& cx) {
  return cx.update(live_document, [](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx& scx) {
    return std::string("ready=") + (s.is_settled(scx) ? "true" : "false") + " " +
           s.courseware_sync_summary();
  });
}

}  // namespace room
