/*
 * Ranks participants by a linear search of the JSON list and sorts ids by that rank. The
 * comparison works on optional ranks, so an id that is not listed still has a defined place.
 */
#include "desktop/cloud_scene/participant_rank.hpp"

#include <algorithm>
#include <utility>

namespace cloud_scene {

using base::json::Json;

std::optional<ParticipantRank> participant_rank(const Json& participants, const base::Uuid& id) {
  // A value that is not an array ranks nobody, so a sort then keeps the given order.
  if (!participants.is_array()) return std::nullopt;
  const std::string text = id.to_string();
  for (std::size_t i = 0; i < participants.size(); ++i) {
    const Json& p = participants[i];
    const Json& pid = base::json::member_or_null(p, "id");
    if (!pid.is_string() || pid.get_ref<const std::string&>() != text) continue;
    const Json& role = base::json::member_or_null(p, "role");
    return ParticipantRank{i, role.is_string() && role.get_ref<const std::string&>() == "teacher"};
  }
  return std::nullopt;
}

bool ranks_before(const std::optional<ParticipantRank>& a, const std::optional<ParticipantRank>& b) {
  // Testing b first makes two missing ranks equal, as the sort's strict ordering requires.
  if (!b) return false;
  if (!a) return true;
  if (a->teacher != b->teacher) return a->teacher;
  return a->position < b->position;
}

void sort_by_rank(std::vector<base::Uuid>& ids, const Json& participants) {
  // Each rank is looked up once here, so comparisons need not search the list again.
  std::vector<std::pair<std::optional<ParticipantRank>, base::Uuid>> ranked;
  ranked.reserve(ids.size());
  for (const base::Uuid& id : ids) ranked.emplace_back(participant_rank(participants, id), id);
  std::ranges::stable_sort(ranked, [](const auto& a, const auto& b) { return ranks_before(a.first, b.first); });
  for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = ranked[i].second;
}

}  // namespace cloud_scene
