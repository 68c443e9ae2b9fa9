/*
 * Reduces an instance's shared state and the participant list to a plain row that can be compared
 * with ==, replacing a hash that is no text with an empty one and taking the editing student from
 * the list.
 */
#include "desktop/cloud_scene/courseware/instance_row.hpp"

#include <utility>

#include "core/scene/web_address.hpp"

namespace cloud_scene::courseware {

InstanceRow instance_row(const base::Uuid& id, const base::json::Json& shared,
                         std::optional<std::string> shown, const base::json::Json& participants) {
  const auto& hash = base::json::member_or_null(shared, "hash");
  return InstanceRow{id, std::move(shown),
                     hash.is_string() ? hash.get<std::string>() : std::string(),
                     base::json::counter_or_zero(base::json::member_or_null(shared, "revision")),
                     scene::web_address::editing_student(participants)};
}

}  // namespace cloud_scene::courseware
