/*
 * Runs one class with a teacher and a student in the same process. After each command it pumps
 * both rooms until the watched room's state meets a condition, since state changes arrive through
 * that pumping and not from the call itself. The student then leaves and rejoins as the same
 * device, which needs a second link and a second pump pair. The check finishes when both sides see
 * the session ended.
 */
#include "core/checks/live_room.hpp"

#include <optional>

#include "core/base/uuid.hpp"
#include "core/checks/pump.hpp"
#include "core/checks/settings.hpp"

namespace checks {
using namespace control;
namespace {

using base::json::member_or_null;
using Failure = std::unexpected<std::string>;

bool connected(const room::RoomState& state) {
  return state.joined && !state.left;
}

// Messages that are absent or not an array count as not holding the id, so a wait simply goes on
// until they arrive.
bool holds_message(const room::RoomState& state, const std::string& id) {
  if (!state.messages || !state.messages->is_array()) return false;
  for (const auto& message : *state.messages) {
    const auto& value = member_or_null(message, "id");
    if (value.is_string() && value.get_ref<const std::string&>() == id) return true;
  }
  return false;
}

bool raised_hand(const room::RoomState& state) {
  const auto& hands = member_or_null(state.document_value(), "hands");
  if (!hands.is_array()) return false;
  for (const auto& hand : hands) {
    const auto& raised = member_or_null(hand, "raised");
    if (raised.is_boolean() && raised.get<bool>()) return true;
  }
  return false;
}

// may_open is true for the teacher alone; the student may only enter a room that is already open.
room::JoinRequest join_request(const std::string& tenant, const std::string& lesson, bool may_open,
                               std::string device) {
  return {tenant, lesson, may_open, std::move(device), false, false};
}

}  // namespace

// The lesson must have no open room yet, because the first step expects the student's join to
// fail. The clients are taken by value, so the caller keeps its own.
std::expected<void, std::string> run_live_room_check(const LiveParts& live, ControlClient teacher,
                                                     ControlClient student, std::string tenant,
                                                     std::string lesson) {
  // Has to come before the teacher's join: once the room is open, a student getting in would prove
  // nothing.
  if (room::RoomClient::join(live.open, student,
                             join_request(tenant, lesson, false, base::Uuid::new_v4().to_string())))
    return Failure("学生创建了课堂");
  auto teacher_room = room::RoomClient::join(
      live.open, teacher, join_request(tenant, lesson, true, base::Uuid::new_v4().to_string()));
  if (!teacher_room) return Failure(teacher_room.error());
  // The student joins twice, as the same device: the second time must find its messages kept.
  const std::string student_device = base::Uuid::new_v4().to_string();
  const auto join_student = [&] {
    return room::RoomClient::join(live.open, student,
                                  join_request(tenant, lesson, false, student_device));
  };
  // Optional so that the room can be destroyed and replaced when the student rejoins.
  std::optional<room::RoomClient> student_room;
  if (auto joined = join_student(); joined)
    student_room.emplace(std::move(*joined));
  else
    return Failure(joined.error());

  auto linked = live.link(*teacher_room, *student_room);
  if (!linked) return Failure(linked.error());
  // The pair gets raw transport pointers that linked owns, so linked must outlive every wait made
  // through it.
  PumpPair pair{*teacher_room, *student_room, linked->first.get(), linked->second.get()};
  const auto wait = [&pair](const room::RoomClient& watched, const Condition& condition) {
    return wait_until(pair, watched, condition);
  };

  // Two participants in the teacher's document show that the student's arrival has reached the
  // other side.
  if (auto met = wait(*teacher_room,
                      [](const room::RoomState& state) {
                        const auto& people = member_or_null(state.document_value(), "participants");
                        return state.is_open() && people.is_array() && people.size() == 2;
                      });
      !met)
    return Failure(met.error());
  // Each room follows the session through its own state, so the student's must be awaited
  // separately before commands are sent.
  if (auto open = wait(*student_room, [](const room::RoomState& s) { return s.is_open(); }); !open)
    return Failure(open.error());

  // Chosen here rather than taken from an answer, so the same id can be looked for in the
  // student's room, after the cut and after the rejoin.
  const std::string message_id = base::Uuid::new_v4().to_string();
  Json chat = Json::object();
  chat["messageId"] = message_id;
  chat["audience"] = Json{{"kind", "room"}, {"participantIds", Json::array()}};
  chat["text"] = kChatText;
  chat["attachmentIds"] = Json::array();
  if (auto sent = teacher_room->send_command("chat.send", std::move(chat)); !sent)
    return Failure(sent.error());
  const Condition settled = [](const room::RoomState& state) { return !state.pending; };
  const Condition has_message = [&message_id](const room::RoomState& state) {
    return holds_message(state, message_id);
  };
  // Two separate facts: the sender has no command outstanding, and the receiver has the message.
  if (auto done = wait(*teacher_room, settled); !done) return Failure(done.error());
  if (auto seen = wait(*student_room, has_message); !seen) return Failure(seen.error());

  // The same exchange in the other direction, from student to teacher.
  if (auto sent = student_room->send_command("hand.set", Json{{"raised", true}}); !sent)
    return Failure(sent.error());
  if (auto done = wait(*student_room, settled); !done) return Failure(done.error());
  if (auto seen = wait(*teacher_room, raised_hand); !seen) return Failure(seen.error());

  if (disconnect_test_on()) {
    // Copied before the cut, because the rooms' states go on changing. Finding the same lease term
    // afterwards shows that a room resumed its place instead of taking a new one.
    const std::string teacher_lease = teacher_room->state().leaseTerm;
    const std::string student_lease = student_room->state().leaseTerm;
    if (auto cut = teacher.request<Json>("POST", "v1/_test/disconnect",
                                         cut_request(teacher_room->state()));
        !cut)
      return Failure(cut.error());
    // The cut is requested with the teacher's state, but both rooms must come back connected under
    // their old leases.
    for (const auto& [room_of, lease] :
         {std::pair{&*teacher_room, teacher_lease}, std::pair{&*student_room, student_lease}}) {
      if (auto back = wait(*room_of,
                           [lease](const room::RoomState& state) {
                             return connected(state) && state.leaseTerm == lease;
                           });
          !back)
        return Failure(back.error());
    }
    if (!holds_message(student_room->state(), message_id)) return Failure("断网恢复丢失消息");
    print_line(kRoomRecoveryOk);
  }

  student_room->leave();
  // Leaving takes effect through pumping, so the room has to exist until its state shows it; only
  // then is it destroyed.
  if (auto gone = wait(*student_room, [](const room::RoomState& s) { return !connected(s); });
      !gone)
    return Failure(gone.error());
  student_room.reset();
  if (auto joined = join_student(); joined)
    student_room.emplace(std::move(*joined));
  else
    return Failure(joined.error());
  // The first link was made for the room that is gone. From here on, waits go through wait_again
  // and not wait.
  auto relinked = live.link(*teacher_room, *student_room);
  if (!relinked) return Failure(relinked.error());
  PumpPair second{*teacher_room, *student_room, relinked->first.get(), relinked->second.get()};
  const auto wait_again = [&second](const room::RoomClient& watched, const Condition& condition) {
    return wait_until(second, watched, condition);
  };
  // The new room object starts without the old one's state, so the message must have been kept
  // outside it.
  if (auto kept = wait_again(*student_room, has_message); !kept) return Failure(kept.error());

  // Sent by the teacher, yet both rooms must see the end, which shows that it holds for the whole
  // session and not just for the sender.
  if (auto sent = teacher_room->send_command("session.end", Json::object()); !sent)
    return Failure(sent.error());
  const Condition ended = [](const room::RoomState& state) { return state.is_ended(); };
  if (auto over = wait_again(*student_room, ended); !over) return Failure(over.error());
  if (auto over = wait_again(*teacher_room, ended); !over) return Failure(over.error());
  print_line(kRoomSmokeOk);
  return {};
}

}  // namespace checks
