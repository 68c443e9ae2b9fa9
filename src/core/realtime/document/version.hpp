#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json.hpp"

// Immutable versions of a classroom document for readers on other threads. A version made from
// the one before shares every top-level member, and every entry of the large keyed members
// ("inkContent", "receipts"), that the changes in between did not touch: a commit copies what it
// changed, not the document.
namespace realtime::document {

using Json = base::json::Json;

// Where changes were made since the last version, as the edit journal saw them: a container and
// the position in it that changed.
struct ChangeLog {
  static constexpr std::size_t kAll = static_cast<std::size_t>(-1);
  struct Touch {
    const void* container;  // the Json::array_t or object member list that changed
    std::size_t position;   // the member or element, or kAll
  };
  std::vector<Touch> touched;
  bool whole = false;  // changed outside the journal: the next version is made whole

  void touch(const void* container, std::size_t position) {
    if (whole) return;
    // Nobody asked for a version for long: the next one is made whole.
    if (touched.size() >= 4096) {
      whole = true;
      touched.clear();
      return;
    }
    touched.push_back(Touch{container, position});
  }
  void clear() {
    touched.clear();
    whole = false;
  }
};

class Version {
 public:
  // A version holding all of doc.
  static std::shared_ptr<const Version> whole(const Json& doc);
  // The version of doc that follows previous, doc having changed since only where log says.
  static std::shared_ptr<const Version> next(const std::shared_ptr<const Version>& previous,
                                             const Json& doc, const ChangeLog& log);

  // A top-level member that is not a keyed one (null when absent).
  const Json& member(std::string_view key) const;
  // An entry of a keyed member ("inkContent", "receipts"), or of any object member; nothing
  // when absent.
  const Json* entry(std::string_view member, std::string_view key) const;
  // The whole document, byte-identical in its written form to the one the version was made of.
  Json to_json() const;

  // Whether the two versions hold the very same node for this top-level member (or entry).
  bool shares(const Version& other, std::string_view member) const;
  bool shares_entry(const Version& other, std::string_view member, std::size_t position) const;

 private:
  static constexpr std::size_t kChunk = 64;
  using Node = std::shared_ptr<const Json>;
  struct Chunk {
    std::vector<std::pair<std::string, Node>> entries;
  };
  struct Keyed {
    std::vector<std::shared_ptr<const Chunk>> chunks;
    std::size_t size = 0;
  };
  struct Member {
    std::string key;
    Node value;                           // when not keyed
    std::shared_ptr<const Keyed> keyed;   // when keyed
  };

  static bool keyed_name(std::string_view key);
  static std::shared_ptr<const Keyed> keyed_of(const Json& object);
  static std::shared_ptr<const Keyed> keyed_next(const Keyed& previous, const Json& object,
                                                 const std::vector<std::size_t>& positions);
  const Member* find(std::string_view key) const;
  const std::pair<std::string, Node>* entry_at(const Keyed& keyed, std::size_t position) const;

  Node scalar_;  // a document that is not an object
  std::vector<Member> members_;
};

}  // namespace realtime::document
