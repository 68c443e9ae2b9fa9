#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/base/json.hpp"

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
  static std::int64_t member_text_size(std::string_view key, const Json& value);

  Json& document_;
  std::vector<Entry> journal_;
  std::int64_t size_change_ = 0;
};

// Member lookup that never inserts: the member, or null when absent or not an object.
Json* member(Json& object, std::string_view key);
const Json* member(const Json& object, std::string_view key);

}  // namespace realtime::document
