/*
 * Builds versions of the document for readers, where each new version shares the parts that did
 * not change with the one before. whole copies everything; next uses the change log to find which
 * members, list elements or keyed entries were touched and copies those, falling back to whole
 * when the log cannot tell. Large keyed objects and lists are held as chunks of shared pointers,
 * and the scene is a version of its own, handled by the same code one level down. Elements are
 * matched with their earlier copies by the address of their JSON container, so the log must report
 * every change made inside one.
 */
#include "core/realtime/document/version.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

namespace realtime::document {
namespace {

using Members = Json::object_t::Container;

const void* container_of(const Json& value) {
  return container_identity(value);
}

// The value must be an object; get_ptr gives null for other types.
const Members& members_of(const Json& object) {
  return static_cast<const Members&>(*object.get_ptr<const Json::object_t*>());
}

// Whether the container is value or lies anywhere inside it.
bool holds(const Json& value, const void* container) {
  // Callers pass structured values only, since a scalar has a null identity. The search walks the
  // whole subtree, which is why next tries the shallow levels first.
  if (container_of(value) == container) return true;
  if (value.is_object()) {
    for (const auto& [key, child] : members_of(value))
      if (child.is_structured() && holds(child, container)) return true;
  } else if (value.is_array()) {
    for (const Json& child : value)
      if (child.is_structured() && holds(child, container)) return true;
  }
  return false;
}

}  // namespace

// The address of the object or array storage, or null for a scalar. It identifies a value only
// while that storage lives: a later container may get the same address. The object's address is
// taken as Members, the type next compares with when a touch names the top.
const void* container_identity(const Json& value) {
  if (value.is_object()) return static_cast<const Members*>(value.get_ptr<const Json::object_t*>());
  if (value.is_array()) return value.get_ptr<const Json::array_t*>();
  return nullptr;
}

// These members are split by entry, so a change to one entry copies its chunk's pointers and that
// entry instead of the whole member.
bool Version::keyed_name(std::string_view key) {
  return key == "inkContent" || key == "receipts";
}

bool Version::nested_name(std::string_view key) {
  return key == "scene";
}

// Copies every entry. All chunks but the last are full, which lets entry_at find a position by
// division.
std::shared_ptr<const Version::Keyed> Version::keyed_of(const Json& object) {
  auto keyed = std::make_shared<Keyed>();
  const Members& members = members_of(object);
  keyed->size = members.size();
  for (std::size_t begin = 0; begin < members.size(); begin += kChunk) {
    auto chunk = std::make_shared<Chunk>();
    const std::size_t end = std::min(members.size(), begin + kChunk);
    chunk->entries.reserve(end - begin);
    for (std::size_t i = begin; i < end; ++i)
      chunk->entries.push_back(std::make_shared<const std::pair<std::string, Json>>(members[i]));
    keyed->chunks.push_back(std::move(chunk));
  }
  return keyed;
}

// Starts from the previous chunk pointers and rebuilds the dirty chunks. A chunk not marked is
// taken over unchecked, so positions must cover the changes that the difference in size does not
// reveal.
std::shared_ptr<const Version::Keyed> Version::keyed_next(
    const Keyed& previous, const Json& object, const std::vector<std::size_t>& positions) {
  const Members& members = members_of(object);
  const std::size_t size = members.size();
  auto keyed = std::make_shared<Keyed>();
  keyed->size = size;
  keyed->chunks = previous.chunks;
  // Rounds up: with a kChunk of 4, ten entries need (10 + 3) / 4 = 3 chunks. Chunks past the new
  // end are dropped here.
  keyed->chunks.resize((size + kChunk - 1) / kChunk);
  std::set<std::size_t> dirty;  // chunks
  for (const std::size_t p : positions)
    if (p < size) dirty.insert(p / kChunk);
  // Entries past the old end are new; a shorter list ends in a shorter chunk.
  for (std::size_t c = std::min(previous.size, size) / kChunk; c * kChunk < size; ++c)
    if (previous.size != size || c >= previous.chunks.size()) dirty.insert(c);
  std::set<std::size_t> changed(positions.begin(), positions.end());
  for (const std::size_t c : dirty) {
    const Chunk* before = c < previous.chunks.size() ? previous.chunks[c].get() : nullptr;
    auto chunk = std::make_shared<Chunk>();
    const std::size_t begin = c * kChunk;
    const std::size_t end = std::min(size, begin + kChunk);
    chunk->entries.reserve(end - begin);
    for (std::size_t i = begin; i < end; ++i) {
      const std::size_t at = i - begin;
      // An entry is taken over only where nothing changed and its key is still the same.
      if (before != nullptr && at < before->entries.size() && !changed.contains(i) &&
          before->entries[at]->first == members[i].first) {
        chunk->entries.push_back(before->entries[at]);
      } else {
        chunk->entries.push_back(std::make_shared<const std::pair<std::string, Json>>(members[i]));
      }
    }
    keyed->chunks[c] = std::move(chunk);
  }
  return keyed;
}

// Builds a version that shares nothing with another. A document that is not an object is kept in
// scalar_; otherwise each member is stored in exactly one of four forms, which the readers tell
// apart by the pointer that is set.
std::shared_ptr<const Version> Version::whole(const Json& doc) {
  auto version = std::make_shared<Version>();
  if (!doc.is_object()) {
    version->scalar_ = std::make_shared<const Json>(doc);
    return version;
  }
  for (const auto& [key, value] : members_of(doc)) {
    Member member;
    member.key = key;
    if (keyed_name(key) && value.is_object()) {
      member.keyed = keyed_of(value);
    } else if (nested_name(key) && value.is_object()) {
      // The scene becomes a version itself, so its own lists are split too.
      member.object = whole(value);
    } else if (value.is_array()) {
      member.listed = listed_of(value, nullptr, {});
    } else {
      member.value = std::make_shared<const Json>(value);
    }
    version->members_.push_back(std::move(member));
  }
  return version;
}

// Adds to the last chunk or opens a new one. The reservation keeps elements in place while the
// chunk fills, and size is counted here so callers need not.
void Version::append_element(Listed& listed, Element element) {
  if (listed.chunks.empty() || listed.chunks.back()->elements.size() >= kChunk) {
    auto chunk = std::make_shared<ListChunk>();
    chunk->elements.reserve(kChunk);
    listed.chunks.push_back(std::move(chunk));
  }
  // Only a chunk this list made itself is filled: the caller copied a shared one first.
  auto& last = const_cast<ListChunk&>(*listed.chunks.back());
  last.elements.push_back(std::move(element));
  ++listed.size;
}

// Builds the list by walking it in order, taking over earlier copies where it can. With no
// previous list every element is copied. This handles any reordering, at the cost of a pass over
// the whole list.
std::shared_ptr<const Version::Listed> Version::listed_of(const Json& list, const Listed* previous,
                                                          const std::vector<const void*>& changed) {
  // Elements are taken over by the container they were made of: one put in or changed since is
  // made again, even where it took the storage of one removed.
  std::unordered_map<const void*, Node> kept;
  if (previous != nullptr) {
    kept.reserve(previous->size);
    previous->each([&](const Element& element) {
      if (element.first != nullptr) kept.emplace(element.first, element.second);
    });
    // Removing the changed sources from the map forces a new copy of those elements below.
    for (const void* source : changed) kept.erase(source);
  }
  auto listed = std::make_shared<Listed>();
  for (const Json& element : list) {
    // Scalars have no container to be known by, so they are copied each time. The source address
    // is stored beside the copy for the next version to match.
    const void* source = container_of(element);
    const auto found = source != nullptr ? kept.find(source) : kept.end();
    append_element(*listed,
                   Element(source, found != kept.end() ? found->second
                                                       : std::make_shared<const Json>(element)));
  }
  return listed;
}

// The quick path for a list that lost elements at the front and gained some at the end: chunks are
// shared and only the added elements are copied. Returns null when the list does not fit that
// description, and next then uses listed_of.
std::shared_ptr<const Version::Listed> Version::listed_shifted(const Json& list,
                                                               const Listed& previous,
                                                               std::size_t dropped,
                                                               std::size_t added) {
  const auto& elements = list.get_ref<const Json::array_t&>();
  // With 10 elements before, 2 dropped and 3 added, the list must now have 11.
  if (dropped > previous.size || elements.size() != previous.size - dropped + added) return nullptr;
  auto listed = std::make_shared<Listed>(previous);
  // Dropped elements stay in the shared first chunk and are stepped over by skip, since that chunk
  // may still belong to the previous version.
  listed->skip += dropped;
  listed->size -= dropped;
  // Chunks that are skipped entirely are let go: with chunks of 4, a skip of 1 and 4 dropped makes
  // 5, so one chunk goes and a skip of 1 remains.
  while (!listed->chunks.empty() && listed->skip >= listed->chunks.front()->elements.size()) {
    listed->skip -= listed->chunks.front()->elements.size();
    listed->chunks.erase(listed->chunks.begin());
  }
  if (listed->chunks.empty()) listed->skip = 0;
  // The elements kept must be where the list has them; a container that is not theirs says the
  // list changed otherwise.
  const std::size_t kept = listed->size;
  // Compares just the first and last kept elements; for those between, it relies on the log having
  // reported no other kind of change.
  if (kept > 0) {
    const Element& first = listed->chunks.front()->elements[listed->skip];
    const Element& last = listed->chunks.back()->elements.back();
    if (first.first != container_of(elements.front()) ||
        last.first != container_of(elements[kept - 1]))
      return nullptr;
  }
  // The last chunk is shared with the previous version, so it is copied before append_element
  // fills it. If it is also the first chunk, the skipped elements are left out of the copy and
  // skip returns to 0.
  if (added > 0 && !listed->chunks.empty() && listed->chunks.back()->elements.size() < kChunk) {
    auto open = std::make_shared<ListChunk>();
    open->elements.reserve(kChunk);
    const ListChunk& shared = *listed->chunks.back();
    const std::size_t from = listed->chunks.size() == 1 ? listed->skip : 0;
    open->elements.assign(shared.elements.begin() + static_cast<std::ptrdiff_t>(from),
                          shared.elements.end());
    if (listed->chunks.size() == 1) listed->skip = 0;
    listed->chunks.back() = std::move(open);
  }
  for (std::size_t i = kept; i < elements.size(); ++i)
    append_element(*listed,
                   Element(container_of(elements[i]), std::make_shared<const Json>(elements[i])));
  return listed;
}

// Works in two stages: each touch in the log is first traced to the top-level member it belongs
// to, then every member is either shared with previous or rebuilt. doc must be the state after all
// the logged changes.
std::shared_ptr<const Version> Version::next(const std::shared_ptr<const Version>& previous,
                                             const Json& doc, const ChangeLog& log) {
  if (!previous || log.whole || previous->scalar_ || !doc.is_object()) return whole(doc);
  // Returning the same pointer lets an unchanged scene be shared whole when this is called for it.
  if (log.touched.empty()) return previous;
  const Members& top = members_of(doc);
  std::set<std::string, std::less<>> dirty;
  // Lists that changed, with the elements that are new or changed inside, and whether they only
  // lost elements at the front and gained some at the end.
  struct ListChange {
    std::vector<const void*> changed;
    std::vector<ChangeLog::Kind> shifts;
    bool other = false;
  };
  std::map<std::string, ListChange, std::less<>> lists;
  std::vector<std::pair<std::string, std::vector<std::size_t>>> positions;
  // Changes inside the scene are worked out by the scene's own version.
  ChangeLog scene_log;
  // A touch inside the scene is passed down to the scene's own call; in other members it marks the
  // whole member for copying.
  const auto changed_inside = [&](const std::string& key, const Json& value,
                                  const ChangeLog::Touch& touch) {
    if (nested_name(key) && value.is_object()) {
      scene_log.touched.push_back(touch);
    } else {
      dirty.insert(key);
    }
  };
  // The reference is good until another key is added to positions, so callers use it at once.
  const auto keyed_positions = [&](const std::string& key) -> std::vector<std::size_t>& {
    for (auto& [name, list] : positions)
      if (name == key) return list;
    return positions.emplace_back(key, std::vector<std::size_t>()).second;
  };
  // Looks for the touched container at growing depth: the top itself, a member's value, one level
  // below it, and last a full search. The first match ends the search for that touch.
  for (const auto& touch : log.touched) {
    if (touch.container == &top) {
      // A member replaced in place; members added or removed reorder the top: made whole.
      if (touch.position >= top.size()) return whole(doc);
      dirty.insert(top[touch.position].first);
      continue;
    }
    bool found = false;
    for (const auto& [key, value] : top) {
      const bool keyed = keyed_name(key) && value.is_object();
      if (container_of(value) == touch.container) {
        if (keyed) {
          keyed_positions(key).push_back(touch.position);
        } else if (value.is_array()) {
          auto& change = lists[key];
          if (touch.element != nullptr) change.changed.push_back(touch.element);
          // A push, or an erase at the front, can be replayed by listed_shifted; another kind of
          // touch needs the element matching of listed_of.
          if (touch.kind == ChangeLog::Kind::push ||
              (touch.kind == ChangeLog::Kind::erase && touch.position == 0)) {
            change.shifts.push_back(touch.kind);
          } else {
            change.other = true;
          }
        } else {
          changed_inside(key, value, touch);
        }
        found = true;
        break;
      }
    }
    // A list or object right under a member (a scene list, a stroke's point lists).
    for (auto member = top.begin(); !found && member != top.end(); ++member) {
      // For a keyed object the entry's position is enough; for a list the element is noted as
      // changed, so that its old copy is not taken over.
      const auto& [key, value] = *member;
      const bool keyed = keyed_name(key) && value.is_object();
      if (value.is_object()) {
        const Members& entries = members_of(value);
        for (std::size_t i = 0; i < entries.size(); ++i) {
          if (container_of(entries[i].second) != touch.container) continue;
          if (keyed) {
            keyed_positions(key).push_back(i);
          } else {
            changed_inside(key, value, touch);
          }
          found = true;
          break;
        }
      } else if (value.is_array()) {
        for (const Json& element : value) {
          if (container_of(element) != touch.container) continue;
          lists[key].changed.push_back(touch.container);
          lists[key].other = true;
          found = true;
          break;
        }
      }
    }
    // For containers nested deeper. Each step finds the list element or keyed entry that holds the
    // container, because that is the smallest part that can be replaced.
    for (auto member = top.begin(); !found && member != top.end(); ++member) {
      const auto& [key, value] = *member;
      if (!value.is_structured() || !holds(value, touch.container)) continue;
      found = true;
      if (value.is_array()) {
        for (const Json& element : value) {
          if (element.is_structured() && holds(element, touch.container)) {
            lists[key].changed.push_back(container_of(element));
            lists[key].other = true;
            break;
          }
        }
        break;
      }
      if (!keyed_name(key) || !value.is_object()) {
        changed_inside(key, value, touch);
        break;
      }
      const Members& entries = members_of(value);
      for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].second.is_structured() && holds(entries[i].second, touch.container)) {
          keyed_positions(key).push_back(i);
          break;
        }
      }
    }
    // Not in the document any more: it was removed by a change its container recorded.
  }
  auto version = std::make_shared<Version>();
  version->members_.reserve(top.size());
  for (const auto& [key, value] : top) {
    const Member* before = previous->find(key);
    // Changes inside lists, keyed objects and the scene are not in dirty; they are looked up
    // separately below. A new member has no earlier form to share.
    const bool same = before != nullptr && !dirty.contains(key);
    Member member;
    member.key = key;
    if (keyed_name(key) && value.is_object()) {
      const std::vector<std::size_t>* changed = nullptr;
      for (const auto& [name, list] : positions)
        if (name == key) changed = &list;
      const bool whole_member = changed != nullptr && std::find(changed->begin(), changed->end(),
                                                                ChangeLog::kAll) != changed->end();
      // A full rebuild is also needed when the member was not an object before, or when kAll was
      // logged in place of a position.
      if (!same || !before->keyed || whole_member) {
        member.keyed = keyed_of(value);
      } else if (changed != nullptr) {
        member.keyed = keyed_next(*before->keyed, value, *changed);
      } else {
        member.keyed = before->keyed;
      }
    } else if (nested_name(key) && value.is_object()) {
      member.object =
          same && before->object ? next(before->object, value, scene_log) : whole(value);
    } else if (value.is_array()) {
      const auto changed = lists.find(key);
      if (same && before->listed && changed == lists.end()) {
        member.listed = before->listed;
      } else {
        if (same && before->listed && !changed->second.other) {
          // Replays the shifts on the previous list's length.
          std::size_t remaining = before->listed->size, dropped = 0, added = 0;
          bool shifted = true;
          // With 2 elements before, the order push, erase, erase, erase leaves dropped at 2 and
          // added at 0: the third erase took the pushed element. One more erase would find nothing
          // left, and the replay is given up.
          for (const ChangeLog::Kind kind : changed->second.shifts) {
            if (kind == ChangeLog::Kind::push) {
              ++added;
            } else if (remaining > 0) {
              --remaining;
              ++dropped;
            } else if (added > 0) {
              --added;
            } else {
              shifted = false;
            }
          }
          if (shifted) member.listed = listed_shifted(value, *before->listed, dropped, added);
        }
        // Reached for a new or replaced list, for changes other than shifts, and when the quick
        // path gave up. Earlier elements are offered for reuse only if the member itself was not
        // replaced.
        if (!member.listed) {
          static const std::vector<const void*> none;
          member.listed = listed_of(value, same ? before->listed.get() : nullptr,
                                    changed != lists.end() ? changed->second.changed : none);
        }
      }
    } else {
      member.value = same && before->value ? before->value : std::make_shared<const Json>(value);
    }
    version->members_.push_back(std::move(member));
  }
  return version;
}

