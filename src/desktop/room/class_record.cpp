/*
 * Builds the ClassroomRoomState for one render from the room state and the window's inputs,
 * keeping nothing between calls. class_record drives the rest: it picks the status line, counts
 * the rewards once, then uses that list both for the participant rows and for the user's own
 * count. The helpers check the type of a JSON value before reading it, so a malformed field gives
 * a default and not an exception. Participant ids are compared as JSON values, which ties hands,
 * rewards, bindings and messages to the same person without converting them first.
 */
#include "desktop/room/class_record.hpp"
#include "desktop/cloud_scene/room_rules.hpp"

#include <fmt/format.h>

#include "core/base/rfc3339.hpp"

namespace room {

namespace {

using cloud_scene::member;

using cloud_scene::flag;

// The type test has to come first, because get_ref throws on a value that is not a string.
bool is_text(const Json& value, std::string_view text) {
  return value.is_string() && value.get_ref<const std::string&>() == text;
}

// The combined case is tested first, since either single test further down would match it too.
std::string rights_text(const Json& participant) {
  const bool write = flag(participant, "canWriteBoard");
  const bool edit = flag(participant, "canEditMaterials");
  if (write && edit) return "老师已授权操作";
  if (write) return "可书写和打字";
  if (edit) return "可操作课件";
  return "操作需老师授权";
}

}  // namespace

bool hand_raised(const Json& hands, const Json& id) {
  if (!hands.is_array()) return false;
  for (const Json& hand : hands) {
    // A lowered entry does not end the search, so with duplicate entries for one id a single
    // raised one is enough.
    if (member(hand, "participantId") == id && flag(hand, "raised")) return true;
  }
  return false;
}

bool recording::is_enabled(const Json& session) {
  const Json& own = member(session, "recording");
  // A boolean here settles it, so an explicit false beats a policy default of true. A non-boolean
  // value falls through to the policy.
  if (own.is_boolean()) return own.get<bool>();
  const Json& fallback = member(member(session, "policy"), "recordingDefault");
  return fallback.is_boolean() && fallback.get<bool>();
}

bool recording::quality_fits(std::uint32_t lines, float w, float h, float scale) {
  // Up to 1080 lines the board size is not consulted, so 720p and 1080p fit even a tiny board.
  if (lines <= 1080) return true;
  const float width = w * scale, height = h * scale;
  const float l = static_cast<float>(lines);
  // The aspect ratio is compared with 16:9 by cross-multiplying, which avoids dividing by a zero
  // height. A board at least that wide is judged by its width, a narrower one by its height. For
  // 1440 lines, 1280 × 720 at scale 2 gives 2560 × 1440, and 2560 reaches 1440 * 16 / 9 = 2560, so
  // it fits; 2160 lines would need 3840.
  if (width * 9.0f >= height * 16.0f) return width >= l * 16.0f / 9.0f;
  return height >= l;
}

std::optional<std::string> class_timer(const Json& session,
                                       std::chrono::system_clock::time_point now) {
  const Json& origin = member(session, "clockOrigin");
  if (!origin.is_string()) return std::nullopt;
  const auto at = base::rfc3339::parse(origin.get_ref<const std::string&>());
  if (!at) return std::nullopt;
  const auto since = now.time_since_epoch();
  // Floor, unlike a plain cast, keeps the remainder below between 0 and 999,999,999 ns even for
  // times before the epoch, so it can be compared with the nanoseconds of the origin.
  const auto now_s = std::chrono::floor<std::chrono::seconds>(since);
  const std::int64_t now_nanos =
      std::chrono::duration_cast<std::chrono::nanoseconds>(since - now_s).count();
  // Whole seconds, truncated toward zero; a future origin reads as no time.
  std::int64_t whole = now_s.count() - at->seconds;
  // Borrows a second when the fraction of now lies before that of the origin: from 40.7 s to 100.2
  // s the difference is 60, lowered to 59, shown as "00:59".
  if (whole > 0 && now_nanos < static_cast<std::int64_t>(at->nanos)) --whole;
  const auto seconds = static_cast<std::uint64_t>(whole < 0 ? 0 : whole);
  // 3599 seconds give "59:59" and 3661 give "1:01:01"; the hours are not padded and do not wrap at
  // a day.
  if (seconds < 3600) return fmt::format("{:02}:{:02}", seconds / 60, seconds % 60);
  return fmt::format("{}:{:02}:{:02}", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

// Participants without a matching reward entry are kept with a count of 0, and absent ones are
// listed too, so this can be longer than the rows of live_participants.
std::vector<std::pair<Json, std::uint64_t>> reward_counts(const Json& document) {
  std::vector<std::pair<Json, std::uint64_t>> out;
  const Json& participants = member(document, "participants");
  if (!participants.is_array()) return out;
  const Json& rewards = member(document, "rewards");
  for (const Json& p : participants) {
    const Json& id = member(p, "id");
    std::uint64_t count = 0;
    if (rewards.is_array()) {
      for (const Json& r : rewards) {
        if (member(r, "participantId") == id) {
          count = base::json::counter_or_zero(member(r, "count"));
          // The first matching entry decides; counts of further entries for the same id are not
          // added up.
          break;
        }
      }
    }
    out.emplace_back(id, count);
  }
  return out;
}

std::vector<LiveParticipant> live_participants(
    const Json& participants, const Json& bindings, const Json& local_id, const Json& hands,
    const std::vector<std::pair<Json, std::uint64_t>>& counts) {
  std::vector<LiveParticipant> out;
  if (!participants.is_array()) return out;
  for (const Json& p : participants) {
    // Anyone whose status is not exactly "present" gets no row.
    if (!is_text(member(p, "status"), "present")) continue;
    const Json& id = member(p, "id");
    LiveParticipant row;
    if (bindings.is_array()) {
      for (const Json& b : bindings) {
        if (member(b, "participantId") == id) {
          const Json& vendor = member(b, "vendorUserId");
          if (vendor.is_string()) row.vendor_user_id = vendor.get<std::string>();
          // The first binding for the id ends the search even if its vendorUserId is not a string;
          // the field then keeps its default.
          break;
        }
      }
    }
    // A participant with a non-string id still gets a row, with the id left at its default.
    if (id.is_string()) row.id = id.get<std::string>();
    row.is_teacher = is_text(member(p, "role"), "teacher");
    // Being the local user outranks the role, so a teacher sees their own row labelled as
    // themselves while is_teacher stays true.
    row.label = id == local_id ? "我" : row.is_teacher ? "老师" : "学生";
    for (const auto& [who, count] : counts) {
      if (who == id) {
        row.reward_count = count;
        break;
      }
    }
    row.can_publish_audio = flag(p, "canPublishAudio");
    row.can_publish_video = flag(p, "canPublishVideo");
    row.operation_allowed = flag(p, "canWriteBoard") && flag(p, "canEditMaterials");
    row.hand_raised = hand_raised(hands, id);
    out.push_back(std::move(row));
  }
  return out;
}

// Qualities that do not fit are listed with a false flag and not dropped. A 1920 × 1080 board at
// scale 1 fits 720p and 1080p, but not 2K or 4K.
std::vector<RecordingQualityChoice> recording_quality_choices(float w, float h, float scale) {
  std::vector<RecordingQualityChoice> out;
  for (const auto& q : RECORDING_QUALITIES) {
    out.push_back({std::string(q.label), q.lines, recording::quality_fits(q.lines, w, h, scale)});
  }
  return out;
}

std::uint32_t unread_messages(const Json& messages, const std::optional<std::string>& last_read,
                              const Json& own_id) {
  if (!messages.is_array()) return 0;
  std::size_t from = 0;
  if (last_read) {
    // Searches from the newest message back. Testing before the decrement lets the unsigned index
    // stop at 0 without wrapping.
    for (std::size_t i = messages.size(); i-- > 0;) {
      const Json& id = member(messages[i], "id");
      if (id.is_string() && id.get_ref<const std::string&>() == *last_read) {
        // With 7 messages and the last read one at index 4, counting starts at 5 and looks at two
        // messages.
        from = i + 1;
        break;
      }
    }
  }
  std::uint32_t unread = 0;
  for (std::size_t i = from; i < messages.size(); ++i)
    unread += member(messages[i], "senderParticipantId") != own_id;
  return unread;
}

std::optional<std::string> newest_message_id(const Json& messages) {
  if (!messages.is_array() || messages.empty()) return std::nullopt;
  // Looks at the last element alone: if its id is not a string the result is empty, and no older
  // message is tried.
  const Json& id = member(messages.back(), "id");
  if (!id.is_string()) return std::nullopt;
  return id.get<std::string>();
}

ClassroomRoomState class_record(const control::room::RoomState& state, const RecordInputs& in) {
  const Json& document = state.document_value();
  const Json& session = state.session();
  const Json& me = state.participant;
  const bool teacher = state.role() == "teacher";
  const bool solo = state.is_solo();
  const bool ended = state.is_ended();
  const bool open = state.is_open();
  // A pending command makes this false as well, so the controls that depend on it are withdrawn
  // until the command is settled.
  const bool live = state.joined && !state.pending && !ended;

  ClassroomRoomState r;
  // The order of these cases matters: a solo room keeps its own line even after it has ended, and
  // an unresponsive service is mentioned only while the room is joined and open.
  if (solo) {
    r.status_line = "只有你自己，不与他人同步";
  } else if (ended) {
    r.status_line = "本节课已结束";
  } else if (state.joined && open && state.service_away) {
    r.status_line =
        teacher ? "课堂服务无响应 · 改动先留在本机，恢复后自动保存" : "课堂服务无响应 · 正在重连";
  } else if (state.joined && open) {
    r.status_line = "上课中";
    if (auto timer = class_timer(session, in.now)) r.status_line += " " + *timer;
  } else if (state.joined) {
    r.status_line = "正在下课…";
  } else {
    r.status_line = "连接中断 · 正在恢复";
  }
  // Students see their rights in the solo and disconnected cases too; an ended class leaves them
  // out.
  if (!teacher && !ended) r.status_line += " · " + rights_text(me);
  if (recording::is_enabled(session) && open) {
    if (teacher) {
      const RecordingState* rec = in.recording;
      // A running file outranks a failure, and a failure outranks an upload, so at most one of the
      // three is shown.
      if (rec && rec->file) {
        r.status_line += " · 录制中";
      } else if (rec && rec->failed_at) {
        r.status_line += " · 未能录制：" + rec->notice;
      } else if (rec && rec->upload) {
        const auto [sent, total] = *rec->upload;
        // A total of 0 is replaced by 1 to avoid dividing by zero. Otherwise the percentage is
        // rounded down: 1 of 3 bytes gives 33.
        r.status_line += fmt::format(" · 录像上传中 {}%", sent * 100 / (total == 0 ? 1 : total));
      }
    } else {
      // For a student this rests on the session's setting, not on any local recording state.
      r.status_line += " · 本节课录制中";
    }
  }

  // The result of the user's last command comes first, then the sync notice, then the general one.
  r.notice_line = !in.command_notice.empty()   ? in.command_notice
                  : !state.sync_notice.empty() ? state.sync_notice
                                               : in.notice;
  const auto counts = reward_counts(document);
  const Json& own_id = member(me, "id");
  r.participants = live_participants(member(document, "participants"),
                                     member(member(document, "mediaPlan"), "bindings"), own_id,
                                     member(document, "hands"), counts);
  const bool recording_runs = in.recording && in.recording->file;
  r.recording_lines = in.recording ? in.recording->lines : 0;
  if (teacher && !solo && recording_runs) {
    r.recording_qualities = recording_quality_choices(in.board_width, in.board_height, in.scale);
  }
  for (const auto& [who, count] : counts) {
    if (who == own_id) {
      r.own_reward_count = count;
      break;
    }
  }
  r.connected = state.joined;
  r.is_teacher = teacher;
  r.shared_room = !solo;
  r.operation_allowed = teacher || (flag(me, "canWriteBoard") && flag(me, "canEditMaterials"));
  r.can_write_board = teacher || flag(me, "canWriteBoard");
  r.can_publish_audio = flag(me, "canPublishAudio");
  r.can_publish_video = flag(me, "canPublishVideo");
  r.can_share_screen = flag(me, "canShareScreen");
  r.can_end_class = teacher && live && open && !solo;
  r.members_panel_open = in.members_panel;
  r.messages_panel_open = in.messages_panel;
  // While the messages panel is open the count keeps its default, since the messages are in view.
  if (!in.messages_panel && state.messages)
    r.unread_messages = unread_messages(*state.messages, in.last_read_message, own_id);
  r.room_live = live;
  r.live_path = state.live_path;
  r.in_step = state.in_step;
  // 2 covers a teacher and a class that is not live or not open; otherwise 1 means the hand is up
  // and 0 that it is down.
  r.hand_state = (teacher || !live || !open)                      ? 2
                 : hand_raised(member(document, "hands"), own_id) ? 1
                                                                  : 0;
  if (!live || solo || in.own_call_running) {
    r.media_action = 0;
  } else {
    // 1 while a grant or a join is under way, 2 when neither is.
    r.media_action = (in.grant_in_flight || in.media_join_wanted) ? 1 : 2;
  }
  // 2 stands for no usable switch; 1 and 0 give the current setting to a teacher who can change
  // it.
  r.recording_switch =
      (teacher && live && open && !solo) ? (recording::is_enabled(session) ? 1 : 0) : 2;
  return r;
}

}  // namespace room
