/*
 * Runs one pump of a room: the room client works the transport first, then the streams take their
 * turns on the same room state, and the board viewport comes last. The view's own transport, when
 * set, replaces the call's for the room traffic and is also handed to the channel lookup.
 */
#include "desktop/room/live_sync.hpp"

#include "desktop/check_support/fault_points.hpp"

namespace room {

void LiveSync::pump(const LiveRoom& at, gui::App& app) {
  // With neither transport present the streams still run: sync_text and sync_reading clear what
  // they showed once channel() gives none.
  if (transport) {
    at.room.pump_transport(transport.get());
  } else {
    const call_session::MediaSession& m = app.read(at.media);
    if (m.call && m.call->transport) at.room.pump_transport(m.call->transport.get());
  }
  sync_ink(at, app);
  sync_text(at, app);
  sync_cursors(at, app);
  sync_reading(at, app);
  publish_board_viewport(at, app);
}

std::optional<LiveChannel> LiveSync::channel(realtime::MessageKind stream,
                                             const control::room::RoomState& state,
                                             const call_session::MediaSession& media,
                                             std::string_view call_id) const {
  return live_channel_for(state, media, call_id, transport, stream);
}

std::optional<LiveChannel> LiveSync::channel(realtime::MessageKind stream, const LiveRoom& at,
                                             const gui::App& app) const {
  return channel(stream, at.state, app.read(at.media), at.call_id);
}

void LiveSync::publish_board_viewport(const LiveRoom& at, gui::App& app) {
  if (!at.teacher && PELU_FAULT("board-ignores-followed-view")) return;
  workspace::room::live::BoardViewportSync::Step step;
  app.update(at.board, [&](scene::Board& b, scene::Board::Cx& bcx) {
    // The step is carried out of the update, so the room is called only after the board update has
    // ended.
    step = board_viewport.tick(b.model, at.state.is_ended(), at.teacher, at.state.scene_value());
    if (step.repaint) bcx.notify();
  });
  if (step.publish)
    at.room.set_board_viewport(control::room::Viewport{step.publish->x, step.publish->y,
                                                       step.publish->width, step.publish->height});
}

}  // namespace room