const Version::Member* Version::find(std::string_view key) const {
  for (const Member& member : members_)
    if (member.key == key) return &member;
  return nullptr;
}

// Gives JSON null for a missing key and also for a member held in split form; those are read
// through object, elements or entry. The reference lives as long as the version's data.
const Json& Version::member(std::string_view key) const {
  static const Json null;
  const Member* found = find(key);
  return found != nullptr && found->value ? *found->value : null;
}

const Version* Version::object(std::string_view key) const {
  const Member* found = find(key);
  return found != nullptr ? found->object.get() : nullptr;
}

// Relies on every chunk but the last being full.
const Version::Entry* Version::entry_at(const Keyed& keyed, std::size_t position) const {
  if (position >= keyed.size) return nullptr;
  const Chunk& chunk = *keyed.chunks[position / kChunk];
  return &chunk.entries[position % kChunk];
}

// The pointers stay valid while this version, or another sharing the elements, is alive. A missing
// key or a member that is not a list gives an empty result.
std::vector<const Json*> Version::elements(std::string_view key) const {
  std::vector<const Json*> out;
  const Member* found = find(key);
  if (found == nullptr || !found->listed) return out;
  out.reserve(found->listed->size);
  found->listed->each([&](const Element& element) { out.push_back(element.second.get()); });
  return out;
}

