// The live-cursor step of the pump: where the other writers point, badged "老师" or "学生", and
// the local pointer out on stream 4.
#include <algorithm>
#include <limits>

#include "core/control/scene_replica/replica.hpp"
#include "core/realtime/live/pointer_live.hpp"
#include "desktop/room/live_sync.hpp"
#include "desktop/workspace/room/live/writers.hpp"

namespace room {

namespace {

namespace live = workspace::room::live;
namespace pointer_live = realtime::live::pointer_live;
using scene::live::RemotePointer;

inline constexpr std::string_view kTeacherBadge = "老师";
inline constexpr std::string_view kStudentBadge = "学生";

using base::json::member_or_null;

// The version is passed separately because it comes from the participant, while the rest of the
// packet is the cursor and the channel's scope.
pointer_live::LivePointerPacket packet_of(const live::LiveCursor& c, const live::LiveScope& scope,
                                          std::uint64_t version) {
  pointer_live::LivePointerPacket p;
  p.session_id = scope.session_id;
  p.media_epoch = scope.media_epoch;
  p.sequence = c.sequence;
  p.author_version = version;
  p.position = c.position;
  p.colour = c.colour;
  p.second_mode = c.other_tool;
  // State 2 means no eraser and leaves the pen flag out. State 1 sends it as true and 0 as false,
  // both with the eraser's width.
  if (c.eraser_state != 2) p.pen = pointer_live::PenFlag{c.eraser_state == 1, c.eraser_width};
  return p;
}

}  // namespace

void LiveSync::sync_cursors(const LiveRoom& at, gui::App& app) {
  const live::TimePoint now = app.foreground().now();
  const auto board = at.board;
  const auto channel = this->channel(realtime::MessageKind::LivePointer, at, app);
  if (!channel) {
    // Without a channel, the peers' pointers leave both the kept state and the board, and the send
    // state starts over.
    cursors.remote.clear();
    cursors.send.forget();
    app.update(board,
               [](scene::Board& b, scene::Board::Cx& bcx) { b.live().set_pointers({}, bcx); });
    return;
  }
  // Pointers from another class session or media epoch must not carry over. The sequence is not
  // reset here, it runs on across scopes.
  if (cursors.scope != channel->scope) {
    cursors.remote.clear();
    cursors.send.forget();
    cursors.scope = channel->scope;
  }
  const Json& document = at.state.document_value();
  const live::Writers& writers =
      streams.writers.get(at.state.document, channel->local_vendor_user_id);
  cursors.remote.prune(writers, now);
  // At most 32 messages are taken per pump, so a burst from the peers cannot hold up the drawing
  // below.
  for (int i = 0; i < 32; ++i) {
    auto message = channel->transport->receive(realtime::MessageKind::LivePointer);
    if (!message) break;
    if (const auto cursor =
            live::check_cursor_message(message->sender, message->payload, writers, channel->scope);
        cursor && cursors.remote.accept(message->sender, *cursor, now))
      ++cursors.received;
  }

  std::vector<RemotePointer> pointers;
  for (const auto& [sender, entry] : cursors.remote.entries()) {
    // A peer whose last message had no position stays in the entries but is not drawn.
    if (!entry.cursor.position) continue;
    const Json* author = live::participant_for_vendor_user(document, sender);
    // A sender with no participant in the document gets the student badge.
    const bool teacher = author && member_or_null(*author, "role") == "teacher";
    pointers.push_back(RemotePointer{std::string(teacher ? kTeacherBadge : kStudentBadge),
                                     entry.cursor.position->x, entry.cursor.position->y,
                                     entry.cursor.colour, entry.cursor.eraser_state != 2,
                                     entry.cursor.other_tool});
  }
  // Groups the pointers by badge in byte order, students before teachers, and keeps the order of
  // entries within a group.
  std::ranges::stable_sort(pointers, {}, &RemotePointer::name);

  live::LiveCursor local;
  app.update(board, [&](scene::Board& b, scene::Board::Cx& bcx) {
    b.live().set_pointers(std::move(pointers), bcx);
    const scene::SceneModel& m = b.model;
    const auto& input = b.input();
    const std::optional<scene::Vec2> pointer =
        input.pointer_override ? *input.pointer_override : input.pointer;
    // Without the right to write, the position stays empty, but tool and colour are still filled
    // in.
    if (pointer && member_or_null(at.state.participant, "canWriteBoard") == true)
      local.position = live::PointXY{pointer->x, pointer->y};
    if (m.tool == scene::Tool::Eraser) {
      // Turns the width on screen into board units: 20 at zoom 2 is sent as 10.
      local.eraser_width = m.eraser_width / m.zoom;
      local.eraser_state = std::holds_alternative<scene::gesture::Erase>(m.gesture) ? 1 : 0;
    }
    // Depends on the order of scene::Tool: inserting or moving a tool there changes what the peers
    // are told.
    local.other_tool = static_cast<std::uint8_t>(m.tool) >= 2;
    local.colour = m.pen_color;
  });

  const auto version = own_live_version(at.state.participant);
  if (!version || !cursors.send.wanted(local, now)) return;
  // Counts up for each attempt, even if encoding, budget or send then fails, so gaps can occur. At
  // the maximum it stays put instead of wrapping to 0.
  if (cursors.sequence < std::numeric_limits<std::uint64_t>::max()) ++cursors.sequence;
  local.sequence = cursors.sequence;
  const auto bytes = pointer_live::encode_packet(packet_of(local, channel->scope, *version));
  // The budget is asked last, so a packet that cannot be encoded costs nothing.
  if (!bytes || !streams.budget.take(now, channel->room_messages)) return;
  // Recorded just after a successful send, so after a failure the send state still describes the
  // last message that went out.
  if (channel->transport->send(realtime::MessageKind::LivePointer, false, *bytes))
    cursors.send.sent(local, now);
}

}  // namespace room
