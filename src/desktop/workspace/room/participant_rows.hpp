#pragma once
// The live room view's participant list and reward lines, read straight from the class
// snapshot's JSON arrays so that every view that draws them computes the same rows.
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/json.hpp"
#include "desktop/workspace/room/room_state.hpp"

namespace workspace::room {

using Json = base::json::Json;

struct RewardCount {
  Json participant_id;
  std::uint64_t count = 0;
  friend bool operator==(const RewardCount&, const RewardCount&) = default;
};

// The participants whose "role" is exactly "student", in order.
std::vector<const Json*> students(const Json& participants);
// One count per participant: its first reward entry's "count" text (0 when none or not valid).
std::vector<RewardCount> reward_counts_from_json(const Json& participants, const Json& rewards);
// One line per student: "你本节课获得 {} 颗小星星" for the local one, else "学生获得 {} 颗小星星".
std::vector<std::string> reward_labels(const Json& participants,
                                       const std::vector<RewardCount>& counts,
                                       const Json& local_participant_id);
// One row per participant whose "status" is "present", in order.
std::vector<LiveParticipant> participants_from_json(const Json& participants, const Json& bindings,
                                                    const std::vector<RewardCount>& counts,
                                                    const Json& hands,
                                                    const Json& local_participant_id);

}  // namespace workspace::room
