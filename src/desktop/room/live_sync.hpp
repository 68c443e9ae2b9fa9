#pragma once
// The room's live streams over the call's transport: other writers' strokes, erasers, boxes,
// pointers and reading positions onto the board as previews, the local ones out, and the
// teacher's board view. It keeps what each stream needs between pumps; the view hands it the
// room as it holds it at each pump, one state for every stream. UI thread only.
#include <memory>
#include <optional>
#include <string_view>

#include "core/control/room/room_client.hpp"
#include "core/media_diagnostics/media_state.hpp"
#include "core/realtime/event_transport.hpp"
#include "desktop/call_session/media_session.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/room/live_channel.hpp"
#include "desktop/scene/board.hpp"
#include "desktop/workspace/room/live/board_viewport.hpp"

namespace room {

using base::json::Json;

// What one pump reads of the room.
struct LiveRoom {
  const control::room::RoomClient& room;
  const control::room::RoomState& state;
  std::string_view call_id;
  bool teacher = false;
  gui::Entity<call_session::MediaSession> media;
  gui::Entity<scene::Board> board;
  gui::Entity<cloud_scene::CloudScene> document;
  const media_diagnostics::RecordSink& record;
};

class LiveSync {
 public:
  // The room's traffic through the transport, then every stream, then the board view.
  void pump(const LiveRoom& at, gui::App& app);
  // The live handle of a stream, or none while the room's call cannot carry it.
  std::optional<LiveChannel> channel(realtime::MessageKind stream,
                                     const control::room::RoomState& state,
                                     const call_session::MediaSession& media,
                                     std::string_view call_id) const;
  // The teacher's board view out, the class's viewport onto a student's board.
  void publish_board_viewport(const LiveRoom& at, gui::App& app);

  // The view's own transport when it holds one (a free board's, a linked pair's), else none
  // and the call's carries the streams.
  std::shared_ptr<realtime::EventTransport> transport;
  workspace::room::live::BoardViewportSync board_viewport;
  LiveInkSync ink;
  LiveTextSync text;
  LiveReadingSync reading;
  LiveCursorSync cursors;
  LiveShared streams;

 private:
  std::optional<LiveChannel> channel(realtime::MessageKind stream, const LiveRoom& at,
                                     const gui::App& app) const;
  // Stream 0: other writers' strokes and erasers onto the board, the local gesture out.
  void sync_ink(const LiveRoom& at, gui::App& app);
  // Stream 3: the boxes others are typing as previews, the local box out (live_text.cpp).
  void sync_text(const LiveRoom& at, gui::App& app);
  // Stream 1: the PDF controller's reading position out, the others' to the shared board
  // (live_reading.cpp).
  void sync_reading(const LiveRoom& at, gui::App& app);
  // Stream 4: other writers' pointers with their role badge, the local pointer out
  // (live_cursors.cpp).
  void sync_cursors(const LiveRoom& at, gui::App& app);
  void record_ink_preview_dropped(const LiveRoom& at, std::string_view reason,
                                  std::string_view detail, workspace::room::live::TimePoint now);
};

}  // namespace room