// Looks one level into a member, whatever form it has. A list gives null, and so does a scene
// member that is itself held in split form.
const Json* Version::entry(std::string_view member_key, std::string_view key) const {
  const Member* found = find(member_key);
  if (found == nullptr) return nullptr;
  if (found->value) return base::json::member(*found->value, key);
  if (found->object) {
    const Member* inner = found->object->find(key);
    return inner != nullptr && inner->value ? inner->value.get() : nullptr;
  }
  if (!found->keyed) return nullptr;
  return found->keyed->find(key);
}

const Json* Version::Keyed::find(std::string_view key) const {
  // The index is built at the first lookup. call_once makes threads that arrive meanwhile wait for
  // it, and afterwards the map is just read. keyed_next makes a new Keyed, so an index is not
  // carried over to changed entries.
  std::call_once(indexed, [&] {
    index.reserve(size);
    // The first of a key written twice, as a walk in order finds it.
    for (const auto& chunk : chunks)
      for (const Entry& entry : chunk->entries) index.emplace(entry->first, &entry->second);
  });
  const auto found = index.find(key);
  return found == index.end() ? nullptr : found->second;
}

// Builds an independent deep copy with the members in their stored order.
Json Version::to_json() const {
  if (scalar_) return *scalar_;
  Json doc = Json::object();
  // Going through the underlying vector appends without a search for the key, which keeps the cost
  // linear and preserves a key written twice.
  Members& out = static_cast<Members&>(doc.get_ref<Json::object_t&>());
  out.reserve(members_.size());
  for (const Member& member : members_) {
    if (member.value) {
      out.emplace_back(member.key, *member.value);
      continue;
    }
    if (member.object) {
      out.emplace_back(member.key, member.object->to_json());
      continue;
    }
    if (member.listed) {
      Json list = Json::array();
      auto& elements = list.get_ref<Json::array_t&>();
      elements.reserve(member.listed->size);
      member.listed->each([&](const Element& element) { elements.push_back(*element.second); });
      out.emplace_back(member.key, std::move(list));
      continue;
    }
    Json object = Json::object();
    Members& entries = static_cast<Members&>(object.get_ref<Json::object_t&>());
    entries.reserve(member.keyed->size);
    for (const auto& chunk : member.keyed->chunks)
      for (const Entry& entry : chunk->entries) entries.emplace_back(entry->first, entry->second);
    out.emplace_back(member.key, std::move(object));
  }
  return doc;
}

// Compares pointers, not contents: two versions with equal but separately copied members do not
// share them.
bool Version::shares(const Version& other, std::string_view key) const {
  const Member* mine = find(key);
  const Member* theirs = other.find(key);
  if (mine == nullptr || theirs == nullptr) return false;
  if (mine->value) return mine->value == theirs->value;
  if (mine->listed) return mine->listed == theirs->listed;
  if (mine->object) return mine->object == theirs->object;
  return mine->keyed == theirs->keyed;
}

// Tells whether the entry at the same position is one object in both versions, which can hold even
// where their chunks differ.
bool Version::shares_entry(const Version& other, std::string_view key, std::size_t position) const {
  const Member* mine = find(key);
  const Member* theirs = other.find(key);
  if (mine == nullptr || theirs == nullptr || !mine->keyed || !theirs->keyed) return false;
  const auto* a = entry_at(*mine->keyed, position);
  const auto* b = other.entry_at(*theirs->keyed, position);
  return a != nullptr && b != nullptr && *a == *b;
}

}  // namespace realtime::document
