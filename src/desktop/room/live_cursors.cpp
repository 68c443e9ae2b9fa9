// The live-cursor step of the pump: where the other writers point, badged "老师" or "学生", and
// the local pointer out on stream 4.
#include <algorithm>
#include <limits>

#include "core/control/scene_replica/replica.hpp"
#include "core/realtime/live/pointer_live.hpp"
#include "desktop/room/room_view.hpp"
#include "desktop/workspace/room/live/writers.hpp"

namespace room {

namespace {

namespace live = workspace::room::live;
namespace pointer_live = realtime::live::pointer_live;
using scene::live::RemotePointer;

inline constexpr std::string_view kTeacherBadge = "老师";
inline constexpr std::string_view kStudentBadge = "学生";

using base::json::member_or_null;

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
  if (c.eraser_state != 2) p.pen = pointer_live::PenFlag{c.eraser_state == 1, c.eraser_width};
  return p;
}

}  // namespace

void RoomView::sync_live_cursors(Cx& cx) {
  const live::TimePoint now = this->now(cx.app());
  const auto board = cx.read(classroom).board;
  const auto channel = live_channel(realtime::MessageKind::LivePointer, cx.app());
  if (!channel) {
    live_cursors.remote.clear();
    live_cursors.send.forget();
    cx.update(board,
              [](scene::Board& b, scene::Board::Cx& bcx) { b.set_remote_pointers({}, bcx); });
    return;
  }
  if (live_cursors.scope != channel->scope) {
    live_cursors.remote.clear();
    live_cursors.send.forget();
    live_cursors.scope = channel->scope;
  }
  const Json& document = state.document_value();
  const live::Writers& writers =
      live_shared.writers.get(state.document, channel->local_vendor_user_id);
  live_cursors.remote.prune(writers, now);
  for (int i = 0; i < 32; ++i) {
    auto message = channel->transport->receive(realtime::MessageKind::LivePointer);
    if (!message) break;
    if (const auto cursor =
            live::check_cursor_message(message->sender, message->payload, writers, channel->scope);
        cursor && live_cursors.remote.accept(message->sender, *cursor, now))
      ++live_cursors.received;
  }

  std::vector<RemotePointer> pointers;
  for (const auto& [sender, entry] : live_cursors.remote.entries()) {
    if (!entry.cursor.position) continue;
    const Json* author = live::participant_for_vendor_user(document, sender);
    const bool teacher = author && member_or_null(*author, "role") == "teacher";
    pointers.push_back(RemotePointer{std::string(teacher ? kTeacherBadge : kStudentBadge),
                                     entry.cursor.position->x, entry.cursor.position->y,
                                     entry.cursor.colour, entry.cursor.eraser_state != 2,
                                     entry.cursor.other_tool});
  }
  std::ranges::stable_sort(pointers, {}, &RemotePointer::name);

  live::LiveCursor local;
  cx.update(board, [&](scene::Board& b, scene::Board::Cx& bcx) {
    b.set_remote_pointers(std::move(pointers), bcx);
    const scene::SceneModel& m = b.model;
    const auto& input = b.input();
    const std::optional<scene::Vec2> at =
        input.pointer_override ? *input.pointer_override : input.pointer;
    if (at && member_or_null(state.participant, "canWriteBoard") == true)
      local.position = live::PointXY{at->x, at->y};
    if (m.tool == scene::Tool::Eraser) {
      local.eraser_width = m.eraser_width / m.zoom;
      local.eraser_state = std::holds_alternative<scene::gesture::Erase>(m.gesture) ? 1 : 0;
    }
    local.other_tool = static_cast<std::uint8_t>(m.tool) >= 2;
    local.colour = m.pen_color;
  });

  const auto version = own_live_version(state.participant);
  if (!version || !live_cursors.send.wanted(local, now)) return;
  if (live_cursors.sequence < std::numeric_limits<std::uint64_t>::max()) ++live_cursors.sequence;
  local.sequence = live_cursors.sequence;
  const auto bytes = pointer_live::encode_packet(packet_of(local, channel->scope, *version));
  if (!bytes || !live_shared.budget.take(now, channel->room_messages)) return;
  if (channel->transport->send(realtime::MessageKind::LivePointer, false, *bytes))
    live_cursors.send.sent(local, now);
}

}  // namespace room
