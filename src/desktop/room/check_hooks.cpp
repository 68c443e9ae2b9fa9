// The entries the built-in self-checks drive a live room through: numbered actions and the
// hooks that read the room or act on its first present student. A room that is not as the
// check expects stops the check with the sentence the scenarios compare.
#include <algorithm>

#include "core/control/scene_replica/replica.hpp"
#include "desktop/call_session/status_keys.hpp"
#include "desktop/check_support/failure.hpp"
#include "desktop/check_support/fault_points.hpp"
#include "desktop/cloud_scene/room_rules.hpp"
#include "desktop/cloud_scene_checks/board_script.hpp"
#include "desktop/gui/app/context_impl.hpp"
#include "desktop/room/class_record.hpp"
#include "desktop/room/room_view.hpp"

namespace room {

namespace {

using cloud_scene::member;

// The type is tested before get_ref, which throws on a value that is not a string. Any other type
// simply does not match.
bool is_text(const Json& value, const char* key, std::string_view text) {
  const Json& v = member(value, key);
  return v.is_string() && v.get_ref<const std::string&>() == text;
}

// The first "participants" entry that is a present student.
const Json* first_present_student(const Json& document) {
  // The pointer leads into the document passed in, so it must be used before that document
  // changes. Nobody present, or participants that are not an array, gives null.
  const Json& participants = member(document, "participants");
  if (!participants.is_array()) return nullptr;
  for (const Json& p : participants) {
    if (is_text(p, "role", "student") && is_text(p, "status", "present")) return &p;
  }
  return nullptr;
}

// For steps that make no sense without a student: it stops the check where first_present_student
// would answer null.
const Json& required_student(const Json& document) {
  return *check_support::unwrap(first_present_student(document));
}

}  // namespace

// Numbers listed here act on the room itself, and all others are passed on to the shared board's
// script. A new number for the room must therefore not be one the script uses.
void RoomView::handle_room_action(std::uint64_t action, Cx& cx) {
  switch (action) {
    case 27:
    case 62:
      // Both numbers do the same: they grant "operation" to the first present student.
      set_participant_permission(required_student(state.document_value())["id"], "operation", true,
                                 cx);
      return;
    case 101:
      handle_classroom_event(classroom::ToggleMembersPanel{}, cx);
      return;
    case 102:
      handle_classroom_event(classroom::ToggleMessagesPanel{}, cx);
      return;
    case 103:
      // The same toggle as 102, now expected to close the panel. It has to follow a step that left
      // the messages panel open; otherwise the toggle opens it and the requirement below fails.
      handle_classroom_event(classroom::ToggleMessagesPanel{}, cx);
      check_support::require(panel == SidePanel::None, "assertion failed: self.panel.is_none()");
      return;
    case 104:
      cx.update(classroom, [](classroom::ClassroomView& v, classroom::ClassroomView::Cx& c) {
        v.toggle_popover(classroom::ClassroomPopover::Imports, c);
      });
      return;
    default:
      // A room without a shared board ignores the numbers meant for the script instead of failing.
      if (!live_document) return;
      // A failing step comes back out of the document's update and stops the check here.
      check_support::thrown_again(cx.update(
          live_document, [&](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx& scx) {
            return check_support::caught(
                [&] { cloud_scene_checks::courseware_fixture_step(s, action, scx); });
          }));
      return;
  }
}

PresenceSummary RoomView::presence_summary() const {
  PresenceSummary out;
  out.expanded_participant = expanded_participant;
  const Json& participants = member(state.document_value(), "participants");
  if (participants.is_array()) {
    // Each match adds 1, whatever the role, so a teacher who is present counts too.
    for (const Json& p : participants) out.present += is_text(p, "status", "present");
  }
  out.ended = state.is_ended();
  out.role = state.role();
  return out;
}

std::uint64_t RoomView::total_rewards() const {
  std::uint64_t total = 0;
  for (const auto& [id, count] : reward_counts(state.document_value())) total += count;
  // A fault the checks can switch on: a real total of 3 is then reported as 6, which a check
  // comparing totals has to notice.
  if (PELU_FAULT("reward-counted-twice")) total *= 2;
  return total;
}

void RoomView::reward_first_present_student(Cx& cx) {
  const Json* student = first_present_student(state.document_value());
  check_support::require(student != nullptr, "a present student");
  const Json& id = member(*student, "id");
  // Tested before the id is read as a string, so a malformed participant stops the check with its
  // own sentence and not with a JSON type error.
  check_support::require(id.is_string(), check_support::kNoneUnwrapped);
  give_reward(id.get<std::string>(), cx);
}

// Returns the pen colour that holds once the tool is set; it is read in the same update, so
// nothing can change it in between. The number is cast as it is and must be one of scene::Tool's
// values.
std::uint32_t RoomView::set_board_tool(std::uint8_t tool, Cx& cx) {
  const auto board = cx.read(classroom).board;
  std::uint32_t colour = 0;
  cx.update(board, [&](scene::Board& b, scene::Board::Cx& bcx) {
    b.model.set_tool(static_cast<scene::Tool>(tool));
    colour = b.model.pen_color;
    bcx.notify();
  });
  return colour;
}

void RoomView::set_board_permission_of_first_present_student(bool allowed, Cx& cx) {
  // A fault of the checks: the take-back never goes out, so the student keeps writing.
  if (!allowed && PELU_FAULT("board-revoke-lost")) return;
  // Granting always gets here; the fault above is asked about only when permission is taken away.
  set_participant_permission(required_student(state.document_value())["id"], "board", allowed, cx);
}

MediaCheckSnapshot RoomView::media_check_snapshot(const gui::App& app) const {
  using call_session::true_key;
  using call_session::unsigned_key;
  const call_session::MediaSession& m = app.read(media);
  MediaCheckSnapshot out;
  // A status without a phase or without a decoded audio count reads as 0, so a snapshot can be
  // taken before the session has reported anything.
  out.phase = unsigned_key(m.status, "phase").value_or(0);
  for (const auto& [key, held] : m.frames) {
    // The key's second part is the user, and the own picture is left out. The result is the
    // highest sequence among the others, not a sum: sequences 120 and 95 give 120.
    if (key.second != m.user_id) out.remote_frames = std::max(out.remote_frames, held.sequence);
  }
  out.decoded_audio_frames = unsigned_key(m.status, "decodedAudioFrames").value_or(0);
  out.remote_present = true_key(m.status, "remotePresent");
  out.notice = call.notice;
  return out;
}

control::room::RoomHandle RoomView::room_handle() const {
  // A room without a handle stops the check, so callers must wait until the room has one.
  return check_support::unwrap(room.handle());
}

bool RoomView::smoke_menu_open(const gui::App& app) const {
  return app.read(classroom).popover != classroom::ClassroomPopover::None;
}

// Answers with the first reason the board is not settled, or with an empty text when it is. Errors
// come first and stop the check, then the board's own open work, and last the comparison with the
// room's revision.
std::string_view RoomView::board_unsettled(Cx& cx) {
  check_support::require(command_notice.empty(), "room UI: " + command_notice);
  check_support::require(state.last_error.empty(), "room control: " + state.last_error);
  if (!live_document) return "no shared board";
  // Filled inside the update together with the board's answer, so both describe the same moment.
  std::uint64_t applied = 0;
  const std::string_view waits = check_support::thrown_again(
      cx.update(live_document, [&](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx& scx) {
        // An exception is caught inside the update and thrown again outside it, so it does not
        // unwind through the update itself.
        return check_support::caught([&] {
          applied = s.replica.applied_revision;
          return s.unsettled(scx);
        });
      }));
  if (!waits.empty()) return waits;
  const Json& revision = member(state.scene_value(), "revision");
  if (!revision.is_string()) return "no room revision";
  const auto shown = control::scene_replica::read_revision(revision.get_ref<const std::string&>());
  // An unreadable revision counts as not applied. If the scene names revision 12 and the board has
  // applied 11, the answer is "room revision not applied" until the board catches up.
  return shown && *shown == applied ? std::string_view{} : "room revision not applied";
}

bool RoomView::board_revision_settled(Cx& cx) {
  // False means "not yet" and can be asked again; a room showing an error does not answer false
  // but stops the check inside board_unsettled.
  return board_unsettled(cx).empty();
}

// fx and fy are fractions of the item's frame: 0, 0 is its top left corner and 0.5, 0.5 its
// middle. The first web item in document order that is live decides; with none the answer is
// nullopt.
std::optional<gui::Point> RoomView::first_live_item_screen_origin(float fx, float fy,
                                                                  const gui::App& app) const {
  const scene::Board& b = app.read(app.read(classroom).board);
  const auto& hosts = b.embedded().page_hosts;
  // The board's record of an open page window, holding its page; a shown-page entry of the
  // document counts as well.
  const auto live = [&](const scene::SceneObject& o) {
    const auto host = hosts.find(o.id);
    return (host != hosts.end() && host->second.page) || b.model.doc.web_pages.contains(o.id);
  };
  for (const scene::SceneObject& o : b.model.doc.objects) {
    if (!o.as<scene::WebContent>() || !live(o)) continue;
    const float zoom = b.model.zoom;
    // Board units are scaled by the zoom, then moved by the pan and the board's place in the
    // window. With origin 200, pan 30, zoom 2, an item at x 50 that is 100 wide and fx 0.5, x is
    // 200 + 30 + 2 * (50 + 50) = 430.
    return gui::Point{
        b.bounds.origin.x + b.model.pan.x + zoom * (o.frame.position.x + fx * o.frame.size.x),
        b.bounds.origin.y + b.model.pan.y + zoom * (o.frame.position.y + fy * o.frame.size.y)};
  }
  return std::nullopt;
}

std::optional<gui::Point> RoomView::deck_point_in_window(float fx, float fy,
                                                         const gui::App& app) const {
  const scene::Board& b = app.read(app.read(classroom).board);
  const auto& pages = b.embedded().page_hosts;
  for (const scene::SceneObject& o : b.model.doc.objects) {
    const auto page = pages.find(o.id);
    // Only an object whose page window holds courseware counts, so ordinary web pages are passed
    // over. The point is worked out as in first_live_item_screen_origin.
    if (page == pages.end() || !page->second.courseware()) continue;
    const float zoom = b.model.zoom;
    return gui::Point{
        b.bounds.origin.x + b.model.pan.x + zoom * (o.frame.position.x + fx * o.frame.size.x),
        b.bounds.origin.y + b.model.pan.y + zoom * (o.frame.position.y + fy * o.frame.size.y)};
  }
  return std::nullopt;
}

void RoomView::open_first_courseware(Cx& cx) {
  if (!live_document) return;
  // The instances in id order, as the courseware rows list them.
  const auto& instances = cx.read(live_document).courseware.controls;
  if (instances.empty()) return;
  // The id is copied before the classroom is updated, so the selection does not depend on the
  // courseware list staying unchanged. The test for an empty list must come first, since begin()
  // has nothing to point at there.
  const scene::Id first = instances.begin()->first;
  cx.update(classroom, [&](classroom::ClassroomView& v, classroom::ClassroomView::Cx& c) {
    v.select_object(first, c);
  });
}

}  // namespace room
