#pragma once
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json.hpp"
#include "core/realtime/document/edit.hpp"

// What the operation handlers share: the inputs of one operation with the dispatcher's findings,
// the two commit steps, and the journalled list edits.
namespace realtime::document {

using Json = base::json::Json;
using Reply = std::expected<Json, std::string>;

inline std::unexpected<std::string> failure(std::string_view message) {
  return std::unexpected(std::string(message));
}

struct Operation {
  Edit& tx;
  std::string_view author;
  std::string_view path;
  const Json& body;
  std::string_view at;
  const Json& connections;
  Json actor;  // a copy of the acting participant
  bool teacher = false;
  std::string next;  // the next sequence S
};

// A board object path after the shared checks: its kind, its id and what was found.
struct ObjectTarget {
  std::string_view kind;  // first segment
  std::string_view list;  // the scene list of the kind
  std::string id;
  std::vector<std::string_view> segments;
  bool create = false;        // the id came from the body
  std::ptrdiff_t index = -1;  // position of the object in its list, -1 when absent
};

// Runs one operation on the journalled document (steps shared by every path, then its handler).
Reply apply_operation(Edit& tx, std::string_view author, std::string_view path, const Json& body,
                      std::string_view at, const Json& connections);

Reply apply_control(Operation& op);
Reply apply_object(Operation& op, const ObjectTarget& target);
Reply apply_text(Operation& op, const ObjectTarget& target);
Reply apply_reading(Operation& op, const ObjectTarget& target, Json material);
// The ink cut: replaces the stroke by its pieces; the caller makes the scene commit.
Reply cut_ink(Edit& tx, std::string_view stroke_id, const Json& stroke, const Json& body,
              const std::string& next);

// S into "sequence" and "session"."version".
Json control_commit(Operation& op);
// S into "sequence" and "scene"."revision".
void commit_scene(Edit& tx, const std::string& next);

// The scene list of a kind (made a list when it is not one).
Json& scene_list(Edit& tx, std::string_view list);
// Keyed insert-or-replace into parent[list_key], journalled.
void upsert(Edit& tx, Json& parent, std::string_view list_key, Json element, std::string_view key);
// Removes every element of the list whose "id" satisfies `matches`, keeping the others' order.
template <class Matches>
void remove_where(Edit& tx, Json& list, Matches matches) {
  if (!list.is_array()) return;
  for (std::size_t i = list.size(); i-- > 0;) {
    if (matches(list[i])) tx.erase(list, i);
  }
}

// Whether an id is used by a scene object or a tombstone.
bool id_in_use(const Edit& tx, std::string_view id);

}  // namespace realtime::document
