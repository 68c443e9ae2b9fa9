#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/base/json.hpp"
#include "core/realtime/document/id_index.hpp"
#include "core/realtime/document/version.hpp"

namespace realtime::document {

using Json = base::json::Json;

// The journal of one apply step. Every change an operation makes to the document goes through
// it, so that a refused operation is undone exactly, member order included, and so that the
// change of the document's compact text length is known without writing the document out.
//
// The journal holds pointers to the containers it changed. A container's storage does not move
// when its JSON node is moved, and the journal only ever moves nodes (it grows member lists by
// moving their values), so the pointers stay valid while the journal is undone in reverse.
class Edit {
 public:
  explicit Edit(Json& document) : document_(document) {}
  Edit(const Edit&) = delete;
  Edit& operator=(const Edit&) = delete;

  // Keeps `index` in step with every change (and its undo) from now on. The index is given up
  // when an operation replaces one of the containers it covers.
  void track(IdIndex* index);
  // Notes in `log` where every change (and its undo) is made.
  void log(ChangeLog* log) { log_ = log; }
  // The index while it is kept up to date, else nothing.
  const IdIndex* index() const { return index_; }
  // Whether the index keeps the ids of this list's elements (the chat lines).
  bool indexes(const Json& list) const {
    return index_ != nullptr && list.is_array() &&
           list.get_ptr<const Json::array_t*>() == messages_;
  }
  // Whether the index was given up during this journal.
  bool index_lost() const { return index_lost_; }

  Json& document() { return document_; }
  const Json& document() const { return document_; }

  // Sets a member of an object: a present member is replaced in place, a new one appended.
  void set(Json& object, std::string_view key, Json value);
  // The member as an object: absent or not an object, it is first set to {}.
  Json& object_member(Json& object, std::string_view key);
  // The member as a list: absent or not a list, it is first set to [].
  Json& list_member(Json& object, std::string_view key);
  // Removal by swap (the last member moves into the removed one's place).
  std::optional<Json> remove(Json& object, std::string_view key);

  void push(Json& list, Json value);
  void erase(Json& list, std::size_t index);
  void replace(Json& list, std::size_t index, Json value);

  // Change of the document's compact text length since the journal began.
  std::int64_t text_size_change() const { return size_change_; }
  // Compact text length of every value the journal put in (removals not subtracted): what the
  // compressed size of the document can have grown by since the journal began.
  std::size_t added_text() const { return added_; }
  // Text length that the operation has put into the document for good: no later change of the
  // same journal takes it out again, so the final document is at least this long.
  void keep_text(std::size_t bytes) { kept_text_ += bytes; }
  std::size_t kept_text() const { return kept_text_; }

  // Puts the document back as it was when the journal began.
  void undo();

  // Compact text length of a value (as base::json::dump writes it).
  static std::size_t text_size(const Json& value);

 private:
  using Members = Json::object_t::Container;
  enum class Change {
    replaced_member,   // members[index] had value `old`
    appended_member,   // members gained its last member
    removed_member,    // (key, old) was at index, the last member took its place
    appended_element,  // list gained its last element
    erased_element,    // old was at index
    replaced_element,  // list[index] was old
  };
  struct Entry {
    Change change;
    Members* members = nullptr;
    Json::array_t* list = nullptr;
    std::size_t index = 0;
    std::string key;
    Json old;
  };

  static Members& members_of(Json& object);
  // Index bookkeeping for a change of a tracked container; `sign` +1 adds, -1 takes back.
  void note_element(const Json::array_t* list, const Json& element, int sign);
  void note_member(const Members* members, std::string_view key, const Json* value, int sign);
  // The member positions the index keeps for this member list, if it keeps them.
  IdIndex::KeyPositions* positions_of(const Members* members);
  void note_key(const Members* members, std::string_view key, std::size_t position, int sign);
  void check_replaced(const Json& old);
  static std::int64_t member_text_size(std::string_view key, const Json& value);

  Json& document_;
  void touch(const void* container, std::size_t position, const void* element = nullptr,
             ChangeLog::Kind kind = ChangeLog::Kind::other) {
    if (log_ != nullptr) log_->touch(container, position, element, kind);
  }

  IdIndex* index_ = nullptr;
  ChangeLog* log_ = nullptr;
  bool index_lost_ = false;
  const Json::array_t* lists_[4] = {};
  const Members* removed_ = nullptr;
  const Members* point_lists_ = nullptr;
  const Members* receipts_ = nullptr;
  const Json::array_t* messages_ = nullptr;
  std::vector<Entry> journal_;
  std::int64_t size_change_ = 0;
  std::size_t added_ = 0;
  std::size_t kept_text_ = 0;
};

using base::json::member;

}  // namespace realtime::document
