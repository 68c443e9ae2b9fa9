// Room commands (chat, stars, the end of the class) and leaving, with the refusal to leave
// while board work is not yet saved.
#include <utility>

#include "core/base/uuid.hpp"
#include "desktop/check_support/fault_points.hpp"
#include "desktop/room/recording.hpp"
#include "desktop/room/room_rules.hpp"
#include "desktop/room/room_view.hpp"

namespace room {

namespace {

using call_session::MediaSession;

// The separator depends on the output being non-empty, so no mark leads or trails: two labels a
// and b give "a、b".
void join_labels(std::string& out, const std::vector<std::string>& labels) {
  for (const auto& label : labels) {
    if (!out.empty()) out += "、";
    out += label;
  }
}

}  // namespace

// On success the old notice is cleared and pending is set, which makes send_chat, give_reward and
// set_participant_permission return early until it is reset. On refusal pending is left alone and
// the error becomes the notice, so the user can try again at once.
void RoomView::send_room_command(std::string_view name, Json body, Cx& cx) {
  auto queued = room.send_command(name, std::move(body));
  command_notice = queued ? std::string() : queued.error();
  if (queued) state.pending = true;
  cx.notify();
}

void RoomView::send_chat(Cx& cx) {
  // With one command still pending a second message is not sent, and the typed text stays in the
  // input.
  if (!state.joined || state.pending || state.is_ended()) return;
  const std::string text = cx.read(chat_input).text();
  switch (check_chat(text)) {
    case ChatCheck::Blank:
      // Blank text is dropped silently, whereas text that is too long tells the user why nothing
      // was sent.
      return;
    case ChatCheck::TooLong:
      command_notice = kChatTooLongText;
      cx.notify();
      return;
    case ChatCheck::Send:
      break;
  }
  // Keeps the exact text that was sent; the input itself is not cleared here.
  pending_chat_text = text;
  send_room_command("chat.send",
                    Json{{"messageId", base::Uuid::new_v4().to_string()},
                         {"audience", {{"kind", "room"}, {"participantIds", Json::array()}}},
                         {"text", text},
                         {"attachmentIds", Json::array()}},
                    cx);
}

void RoomView::give_reward(const std::string& participant_id, Cx& cx) {
  if (state.pending || !state.joined || !is_teacher() || state.is_ended()) return;
  send_room_command("reward.give", Json{{"participantId", participant_id}}, cx);
}

void RoomView::end_class(Cx& cx) {
  // The true is stored in the prompt, so it can tell ending the class from merely leaving.
  if (block_leave_for_unsaved(true, cx)) return;
  send_room_command("session.end", Json::object(), cx);
}

void RoomView::end_or_leave(bool end, Cx& cx) {
  // The answer to the free-board question has been given, so it is taken down on both paths, even
  // if unsaved work then puts up another prompt.
  confirm_leave_free_board = false;
  if (end) {
    end_class(cx);
    return;
  }
  if (!block_leave_for_unsaved(false, cx)) leave_room(cx);
  cx.notify();
}

void RoomView::request_leave(Cx& cx) {
  // Left already, but still shown: said again for whoever closes the class.
  if (left) {
    cx.emit(RoomLeft{});
    return;
  }
  // A solo room that has not ended asks first. The check for unsaved work is not made yet;
  // end_or_leave makes it once the user has answered.
  if (is_solo() && !state.is_ended()) {
    confirm_leave_free_board = true;
    cx.notify();
    return;
  }
  if (!block_leave_for_unsaved(false, cx)) leave_room(cx);
}

// Returns true when leaving must wait, having put up the prompt itself; callers then stop without
// doing anything more. False leaves the view unchanged.
bool RoomView::block_leave_for_unsaved(bool ending, Cx& cx) {
  const cloud_scene::CloudScene& board = cx.read(live_document);
  std::vector<std::string> kinds = unsaved_kinds(board);
  // The class's document itself not yet stored by the service: the board's ink is in it.
  if (kinds.empty() && state.cloud_unsaved) kinds.push_back("笔迹");
  if (kinds.empty()) return false;
  record("leave-blocked", sync_summary(board));
  // The prompt gets the kinds as one joined string, and carries the flag that
  // leave_despite_unsaved needs.
  LeaveBlockedPrompt prompt{ending, {}};
  join_labels(prompt.kinds, kinds);
  leave_blocked_prompt = std::move(prompt);
  cx.notify();
  return true;
}

void RoomView::leave_room(Cx& cx) {
  // Makes repeated calls harmless. The flag is set before any of the steps below, so a call made
  // from within one of them returns here and RoomLeft is not emitted twice by this method.
  if (left) return;
  left = true;
  const auto board = cx.read(classroom).board;
  // The board's media is suspended first, while the room has not yet been left.
  cx.update(board, [](scene::Board& b, scene::Board::Cx& bcx) { b.media().suspend_media(bcx); });
  // A class left is no longer recorded, whatever keeps the view alive after.
  recording::stop(*this);
  room.leave();
  leave_media_call(cx);
  cx.notify();
  // Emitted last, so the recording, the room and the call have already been told to stop when the
  // event goes out.
  cx.emit(RoomLeft{});
}

// Answers the prompt by staying: nothing is resent here, the preparation tray is just opened in
// the classroom.
void RoomView::stay_to_retry(Cx& cx) {
  leave_blocked_prompt.reset();
  cx.update(classroom, [](classroom::ClassroomView& v, classroom::ClassroomView::Cx& c) {
    v.open_popover(classroom::ClassroomPopover::PrepTray, c);
    c.notify();
  });
  cx.notify();
}

// Goes straight to leave_room or the end command. Going back through end_class would find the same
// unsaved work and put up the prompt again.
void RoomView::leave_despite_unsaved(bool ending, Cx& cx) {
  leave_blocked_prompt.reset();
  record("leave-unsaved", Json{{"end", ending}});
  if (!ending) {
    leave_room(cx);
    return;
  }
  send_room_command("session.end", Json::object(), cx);
}

void RoomView::set_participant_permission(const Json& participant_id, std::string_view name,
                                          bool allowed, Cx& cx) {
  if (!state.joined || state.pending || !is_teacher() || state.is_ended()) return;
  // Reads the participants from the room at this moment and not from the view's own state, because
  // the rights copied below are sent back as part of the command.
  const RoomState fresh = room.state();
  const Json& document = fresh.document_value();
  if (!document.is_object() || !document.contains("participants")) return;
  const Json& participants = document["participants"];
  if (!participants.is_array()) return;
  const auto text_is = [](const Json& record, std::string_view key, std::string_view text) {
    const auto it = record.find(key);
    return it != record.end() && it->is_string() && it->get_ref<const std::string&>() == text;
  };
  for (const Json& p : participants) {
    // The contains test must precede the lookup: on a const JSON object, operator[] with a missing
    // key is undefined behaviour.
    if (!p.is_object() || !p.contains("id") || p["id"] != participant_id) continue;
    // Only a present student can be changed; a teacher's or absent person's entry is passed over.
    if (!text_is(p, "role", "student") || !text_is(p, "status", "present")) continue;
    // A right the participant lacks is sent as null, not left out or turned into false.
    const auto copy = [&](std::string_view key) {
      return p.contains(key) ? p[std::string(key)] : Json();
    };
    // The command carries all five rights, so the unchanged ones are filled in from the
    // participant. Changing "audio" to false overwrites that key and repeats the other four.
    Json body{{"participantId", p["id"]},         {"audio", copy("canPublishAudio")},
              {"video", copy("canPublishVideo")}, {"screen", copy("canShareScreen")},
              {"board", copy("canWriteBoard")},   {"materials", copy("canEditMaterials")}};
    // "operation" is not a key of the command but stands for two: board and materials are set
    // together. Any other name is used as the key itself.
    if (name == "operation") {
      body["board"] = allowed;
      body["materials"] = allowed;
    } else {
      body[std::string(name)] = allowed;
    }
    send_room_command("participant.permissions", std::move(body), cx);
    if (PELU_FAULT("grant_hands_pdf_control") && name == "operation" && allowed)
      hand_pdf_control(p["id"], cx);
    // One command per call: the first matching student ends the loop.
    return;
  }
}

// Publishes a claim on the first open reading view in the participant's name, passing on the
// view's current control epoch. An id that is not a UUID string, or a document without open views,
// changes nothing.
void RoomView::hand_pdf_control(const Json& participant_id, Cx& cx) {
  const auto owner = participant_id.is_string()
                         ? base::Uuid::parse(participant_id.get_ref<const std::string&>())
                         : std::nullopt;
  if (!owner || !live_document) return;
  cx.update(live_document, [&](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx& scx) {
    if (s.reading.views.empty()) return;
    const auto& [material, sync] = *s.reading.views.begin();
    s.publish_reading_state(material, cloud_scene::reading::Claim{sync.state.control_epoch, owner},
                            scx);
  });
}

bool RoomView::dismiss_overlays(std::string_view key, Cx& cx) {
  if (key != "escape") return false;
  // True is returned only if something was open to close, so otherwise the caller can still use
  // the key for something else. One press closes everything listed here.
  if (panel == SidePanel::None && !confirm_end_class && !confirm_leave_free_board &&
      !leave_blocked_prompt && !device_check_pending) {
    return false;
  }
  panel = SidePanel::None;
  confirm_end_class = false;
  confirm_leave_free_board = false;
  leave_blocked_prompt.reset();
  device_check_pending = false;
  cx.notify();
  return true;
}

void RoomView::handle_classroom_event(const classroom::ClassroomEvent& event, Cx& cx) {
  // The branch is chosen at compile time for each event type. There is no final else, so a type
  // without a branch compiles and is ignored.
  std::visit(
      [&](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, classroom::Leave>) {
          request_leave(cx);
        } else if constexpr (std::is_same_v<E, classroom::SetHandRaised>) {
          send_room_command("hand.set", Json{{"raised", e.raised}}, cx);
        } else if constexpr (std::is_same_v<E, classroom::ToggleMembersPanel>) {
          // Both toggles write the same field, so opening one panel closes the other.
          panel = panel == SidePanel::Members ? SidePanel::None : SidePanel::Members;
          cx.notify();
        } else if constexpr (std::is_same_v<E, classroom::ToggleMessagesPanel>) {
          panel = panel == SidePanel::Messages ? SidePanel::None : SidePanel::Messages;
          cx.notify();
        } else if constexpr (std::is_same_v<E, classroom::RequestEndClass>) {
          confirm_end_class = true;
          cx.notify();
        } else if constexpr (std::is_same_v<E, classroom::RetryMediaConnection>) {
          if (!window) return;
          // After the emitting update, in the window the view was last drawn in.
          gui::App* app = &cx.app();
          // The view may be gone before the posted task runs; a weak handle neither keeps it alive
          // nor leaves a dangling reference.
          const gui::WeakEntity<RoomView> weak = cx.weak_entity();
          cx.foreground().post([app, weak] {
            // Copies both values out in one read, so that the view is not being read when the
            // window update below starts.
            const auto target = weak.read_with(*app, [](const RoomView& v) {
              return std::pair{v.window, v.call.synthetic};
            });
            // The first test covers a view that no longer exists, the second one that has no
            // window any more.
            if (!target || !target->first) return;
            const bool synthetic = target->second;
            (void)app->update_window(*target->first, [&](gui::Window& w, gui::App& a) {
              (void)weak.update(
                  a, [&](RoomView& rv, Cx& rc) { rv.request_media_grant(synthetic, w, rc); });
            });
          });
        } else if constexpr (std::is_same_v<E, classroom::SetPermission>) {
          // The id is wrapped as JSON because it is compared with the document's id value
          // directly.
          set_participant_permission(Json(e.participant_id), e.key, e.allow, cx);
        } else if constexpr (std::is_same_v<E, classroom::GiveReward>) {
          give_reward(e.participant_id, cx);
        } else if constexpr (std::is_same_v<E, classroom::SetRecordingQuality>) {
          set_recording_quality(e.lines, cx);
        } else if constexpr (std::is_same_v<E, classroom::SetRecording>) {
          send_room_command("recording.set", Json{{"recording", e.on}}, cx);
        }
      },
      event);
}

}  // namespace room
