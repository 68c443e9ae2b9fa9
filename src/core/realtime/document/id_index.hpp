#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/base/json.hpp"

namespace realtime::document {

// What the document's ids are used by, kept beside it so that "is this id taken?" does not scan
// thousands of strokes: the ids of the elements of the four scene lists and of the non-null
// tombstones (with their counts), and the keys of "removed", "inkContent" and "receipts" with
// their positions in the member list.
struct IdIndex {
  using KeyPositions = std::unordered_map<std::string, std::size_t>;
  std::unordered_map<std::string, std::uint32_t> uses;
  KeyPositions removed_keys;
  KeyPositions point_lists;
  KeyPositions receipts;  // none are kept when the document has no "receipts" object
  std::unordered_map<std::string, std::uint32_t> message_ids;  // of the chat lines, with counts

  // The index of a document; nothing when its scene lists, "removed", "inkContent" or "messages"
  // do not have their JSON types (the operations then fall back to scanning).
  static std::optional<IdIndex> build(const base::json::Json& document);

  void add_use(std::string_view id);
  void drop_use(std::string_view id);
  bool used(std::string_view id) const { return uses.find(std::string(id)) != uses.end(); }
};

inline constexpr std::string_view kSceneLists[4] = {"materials", "liveVideos", "ink", "texts"};

}  // namespace realtime::document
