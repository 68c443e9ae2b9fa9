#pragma once
// The order of the call pictures: participants missing from the list first, then the teacher,
// then everyone else in list order.
#include <cstddef>
#include <optional>
#include <vector>

#include "core/base/json.hpp"
#include "core/base/uuid.hpp"

namespace cloud_scene {

struct ParticipantRank {
  std::size_t position = 0;
  bool teacher = false;
};

// The first participant whose "id" is the id's canonical text; none when it is not listed.
std::optional<ParticipantRank> participant_rank(const base::json::Json& participants,
                                                const base::Uuid& id);
// True when `a` is placed before `b`: none first, teacher before non-teacher, then by position.
bool ranks_before(const std::optional<ParticipantRank>& a, const std::optional<ParticipantRank>& b);
// The ids sorted by their rank, keeping the given order among equals.
void sort_by_rank(std::vector<base::Uuid>& ids, const base::json::Json& participants);

}  // namespace cloud_scene
