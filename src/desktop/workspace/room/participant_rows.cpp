/*
 * Turns the snapshot's JSON arrays into plain rows and reward lines for display. The counts from
 * reward_counts_from_json feed both reward_labels and participants_from_json, so build them first
 * from the same participants. Ids are matched as JSON values throughout, and an input that is not
 * an array acts as an empty one.
 */
#include "desktop/workspace/room/participant_rows.hpp"

namespace workspace::room {

namespace {

const Json& field(const Json& object, std::string_view key) {
  return base::json::member_or_null(object, key);
}

// Only a JSON boolean true passes; a missing member, the text "true" or the number 1 reads as
// false, so a right is not granted by accident.
bool is_true(const Json& object, std::string_view key) {
  const Json& value = field(object, key);
  return value.is_boolean() && value.get<bool>();
}

bool is_text(const Json& object, std::string_view key, std::string_view text) {
  const Json& value = field(object, key);
  return value.is_string() && value.get_ref<const std::string&>() == text;
}

std::string text_or_empty(const Json& value) {
  return value.is_string() ? value.get<std::string>() : std::string();
}

bool same_id(const Json& a, const Json& b) {
  return base::json::strict_equal(a, b);
}

std::uint64_t count_of(const std::vector<RewardCount>& counts, const Json& id) {
  for (const RewardCount& c : counts)
    if (same_id(c.participant_id, id)) return c.count;
  return 0;
}

template <class F>
void each(const Json& array, F&& f) {
  if (!array.is_array()) return;
  for (const Json& element : array) f(element);
}

}  // namespace

// The pointers refer into the given array, which must outlive them and stay unchanged while they
// are used.
std::vector<const Json*> students(const Json& participants) {
  std::vector<const Json*> out;
  each(participants, [&](const Json& p) {
    if (is_text(p, "role", "student")) out.push_back(&p);
  });
  return out;
}

std::vector<RewardCount> reward_counts_from_json(const Json& participants, const Json& rewards) {
  std::vector<RewardCount> out;
  each(participants, [&](const Json& p) {
    const Json& id = field(p, "id");
    std::uint64_t count = 0;
    if (rewards.is_array()) {
      for (const Json& r : rewards) {
        if (!same_id(field(r, "participantId"), id)) continue;
        count = base::json::counter_or_zero(field(r, "count"));
        // Entries are not summed: counts of 3 and then 5 for one id give 3.
        break;
      }
    }
    // A participant without rewards still gets an entry with 0, so the result lines up one to one
    // with the participants.
    out.push_back({id, count});
  });
  return out;
}

std::vector<std::string> reward_labels(const Json& participants,
                                       const std::vector<RewardCount>& counts,
                                       const Json& local_participant_id) {
  std::vector<std::string> out;
  // The counts cover teachers too; going through students keeps them out of the lines.
  for (const Json* p : students(participants)) {
    const Json& id = field(*p, "id");
    const std::string count = std::to_string(count_of(counts, id));
    out.push_back(same_id(id, local_participant_id) ? "你本节课获得 " + count + " 颗小星星"
                                                    : "学生获得 " + count + " 颗小星星");
  }
  return out;
}

std::vector<LiveParticipant> participants_from_json(const Json& participants, const Json& bindings,
                                                    const std::vector<RewardCount>& counts,
                                                    const Json& hands,
                                                    const Json& local_participant_id) {
  std::vector<LiveParticipant> out;
  each(participants, [&](const Json& p) {
    if (!is_text(p, "status", "present")) return;
    const Json& id = field(p, "id");
    LiveParticipant row;
    if (bindings.is_array()) {
      for (const Json& b : bindings) {
        if (!same_id(field(b, "participantId"), id)) continue;
        // The first binding for the id ends the search, even when its vendor id is not a string
        // and leaves the field empty.
        row.vendor_user_id = text_or_empty(field(b, "vendorUserId"));
        break;
      }
    }
    // A non-text id becomes empty in the row, while the lookups here go on using the JSON value.
    row.id = text_or_empty(id);
    row.is_teacher = is_text(p, "role", "teacher");
    // The local check comes first, so a local teacher is labelled "我" while is_teacher stays true.
    row.label = same_id(id, local_participant_id) ? "我" : row.is_teacher ? "老师" : "学生";
    row.can_publish_audio = is_true(p, "canPublishAudio");
    row.can_publish_video = is_true(p, "canPublishVideo");
    // Both rights are needed; a participant who may only write on the board gets false here.
    row.operation_allowed = is_true(p, "canWriteBoard") && is_true(p, "canEditMaterials");
    // Unlike the bindings, hands are scanned to the end: one raised entry is enough, and a later
    // lowered one does not clear it.
    each(hands, [&](const Json& h) {
      if (same_id(field(h, "participantId"), id) && is_true(h, "raised")) row.hand_raised = true;
    });
    row.reward_count = count_of(counts, id);
    out.push_back(std::move(row));
  });
  return out;
}

}  // namespace workspace::room
