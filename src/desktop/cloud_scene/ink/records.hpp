#pragma once
// The records the shared ink is uploaded and kept with: the local pending stroke and change, what
// a receipt confirmed for one object, and the page ids derived for parents without a page list.
#include <cstdint>
#include <optional>
#include <string>

#include "core/base/json.hpp"
#include "core/base/uuid.hpp"
#include "core/model/board.hpp"
#include "core/model/ink.hpp"
#include "core/scene/object.hpp"

namespace cloud_scene::ink {

using base::Uuid;
using base::json::Json;
using model::board::Placement;
using model::ink::Head;

// A stroke drawn here that the document has not confirmed: its stroke record (possibly with a
// local "cut") and the board object as it was when the record was made.
struct PendingStroke {
  Json record = Json::object();
  scene::SceneObject object;
};

// A local change of a held stroke: a move to a placement, or a removal when `move_to` is empty.
struct PendingChange {
  std::optional<Placement> move_to;
  static PendingChange remove() { return {}; }
  static PendingChange move(const Placement& p) { return {p}; }
  bool is_remove() const { return !move_to.has_value(); }
  bool operator==(const PendingChange&) const = default;
};

// What one receipt confirmed for one object: the unit of the own-stroke history.
struct HistoryEntry {
  std::string revision;
  std::optional<Placement> before;  // none: nothing was held
  std::optional<Placement> after;   // none: the object was removed
  Uuid id;
  bool operator==(const HistoryEntry&) const = default;
};

// The page id of page `index` of a parent without its own page list; none for an index that 32
// bits cannot hold (a truncated id would name another page).
std::optional<Uuid> derived_page_id(std::uint64_t index);
// The page number a derived page id names; none for any other id.
std::optional<std::uint32_t> derived_page_index(const Uuid& page);

// A placement as the records carry it; none unless all five members are there and valid.
std::optional<Placement> read_placement(const Json& value);
// The exact JSON number of a float, so that a record compares equal to a second writing of it.
bool same_placement(const Placement& a, const Placement& b);

// The stroke id of a record's "cut" "source", when it has one that reads as a UUID.
std::optional<Uuid> cut_source(const Json& record);

}  // namespace cloud_scene::ink
