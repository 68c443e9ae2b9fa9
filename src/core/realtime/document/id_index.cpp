/*
 * Builds the lookup tables of a document in one walk over its containers and keeps the counts of
 * ids in use. Edit later updates the same tables change by change, so both must agree on what
 * counts as a use.
 */
#include "core/realtime/document/id_index.hpp"

#include "core/realtime/document/edit.hpp"

namespace realtime::document {

std::optional<IdIndex> IdIndex::build(const Json& document) {
  const Json* scene = member(document, "scene");
  const Json* removed = member(document, "removed");
  const Json* content = member(document, "inkContent");
  const Json* messages = member(document, "messages");
  if (scene == nullptr || !scene->is_object() || removed == nullptr || !removed->is_object() ||
      content == nullptr || !content->is_object() || messages == nullptr || !messages->is_array()) {
    // There is no partial index: a scene list missing further down ends the build too. Only the
    // receipts may be absent.
    return std::nullopt;
  }
  IdIndex index;
  for (const Json& line : *messages) {
    const Json* id = member(line, "id");
    if (id != nullptr && id->is_string()) ++index.message_ids[id->get_ref<const Json::string_t&>()];
  }
  for (const std::string_view name : kSceneLists) {
    const Json* list = member(*scene, name);
    if (list == nullptr || !list->is_array()) return std::nullopt;
    for (const Json& element : *list) {
      const Json* id = member(element, "id");
      if (id != nullptr && id->is_string()) index.add_use(id->get_ref<const Json::string_t&>());
    }
  }
  std::size_t position = 0;
  for (const auto& [key, value] : removed->items()) {
    // Null values take a position but make no use: with a null and b an object, a is at 0, b at 1,
    // and only b is in use.
    index.removed_keys.emplace(key, position++);
    if (!value.is_null()) index.add_use(key);
  }
  position = 0;
  for (const auto& [key, value] : content->items()) index.point_lists.emplace(key, position++);
  if (const Json* receipts = member(document, "receipts");
      receipts != nullptr && receipts->is_object()) {
    position = 0;
    for (const auto& [key, value] : receipts->items()) index.receipts.emplace(key, position++);
  }
  return index;
}

void IdIndex::add_use(std::string_view id) {
  ++uses[std::string(id)];
}

void IdIndex::drop_use(std::string_view id) {
  auto found = uses.find(std::string(id));
  // An unknown id is passed over, and a count that reaches 0 is erased, so no entry stays behind
  // with a zero count.
  if (found != uses.end() && --found->second == 0) uses.erase(found);
}

}  // namespace realtime::document
