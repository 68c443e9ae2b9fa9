// The control operations: hands, chat, end of class, rewards, recording, board viewport and a
// student's permissions. Each ends with the control commit.
#include <array>
#include <cmath>

#include "core/base/uuid.hpp"
#include "core/model/pdf_view.hpp"
#include "core/realtime/document/operation.hpp"
#include "core/realtime/document/queries.hpp"
#include "core/realtime/document/text_rules.hpp"

namespace realtime::document {
namespace {

constexpr std::size_t kMaxChatBytes = 8192;
constexpr std::size_t kMaxMessages = 500;

// Returns the value itself and not a bool, so callers can tell a stored false from a missing or
// non-boolean member, which gives null.
const Json* boolean(const Json& body, std::string_view key) {
  const Json* value = member(body, key);
  return value != nullptr && value->is_boolean() ? value : nullptr;
}

// Keeps one entry per participant: upsert replaces the author's earlier entry, so lowering a hand
// stores raised as false and does not remove the entry.
Reply hand_set(Operation& op) {
  const Json* raised = boolean(op.body, "raised");
  if (raised == nullptr) return failure("举手状态无效");
  Json entry = Json::object();
  entry["participantId"] = op.author;
  entry["raised"] = *raised;
  entry["version"] = op.next;
  upsert(op.tx, op.tx.document(), "hands", std::move(entry), "participantId");
  return control_commit(op);
}

// Appends a message under an id chosen by the sender. Sending the same id again keeps the first
// text and adds nothing, yet still commits, so the sequence moves on and the sender gets an
// ordinary success.
Reply chat_send(Operation& op) {
  const Json* id = member(op.body, "messageId");
  if (id == nullptr || !id->is_string()) return failure("缺少消息 ID");
  if (!base::Uuid::parse(id->get_ref<const Json::string_t&>())) return failure("消息 ID 无效");
  const Json* text = member(op.body, "text");
  if (text == nullptr || !text->is_string() ||
      text->get_ref<const Json::string_t&>().size() > kMaxChatBytes ||
      is_blank(text->get_ref<const Json::string_t&>())) {
    return failure("消息长度无效");
  }
  Json message = Json::object();
  message["id"] = *id;
  message["senderParticipantId"] = op.author;
  message["text"] = *text;
  message["createdAt"] = op.at;
  message["status"] = "visible";
  message["version"] = "1";
  Json& messages = op.tx.list_member(op.tx.document(), "messages");
  // When the index covers this list the lookup goes through its set of message ids; otherwise the
  // list itself is searched for an equal id.
  const bool known = op.tx.indexes(messages)
                         ? op.tx.index()->message_ids.contains(id->get_ref<const Json::string_t&>())
                         : same_id(messages, message);
  if (!known) {
    op.tx.push(messages, std::move(message));
    // At most one message is added per call, so a single erase is enough to hold the limit: the
    // 501st push drops the oldest message, at position 0.
    if (messages.size() > kMaxMessages) op.tx.erase(messages, 0);
  }
  return control_commit(op);
}

Reply session_end(Operation& op) {
  if (!op.teacher) return failure("只有老师可以下课");
  Json& session = op.tx.object_member(op.tx.document(), "session");
  op.tx.set(session, "status", "ended");
  return control_commit(op);
}

// Adds one to a student's reward count and stores the total back as counter text. The old entry is
// only read here; upsert swaps in a whole new one, so each field must be set again.
Reply reward_give(Operation& op) {
  if (!op.teacher) return failure("只有老师可以奖励");
  const Json* student_id = member(op.body, "participantId");
  if (student_id == nullptr || !student_id->is_string()) return failure("缺少学生");
  const std::string& id = student_id->get_ref<const Json::string_t&>();
  const Json* student = participant(op.tx.document(), id);
  if (student == nullptr || !is_student(*student)) return failure("学生不存在");
  const Json* rewards = member(op.tx.document(), "rewards");
  const Json* entry = rewards == nullptr ? nullptr : find_by_participant(*rewards, id);
  // Capping before the addition holds the result at 999 and rules out overflow: 0 gives 1, 998
  // gives 999, and 999 is cut to 998 and gives 999 again.
  const std::uint64_t count = std::min<std::uint64_t>(count_of(entry), 998) + 1;
  Json reward = Json::object();
  reward["participantId"] = id;
  reward["count"] = base::json::counter_text(count);
  reward["version"] = op.next;
  reward["at"] = op.at;
  upsert(op.tx, op.tx.document(), "rewards", std::move(reward), "participantId");
  return control_commit(op);
}

Reply recording_set(Operation& op) {
  if (!op.teacher) return failure("只有老师可以开关录制");
  const Json* recording = boolean(op.body, "recording");
  if (recording == nullptr) return failure("录制状态无效");
  Json& session = op.tx.object_member(op.tx.document(), "session");
  op.tx.set(session, "recording", *recording);
  return control_commit(op);
}

bool finite_within(float v, float low, float high) {
  return std::isfinite(v) && v >= low && v <= high;
}

// Stores the view under the same number that the commit writes as the sequence, so each accepted
// viewport carries a new revision. The view is written back from the parsed Viewport and not
// copied from the body.
Reply board_viewport(Operation& op) {
  if (!op.teacher) return failure("只有老师可以同步白板视口");
  const auto view = model::pdf_view::Viewport::from_value(op.body);
  if (!view) return failure("白板视口无效");
  if (!finite_within(view->x, -1'000'000.0f, 1'000'000.0f) ||
      !finite_within(view->y, -1000.0f, 20000.0f) || !finite_within(view->width, 1.0f, 100000.0f) ||
      !finite_within(view->height, 1.0f, 100000.0f)) {
    return failure("白板视口超出范围");
  }
  Json viewport = Json::object();
  viewport["revision"] = op.next;
  viewport["view"] = view->serialize();
  Json& scene = op.tx.object_member(op.tx.document(), "scene");
  op.tx.set(scene, "viewport", std::move(viewport));
  return control_commit(op);
}

// Sets all five permissions of one student in a single step. The body must carry every key as a
// boolean; leaving one out is a failure, not a request to keep the old value.
Reply participant_permissions(Operation& op) {
  if (!op.teacher) return failure("只有老师可以授权");
  Json& document = op.tx.document();
  const Json* student = find_student(document, op.body);
  if (student == nullptr) return failure("学生不存在");
  Json& list = *member(document, "participants");
  // Turns the found element's address into its position. This holds only while student points into
  // this same participants list, so nothing may add to or remove from the list between the search
  // and this line.
  const auto index = static_cast<std::size_t>(student - &list[0]);
  // The changes are made on a copy, so a bad value at the fifth key returns before the document
  // has been touched at all.
  Json changed = *student;
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kKeys = {{
      {"audio", "canPublishAudio"},
      {"video", "canPublishVideo"},
      {"screen", "canShareScreen"},
      {"board", "canWriteBoard"},
      {"materials", "canEditMaterials"},
  }};
  for (const auto& [key, field] : kKeys) {
    const Json* value = boolean(op.body, key);
    if (value == nullptr) return failure("权限值无效");
    changed[std::string(field)] = *value;
  }
  // This counter belongs to the participant and moves apart from the document's sequence: "7"
  // becomes "8", and a missing version counts as zero and becomes "1".
  changed["version"] =
      base::json::counter_text(base::json::counter_or_zero(member_or_null(changed, "version")) + 1);
  op.tx.replace(list, index, std::move(changed));
  return control_commit(op);
}

}  // namespace

// Relies on the caller having matched the eight characters of "control/": "control/hand.set"
// leaves "hand.set". A path shorter than eight would make substr throw.
Reply apply_control(Operation& op) {
  const std::string_view name = op.path.substr(8);
  if (name == "hand.set") return hand_set(op);
  if (name == "chat.send") return chat_send(op);
  if (name == "session.end") return session_end(op);
  if (name == "reward.give") return reward_give(op);
  if (name == "recording.set") return recording_set(op);
  if (name == "board.viewport") return board_viewport(op);
  if (name == "participant.permissions") return participant_permissions(op);
  return failure("未知课堂操作");
}

}  // namespace realtime::document
