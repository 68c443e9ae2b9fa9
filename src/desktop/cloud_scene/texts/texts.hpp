#pragma once
// The shared texts part of the board view: the document's records, the board's copies, the
// queued saves and their one write in flight, with what the last pushes to the board were made
// of, so that a refresh with nothing new rebuilds and hands over nothing. UI thread only.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/json.hpp"
#include "core/base/uuid.hpp"
#include "desktop/cloud_scene/texts/records.hpp"
#include "desktop/cloud_scene/texts/saves.hpp"

namespace cloud_scene::texts {

// The edit grants the board was last handed.
struct Grants {
  bool enabled = false;
  std::set<Uuid> editable;
  std::set<Uuid> shared;
  bool operator==(const Grants&) const = default;
};

// What the grants are worked out from; a change of a stored text bumps `texts`.
struct GrantInputs {
  std::uint64_t texts = 0;
  bool teacher = false;
  std::optional<Uuid> own;
  bool enabled = false;
  bool operator==(const GrantInputs&) const = default;
};

// A stored text against what its board copy was last built from.
enum class Memo {
  stale,       // build it again
  same,        // the board's copy stands
  unreadable,  // the same unreadable record: nothing to change
};

class Texts {
 public:
  std::map<Uuid, Json> shared;  // the document's record of each text
  PendingSaves pending;
  std::map<Uuid, Json> on_board;  // the record of each text last put on or read from the board
  std::map<Uuid, std::string> revisions;
  std::uint64_t revision = 0;  // the snapshot revision the records were last merged at
  bool saving = false;
  bool discard_waiting = false;  // a discard asked during a save runs once the save ends
  bool enabled = false;
  std::string failure;
  std::optional<Uuid> failed;  // the save `failure` is about
  // How many board objects were made from stored records, for the checks that an idle refresh
  // rebuilds none.
  std::uint64_t builds = 0;

  TextBook book() { return {shared, revisions, pending}; }

  // A snapshot's "texts" merged in: newer or equal revisions replace, older ones are ignored.
  // True when a stored text changed.
  bool merge(const Json& snapshot);
  // Whether the grants must be worked out again for these inputs (always while saves wait).
  bool grants_stale(bool teacher, const std::optional<Uuid>& own) const;
  void grants_worked_out(bool teacher, const std::optional<Uuid>& own);
  // Records `grants` as handed to the board; false when the board already has them.
  bool hand_grants(Grants grants);

  // The board copy of `id` was made (or confirmed) from `record` under `parent` as `made`; an
  // unreadable record made nothing and changes nothing.
  void built(const Uuid& id, const Json& record, std::optional<ParentPages> parent,
             std::optional<Json> made, bool unreadable);
  // Whether `record` is the one the board copy of `id` was last built from, under the same
  // parent pages (which `same_parent` tells) and with the board's copy as it was made.
  template <class SameParent>
  Memo memo(const Uuid& id, const Json& record, const SameParent& same_parent) const {
    const auto found = built_.find(id);
    if (found == built_.end() || found->second.record != record) return Memo::stale;
    const Built& held = found->second;
    if (held.parent && !same_parent(*held.parent)) return Memo::stale;
    if (held.unreadable) return Memo::unreadable;
    const auto known = on_board.find(id);
    const bool same_copy = held.made ? known != on_board.end() && known->second == *held.made
                                     : known == on_board.end();
    return same_copy ? Memo::same : Memo::stale;
  }
  // The revision text of `record` kept for `id`, copied only when it differs.
  void keep_revision(const Uuid& id, const Json& record);

  // The "texts" member of the room's status.
  Json status_json() const;
  // The stored revision of the text `id`; 0 for none.
  std::uint64_t object_revision(const Uuid& id) const;

 private:
  struct Built {
    Json record;
    std::optional<ParentPages> parent;  // none: a free-standing text
    std::optional<Json> made;           // none: the record puts nothing on the board
    bool unreadable = false;
  };
  std::map<Uuid, Built> built_;
  std::uint64_t generation_ = 0;
  std::vector<std::optional<std::pair<std::string, Uuid>>> ids_;  // by place in "texts"
  std::optional<GrantInputs> last_inputs_;
  std::optional<Grants> last_grants_;
};

}  // namespace cloud_scene::texts
