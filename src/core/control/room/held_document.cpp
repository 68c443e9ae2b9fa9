/*
 * Serves reads of a finished class's board from one constant JSON document and refuses every
 * submission. A read takes either the whole scene or one element, found by the list and id in its
 * path, and hands back a copy, so no caller holds a reference into the document.
 */
#include "core/control/room/held_document.hpp"

#include "core/base/json_packed.hpp"

namespace control::room {

namespace {

using base::json::Json;

// The element of a scene list whose "id" is `id`.
const Json* element_of(const Json& scene, std::string_view list, std::string_view id) {
  const Json& elements = base::json::member_or_null(scene, list);
  if (!elements.is_array()) return nullptr;
  // Elements without a text id are passed over; with duplicate ids the first one wins.
  for (const Json& element : elements) {
    const Json& own = base::json::member_or_null(element, "id");
    if (own.is_string() && own.get_ref<const std::string&>() == id) return &element;
  }
  return nullptr;
}

}  // namespace

const Json& HeldDocument::scene() const {
  return base::json::member_or_null(document_, "scene");
}

std::expected<Json, std::string> HeldDocument::submit(std::string_view, Json) {
  refused_.fetch_add(1);
  return std::unexpected(std::string(kHeldBoardReadOnly));
}

std::expected<Json, std::string> HeldDocument::read_resource(std::string_view path) {
  if (path == "scene") {
    if (!scene().is_object()) return std::unexpected(std::string("未知同步资源"));
    return scene();
  }
  const auto slash = path.find('/');
  // Exactly one slash is accepted: "ink/7" gives list "ink" and id "7", while "ink" and "ink/7/x"
  // are both refused.
  if (slash == std::string_view::npos || path.find('/', slash + 1) != std::string_view::npos)
    return std::unexpected(std::string("未知同步资源"));
  const std::string_view list = path.substr(0, slash);
  const std::string_view id = path.substr(slash + 1);
  if (list == "materials") {
    if (const Json* found = element_of(scene(), "materials", id)) return *found;
    return std::unexpected(std::string("素材已移除"));
  }
  if (list == "ink") {
    const Json* head = element_of(scene(), "ink", id);
    if (head == nullptr) return std::unexpected(std::string("笔迹已删除"));
    // The points live beside the scene, keyed by the stroke, as the live document keeps them.
    const Json& points =
        base::json::member_or_null(base::json::member_or_null(document_, "inkContent"), id);
    Json answer = Json::object();
    answer["head"] = *head;
    // A stroke without stored points still answers with its head and null points.
    answer["points"] = points.is_null() ? Json() : base::json::unpacked(points);
    return answer;
  }
  return std::unexpected(std::string("未知同步资源"));
}

}  // namespace control::room
