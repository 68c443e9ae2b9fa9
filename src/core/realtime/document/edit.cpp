/*
 * Changes the JSON document in place and journals what each change needs to be taken back, while
 * the compact text length, the id index and the change log are kept in step. A mutator measures
 * and notes values before it moves them, changes the container and then appends one journal entry.
 * The index recognises its containers by address, as gathered by track(). undo() goes from the
 * newest entry to the oldest, because a stored position is right only for the state just after its
 * own change.
 */
#include "core/realtime/document/edit.hpp"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <memory>
#include <optional>

#include "core/base/json_writer.hpp"

namespace realtime::document {

namespace {

std::size_t decimal_digits(std::uint64_t value) {
  std::size_t digits = 1;
  for (; value >= 10; value /= 10) ++digits;
  return digits;
}

// The written length of a text made of printable ASCII without quotes or backslashes, which the
// writer writes as it is; nothing for any other text.
std::optional<std::size_t> plain_text_size(const std::string& text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // One byte that may need escaping gives up the whole text, because an escape is longer than
    // the byte: a line break is written as two characters.
    if (byte < 0x20 || byte >= 0x80 || byte == '"' || byte == '\\') return std::nullopt;
  }
  return text.size() + 2;
}

// The written length of a value worked out without the writer (whose set-up costs more than
// the small values a commit adds and drops): nothing when the value holds a number with a
// fraction or a text that is not plain, which only the writer itself formats.
std::optional<std::size_t> counted_size(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return 4;
    case Json::value_t::boolean:
      return value.get<bool>() ? 4 : 5;
    case Json::value_t::number_unsigned:
      return decimal_digits(value.get<std::uint64_t>());
    case Json::value_t::number_integer: {
      const auto number = value.get<std::int64_t>();
      if (number >= 0) return decimal_digits(static_cast<std::uint64_t>(number));
      // Negating in unsigned arithmetic also works for the lowest 64-bit value, which has no
      // positive signed counterpart. For -42 this gives one for the sign plus two digits, 3.
      return 1 + decimal_digits(std::uint64_t{0} - static_cast<std::uint64_t>(number));
    }
    case Json::value_t::string:
      return plain_text_size(value.get_ref<const std::string&>());
    case Json::value_t::array: {
      std::size_t size = 2;
      for (const Json& element : value.get_ref<const Json::array_t&>()) {
        const auto element_size = counted_size(element);
        if (!element_size) return std::nullopt;
        // The size is above 2 once an element has been counted, as no written value is empty, so
        // the comma is added from the second element on: [1,20] gives 2, then 3, then 6.
        size += *element_size + (size > 2 ? 1 : 0);
      }
      return size;
    }
    case Json::value_t::object: {
      std::size_t size = 2;
      for (const auto& [key, member] : value.get_ref<const Json::object_t&>()) {
        const auto key_size = plain_text_size(key);
        if (!key_size) return std::nullopt;
        const auto member_size = counted_size(member);
        if (!member_size) return std::nullopt;
        size += *key_size + 1 + *member_size + (size > 2 ? 1 : 0);
      }
      return size;
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

std::size_t Edit::text_size(const Json& value) {
  // One uncountable value anywhere inside sends the whole value to the writer, whose pieces are
  // measured but not joined. Both ways must agree to the byte, or size_change_ drifts from the
  // real length.
  if (const auto counted = counted_size(value)) return *counted;
  std::size_t size = 0;
  base::json::dump_to(value, [&size](std::string_view piece) { size += piece.size(); });
  return size;
}

Edit::Members& Edit::members_of(Json& object) {
  return static_cast<Members&>(object.get_ref<Json::object_t&>());
}

// The key goes through Json so that its quotes and any escapes are counted. The separating comma
// is left to the caller, who knows whether the object has other members.
std::int64_t Edit::member_text_size(std::string_view key, const Json& value) {
  // "key":value
  return static_cast<std::int64_t>(text_size(Json(std::string(key))) + 1 + text_size(value));
}

void Edit::track(IdIndex* index) {
  // Stays null until the required containers have all been found. The index bookkeeping tests it
  // first, so after an early return the addresses gathered so far are not used.
  index_ = nullptr;
  Json* scene = member(document_, "scene");
  Json* removed = member(document_, "removed");
  Json* content = member(document_, "inkContent");
  Json* messages = member(document_, "messages");
  if (index == nullptr || scene == nullptr || removed == nullptr || content == nullptr ||
      !removed->is_object() || !content->is_object() || messages == nullptr ||
      !messages->is_array()) {
    index_lost_ = true;
    return;
  }
  for (std::size_t i = 0; i < 4; ++i) {
    Json* list = member(*scene, kSceneLists[i]);
    if (list == nullptr || !list->is_array()) {
      index_lost_ = true;
      return;
    }
    lists_[i] = &list->get_ref<Json::array_t&>();
  }
  messages_ = &messages->get_ref<Json::array_t&>();
  removed_ = &members_of(*removed);
  point_lists_ = &members_of(*content);
  Json* receipts = member(document_, "receipts");
  receipts_ = receipts != nullptr && receipts->is_object() ? &members_of(*receipts) : nullptr;
  index_ = index;
}

// Ids are counted, not just listed, because two elements may share one: a count of 2 drops to 1
// and the id stays known, 1 drops to 0 and the entry goes. An element without a text id is passed
// over both when added and when taken back, so the two calls cancel out.
void Edit::note_element(const Json::array_t* list, const Json& element, int sign) {
  if (index_ != nullptr && list == messages_) {
    const Json* id = member(element, "id");
    if (id == nullptr || !id->is_string()) return;
    const auto& text = id->get_ref<const Json::string_t&>();
    if (sign > 0) {
      ++index_->message_ids[text];
    } else if (auto found = index_->message_ids.find(text);
               found != index_->message_ids.end() && --found->second == 0) {
      index_->message_ids.erase(found);
    }
    return;
  }
  if (index_ == nullptr ||
      std::find(std::begin(lists_), std::end(lists_), list) == std::end(lists_)) {
    return;
  }
  const Json* id = member(element, "id");
  if (id == nullptr || !id->is_string()) return;
  const auto& text = id->get_ref<const Json::string_t&>();
  if (sign > 0) {
    index_->add_use(text);
  } else {
    index_->drop_use(text);
  }
}

void Edit::note_member(const Members* members, std::string_view key, const Json* value, int sign) {
  // A key of removed_ is in use only while its value is not null. Replacing null by an object
  // therefore skips the -1 call and makes the +1 call, which leaves one use more.
  if (index_ == nullptr || members != removed_ || value == nullptr || value->is_null()) return;
  if (sign > 0) {
    index_->add_use(key);
  } else {
    index_->drop_use(key);
  }
}

IdIndex::KeyPositions* Edit::positions_of(const Members* members) {
  if (index_ == nullptr || members == nullptr) return nullptr;
  if (members == removed_) return &index_->removed_keys;
  if (members == point_lists_) return &index_->point_lists;
  if (members == receipts_) return &index_->receipts;
  return nullptr;
}

void Edit::note_key(const Members* members, std::string_view key, std::size_t position, int sign) {
  IdIndex::KeyPositions* keys = positions_of(members);
  if (keys == nullptr) return;
  if (sign > 0) {
    // Overwrites as well as inserts, since a member moved by a swap is already known under its old
    // position.
    keys->insert_or_assign(std::string(key), position);
  } else {
    keys->erase(std::string(key));
  }
}

// Replacing or removing a value that is or holds a container the index covers ends the tracking:
// a scene list, the scene itself, "removed" or "inkContent".
void Edit::check_replaced(const Json& old) {
  if (index_ == nullptr) return;
  const auto tracked_list = [&](const Json& value) {
    return value.is_array() && std::find(std::begin(lists_), std::end(lists_),
                                         value.get_ptr<const Json::array_t*>()) != std::end(lists_);
  };
  bool covered =
      tracked_list(old) || (old.is_array() && old.get_ptr<const Json::array_t*>() == messages_);
  if (old.is_object()) {
    const Members* members = &static_cast<const Members&>(*old.get_ptr<const Json::object_t*>());
    covered = members == removed_ || members == point_lists_ || members == receipts_;
    for (const std::string_view name : kSceneLists) {
      const Json* list = member(old, name);
      if (list != nullptr && tracked_list(*list)) covered = true;
    }
  }
  if (covered) {
    // With index_ null the remaining notes do nothing, those of undo() included, and undo() does
    // not bring the index back. index_lost_ stays set to tell the journal's owner.
    index_ = nullptr;
    index_lost_ = true;
  }
}

void Edit::set(Json& object, std::string_view key, Json value) {
  assert(object.is_object());
  Members& members = members_of(object);
  // Where the index keeps the keys' positions, nothing searches through thousands of members.
  const IdIndex::KeyPositions* positions = positions_of(&members);
  std::size_t i = 0;
  if (positions != nullptr) {
    const auto found = positions->find(std::string(key));
    i = found != positions->end() ? found->second : members.size();
  } else {
    while (i < members.size() && members[i].first != key) ++i;
  }
  if (i < members.size()) {
    const std::size_t value_size = text_size(value);
    added_ += value_size;
    size_change_ += static_cast<std::int64_t>(value_size) -
                    static_cast<std::int64_t>(text_size(members[i].second));
    // Comes before the notes: if the old value is a tracked container, the index is given up here
    // and the notes change nothing. The notes in turn need both values before they are moved away.
    check_replaced(members[i].second);
    note_member(&members, key, &members[i].second, -1);
    note_member(&members, key, &value, +1);
    Json old = std::move(members[i].second);
    members[i].second = std::move(value);
    touch(&members, i);
    journal_.push_back(Entry{Change::replaced_member, &members, nullptr, i, {}, std::move(old)});
    return;
  }
  // The comma counts only when a member stands before it: adding "b":2 to {"a":1} costs 5 + 1 = 6,
  // from 7 characters to 13.
  const std::int64_t member_size = member_text_size(key, value) + (members.empty() ? 0 : 1);
  added_ += static_cast<std::size_t>(member_size);
  size_change_ += member_size;
  if (members.size() == members.capacity()) {
    // A member list grows by copying its members (their keys are const, so moving them may
    // throw). Grow it by moving the values instead: the containers inside keep their storage,
    // which the journal points to, and nothing is deep-copied.
    Members grown;
    grown.reserve(std::max<std::size_t>(4, 2 * members.capacity()));
    for (auto& m : members) grown.emplace_back(m.first, std::move(m.second));
    // This replaces the buffer but not the list object, so the pointers in the journal and in
    // removed_, point_lists_ and receipts_ still hold.
    members = std::move(grown);
  }
  note_key(&members, key, members.size(), +1);
  note_member(&members, key, &value, +1);
  members.emplace_back(std::string(key), std::move(value));
  touch(&members, members.size() - 1);
  // No position is stored: when undo() reaches this entry, the later changes are undone and the
  // member is last again.
  journal_.push_back(Entry{Change::appended_member, &members, nullptr, 0, {}, {}});
}

Json& Edit::object_member(Json& object, std::string_view key) {
  Json* found = member(object, key);
  if (found == nullptr || !found->is_object()) {
    set(object, key, Json::object());
    // Looked up again because the member did not exist or its value was replaced. The returned
    // reference points into the member buffer, so it may not outlast the object's next append or
    // removal.
    found = member(object, key);
  }
  return *found;
}

Json& Edit::list_member(Json& object, std::string_view key) {
  Json* found = member(object, key);
  if (found == nullptr || !found->is_array()) {
    set(object, key, Json::array());
    found = member(object, key);
  }
  return *found;
}

std::optional<Json> Edit::remove(Json& object, std::string_view key) {
  if (!object.is_object()) return std::nullopt;
  Members& members = members_of(object);
  std::size_t index = 0;
  if (const IdIndex::KeyPositions* positions = positions_of(&members)) {
    const auto found = positions->find(std::string(key));
    if (found == positions->end()) return std::nullopt;
    index = found->second;
  } else {
    while (index < members.size() && members[index].first != key) ++index;
    if (index == members.size()) return std::nullopt;
  }
  // One comma goes with the member unless it was the only one. added_ is left alone, since it
  // counts what was put in, not what remains.
  size_change_ -= member_text_size(key, members[index].second) + (members.size() > 1 ? 1 : 0);
  check_replaced(members[index].second);
  note_member(&members, key, &members[index].second, -1);
  note_key(&members, key, index, -1);
  // The journal keeps the removed value itself (earlier entries may point into it).
  touch(&members, index);
  touch(&members, members.size() - 1);
  // Removal by swap as base::json::take_member does it, in place: the last member is put in the
  // slot afresh (its key is const) instead of the whole list being rebuilt.
  Json removed = std::move(members[index].second);
  const std::size_t last = members.size() - 1;
  if (index != last) {
    // Removing b at 1 from a, b, c, d puts d in its place, giving a, d, c, so the kept position of
    // d goes from 3 to 1.
    note_key(&members, members[last].first, index, +1);
    // The key is copied before the slot is destroyed, so a failed allocation cannot leave a
    // destroyed slot in the list; after that there are only moves.
    std::string moved_key = members[last].first;
    Json moved_value = std::move(members[last].second);
    std::destroy_at(&members[index]);
    std::construct_at(&members[index], std::move(moved_key), std::move(moved_value));
  }
  members.pop_back();
  // The caller gets a deep copy while the original stays in the journal. key is read once more
  // below, after the slot was rebuilt, so it must not be a view of the removed member's own key.
  Json copy = removed;
  journal_.push_back(Entry{Change::removed_member, &members, nullptr, index, std::string(key),
                           std::move(removed)});
  return copy;
}

void Edit::push(Json& list, Json value) {
  auto& elements = list.get_ref<Json::array_t&>();
  const std::size_t element_size = text_size(value) + (elements.empty() ? 0 : 1);
  added_ += element_size;
  size_change_ += static_cast<std::int64_t>(element_size);
  note_element(&elements, value, +1);
  elements.push_back(std::move(value));
  touch(&elements, elements.size() - 1, container_identity(elements.back()), ChangeLog::Kind::push);
  journal_.push_back(Entry{Change::appended_element, nullptr, &elements, 0, {}, {}});
}

void Edit::erase(Json& list, std::size_t index) {
  auto& elements = list.get_ref<Json::array_t&>();
  // Taking 2 out of [1,2,3] saves a digit and a comma, 2 characters; a sole element has no comma
  // to take along. index must be below the list's size.
  size_change_ -=
      static_cast<std::int64_t>(text_size(elements[index])) + (elements.size() > 1 ? 1 : 0);
  note_element(&elements, elements[index], -1);
  Json value = std::move(elements[index]);
  // The front of a list of thousands leaves at every receipt: the values after it are moved
  // down as bytes, not one by one (vector::erase makes and drops a value for each). A JSON
  // value is a type tag and a pointer or scalar, which owns its storage through that pointer
  // and is pointed to by nothing, so its bytes can move; a build with parent pointers in its
  // values would fail the assertion below.
  static_assert(sizeof(Json) == 16, "a JSON value holds more than its tag and its value");
  const std::size_t after = elements.size() - index - 1;
  if (after > 0) {
    // With five elements and index 1, three follow: the emptied value at 1 is set aside, the three
    // shift down to 1 to 3, and the emptied one is put at 4. pop_back then destroys that one, so
    // each value is still destroyed exactly once.
    alignas(Json) unsigned char vacated[sizeof(Json)];
    Json* const at = elements.data() + index;
    std::memcpy(vacated, static_cast<void*>(at), sizeof(Json));
    std::memmove(static_cast<void*>(at), static_cast<const void*>(at + 1), after * sizeof(Json));
    std::memcpy(static_cast<void*>(at + after), vacated, sizeof(Json));
  }
  elements.pop_back();
  touch(&elements, index, nullptr, ChangeLog::Kind::erase);
  journal_.push_back(
      Entry{Change::erased_element, nullptr, &elements, index, {}, std::move(value)});
}

void Edit::replace(Json& list, std::size_t index, Json value) {
  auto& elements = list.get_ref<Json::array_t&>();
  const std::size_t value_size = text_size(value);
  added_ += value_size;
  size_change_ +=
      static_cast<std::int64_t>(value_size) - static_cast<std::int64_t>(text_size(elements[index]));
  // An id that both values share is dropped and added again, so its count ends as it began.
  note_element(&elements, elements[index], -1);
  note_element(&elements, value, +1);
  Json old = std::move(elements[index]);
  elements[index] = std::move(value);
  touch(&elements, index, container_identity(elements[index]));
  journal_.push_back(
      Entry{Change::replaced_element, nullptr, &elements, index, {}, std::move(old)});
}

void Edit::undo() {
  // The cases update the index before they move values, as the notes read ids and nulls from them.
  for (auto e = journal_.rbegin(); e != journal_.rend(); ++e) {
    switch (e->change) {
      case Change::replaced_member: {
        auto& slot = (*e->members)[e->index];
        note_member(e->members, slot.first, &slot.second, -1);
        note_member(e->members, slot.first, &e->old, +1);
        slot.second = std::move(e->old);
        touch(e->members, e->index);
        break;
      }
      case Change::appended_member:
        note_member(e->members, e->members->back().first, &e->members->back().second, -1);
        note_key(e->members, e->members->back().first, 0, -1);
        touch(e->members, e->members->size() - 1);
        e->members->pop_back();
        break;
      case Change::removed_member: {
        // Undoing the removal of b from a, b, c, d starts at a, d, c: b gets position 1 back and d
        // gets the current size, 3. If the removed member was the last, e->index equals the size
        // and no other key has moved.
        note_key(e->members, e->key, e->index, +1);
        if (e->index < e->members->size())
          note_key(e->members, (*e->members)[e->index].first, e->members->size(), +1);
        note_member(e->members, e->key, &e->old, +1);
        // The swap moved the last member into e->index: rebuild the original order.
        Members& members = *e->members;
        Members rebuilt;
        rebuilt.reserve(members.size() + 1);
        // In that example the loop puts b in at 1 in place of d, and d is appended after the loop.
        // A member removed from the end matches no i and is appended instead.
        for (std::size_t i = 0; i < members.size(); ++i) {
          if (i == e->index) {
            rebuilt.emplace_back(std::move(e->key), std::move(e->old));
          } else {
            rebuilt.emplace_back(members[i].first, std::move(members[i].second));
          }
        }
        if (e->index < members.size()) {
          rebuilt.emplace_back(members[e->index].first, std::move(members[e->index].second));
        } else {
          rebuilt.emplace_back(std::move(e->key), std::move(e->old));
        }
        // The list object keeps its address, so older entries that point to it can still be
        // undone.
        members = std::move(rebuilt);
        touch(e->members, ChangeLog::kAll);
        break;
      }
      case Change::appended_element:
        note_element(e->list, e->list->back(), -1);
        e->list->pop_back();
        touch(e->list, 0);
        break;
      case Change::erased_element:
        note_element(e->list, e->old, +1);
        e->list->insert(e->list->begin() + static_cast<std::ptrdiff_t>(e->index),
                        std::move(e->old));
        touch(e->list, e->index, container_identity((*e->list)[e->index]));
        break;
      case Change::replaced_element:
        note_element(e->list, (*e->list)[e->index], -1);
        note_element(e->list, e->old, +1);
        (*e->list)[e->index] = std::move(e->old);
        touch(e->list, e->index, container_identity((*e->list)[e->index]));
        break;
    }
  }
  journal_.clear();
  size_change_ = 0;
  added_ = 0;
  kept_text_ = 0;
}

}  // namespace realtime::document
