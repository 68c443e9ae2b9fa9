#pragma once
// The handle every live step of the room sends and receives through: the call's transport, our
// own media user id and the scope (class session, media epoch) its packets must carry. There is
// none unless the call running is this room's call and its transport carries the stream, so a
// lost call, another room's call or an ended class empties every live preview on the next pump.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/control/room/room_state.hpp"
#include "core/realtime/event_transport.hpp"
#include "desktop/call_session/media_session.hpp"
#include "desktop/workspace/room/live/cursors.hpp"
#include "desktop/workspace/room/live/ink_send.hpp"
#include "desktop/workspace/room/live/remote_ink.hpp"
#include "desktop/workspace/room/live/send_budget.hpp"
#include "desktop/workspace/room/live/texts.hpp"
#include "desktop/workspace/room/live/writers.hpp"

namespace room {

struct LiveChannel {
  std::string local_vendor_user_id;
  std::shared_ptr<realtime::EventTransport> transport;
  workspace::room::live::LiveScope scope;
  // Sends here count against the room-message path's shared budget.
  bool room_messages = false;
};

// `transport` is the view's own when it holds one (a free board's, a linked pair's), else the
// call's.
std::optional<LiveChannel> live_channel_for(const control::room::RoomState& state,
                                            const call_session::MediaSession& media,
                                            std::string_view call_id,
                                            std::shared_ptr<realtime::EventTransport> transport,
                                            realtime::MessageKind stream);

// The participant's own "version" as its live packets carry it; none when it is not a decimal
// text within 64 bits (sending then waits, nothing is reset).
std::optional<std::uint64_t> own_live_version(const control::room::Json& participant);

// The transport sends (some of) its messages as the media room's room messages.
bool uses_room_messages(realtime::EventTransport& transport);

// What the live-ink step keeps between pumps.
struct LiveInkSync {
  std::optional<workspace::room::live::LiveScope> scope;
  workspace::room::live::LiveInkSend send;
  workspace::room::live::RemoteLiveStrokes strokes;
  workspace::room::live::RemoteLiveErasers erasers;
  std::uint64_t polls = 0;     // pumps with a live channel
  std::uint64_t received = 0;  // peers' stroke packets taken in
};

// What the live-text step keeps between pumps.
struct LiveTextSync {
  std::optional<workspace::room::live::LiveScope> scope;
  workspace::room::live::LiveTextSend send;
  workspace::room::live::RemoteLiveTexts remote;
};

// What the live-reading step keeps between pumps.
struct LiveReadingSync {
  std::optional<workspace::room::live::LiveScope> scope;
  std::optional<workspace::room::live::TimePoint> last_send;
  std::uint64_t applied = 0;  // peers' live positions the shared board took, for the self-checks
};

// What the live-cursor step keeps between pumps.
struct LiveCursorSync {
  std::optional<workspace::room::live::LiveScope> scope;
  std::uint64_t sequence = 0;
  workspace::room::live::LiveCursorSend send;
  workspace::room::live::RemoteLiveCursors remote;
  std::uint64_t received = 0;  // peers' pointer messages accepted, for the self-checks
};

// What every live stream shares: the one drop record per 5 s, the room-message budget and the
// writers of the document the pump works on.
struct LiveShared {
  workspace::room::live::DropReports drops;
  workspace::room::live::LiveSendBudget budget;
  workspace::room::live::WritersCache writers;
};

}  // namespace room
