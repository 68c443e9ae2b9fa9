// The controller's reading position as the live channel carries it, and the others' positions
// taken against the view's committed lease.
#include <algorithm>

#include "desktop/cloud_scene/cloud_scene.hpp"

namespace cloud_scene {

using control::pdf_view::LiveViewPacket;

std::optional<LiveViewPacket> CloudScene::live_reading_to_publish(
    const control::pdf_view::LiveChannel& scope) const {
  const auto now = lease_clock();
  if (!now || !reading.lease || reading.read_at.empty()) return std::nullopt;
  // The view turned last is the one being read. Its position goes out on every open gate, changed
  // or not, so that a lost packet is made good by the next one.
  const auto newest =
      std::ranges::max_element(reading.read_at, {}, [](const auto& e) { return e.second; });
  const auto sync = reading.views.find(newest->first);
  if (sync == reading.views.end()) return std::nullopt;
  auto step = control::pdf_view::state_held_by(sync->second, *reading.lease, *now);
  if (!step &&
      control::pdf_view::Controller::held_by(sync->second.state.controller, *reading.lease, *now)) {
    const auto& state = sync->second.state;
    step = control::pdf_view::ViewUpdate{state.control_epoch, state.sequence, state.anchor};
  }
  if (!step) return std::nullopt;
  LiveViewPacket p;
  p.class_session_id = scope.class_session_id;
  p.media_epoch = scope.media_epoch;
  p.instance_id = sync->second.state.instance_id;
  p.asset_version_id = sync->second.state.asset_version_id;
  p.connection_id = reading.lease->connection_id;
  p.lease_term = reading.lease->lease_term;
  p.control_epoch = step->control_epoch;
  p.sequence = step->sequence;
  p.anchor = step->anchor;
  return p;
}

bool CloudScene::accept_live_reading(const LiveViewPacket& packet,
                                     const model::pdf_view::LeaseIdentity& sender,
                                     const control::pdf_view::LiveChannel& scope, Cx& cx) {
  const auto now = lease_clock();
  if (!now) return false;
  const auto sync = std::ranges::find_if(reading.views, [&](const auto& e) {
    return e.second.state.instance_id == packet.instance_id;
  });
  if (sync == reading.views.end() ||
      !LiveViewPacket::matches_view(packet, sync->second.state, sender, scope, *now))
    return false;
  return accept_live_reading(
      sync->first, packet.asset_version_id,
      control::pdf_view::ViewUpdate{packet.control_epoch, packet.sequence, packet.anchor}, sender,
      cx);
}

void CloudScene::forget_live_readings(Cx& cx) {
  bool shown = false;
  for (auto& [material, sync] : reading.views) {
    if (!sync.remote) continue;
    sync.remote.reset();
    sync.remote_arrival = 0;
    shown = true;
  }
  if (shown) push_reading_to_board(cx);
}

}  // namespace cloud_scene
