#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/base/json.hpp"

// Immutable versions of a classroom document for readers on other threads. A version made from
// the one before shares every top-level member, every entry of the large keyed members
// ("inkContent", "receipts") and every element of the lists, the scene's lists included, that the
// changes in between did not touch: a commit copies what it changed, not the document.
namespace realtime::document {

using Json = base::json::Json;

// The identity the edit journal gives a container: its array, or its object's member list;
// nothing for a value that is not a container.
const void* container_identity(const Json& value);

// Where changes were made since the last version, as the edit journal saw them: a container and
// the position in it that changed.
struct ChangeLog {
  static constexpr std::size_t kAll = static_cast<std::size_t>(-1);
  // What a change did to a list: one put at its end and one taken from its front are the
  // common changes (a chat line, a receipt) that a version takes over without a walk.
  enum class Kind : std::uint8_t { other, push, erase };
  struct Touch {
    const void* container;  // the Json::array_t or object member list that changed
    std::size_t position;   // the member or element, or kAll
    const void* element;    // the container of a list element put in, if it is one
    Kind kind = Kind::other;
  };
  std::vector<Touch> touched;
  bool whole = false;  // changed outside the journal: the next version is made whole

  void touch(const void* container, std::size_t position, const void* element = nullptr,
             Kind kind = Kind::other) {
    if (whole) return;
    // Nobody asked for a version for long: the next one is made whole.
    if (touched.size() >= 4096) {
      whole = true;
      touched.clear();
      return;
    }
    touched.push_back(Touch{container, position, element, kind});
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

  // A top-level member that is neither keyed, nor a list, nor the scene (null when absent).
  const Json& member(std::string_view key) const;
  // The scene, held as a version of its own; nothing when the document has no scene object.
  const Version* object(std::string_view key) const;
  // The elements of a top-level list (empty when it is not one).
  std::vector<const Json*> elements(std::string_view key) const;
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
  // A keyed entry, its key held with its value: a chunk remade around one changed entry takes
  // over the others without copying their keys.
  using Entry = std::shared_ptr<const std::pair<std::string, Json>>;
  struct Chunk {
    std::vector<Entry> entries;
  };
  struct Keyed {
    std::vector<std::shared_ptr<const Chunk>> chunks;
    std::size_t size = 0;
    // The entries by key, made at the first lookup of this version (readers on any thread): a
    // board that reads each of its strokes by key does not walk them all for each.
    mutable std::once_flag indexed;
    mutable std::unordered_map<std::string_view, const Json*> index;
    const Json* find(std::string_view key) const;
  };
  // A top-level list in chunks: each element with the container it was made of, so that
  // elements that only moved are shared; a list that only lost elements at its front and gained
  // some at its end shares every chunk but its last.
  using Element = std::pair<const void*, Node>;
  struct ListChunk {
    std::vector<Element> elements;
  };
  struct Listed {
    std::vector<std::shared_ptr<const ListChunk>> chunks;
    std::size_t skip = 0;  // leading elements of the first chunk no longer in the list
    std::size_t size = 0;
    template <typename F>
    void each(F&& f) const {
      for (std::size_t c = 0; c < chunks.size(); ++c)
        for (std::size_t i = c == 0 ? skip : 0; i < chunks[c]->elements.size(); ++i)
          f(chunks[c]->elements[i]);
    }
  };
  struct Member {
    std::string key;
    Node value;                             // when neither keyed nor listed
    std::shared_ptr<const Keyed> keyed;     // when keyed
    std::shared_ptr<const Listed> listed;   // when a list
    std::shared_ptr<const Version> object;  // the scene: its lists shared element by element
  };

  static bool keyed_name(std::string_view key);
  static bool nested_name(std::string_view key);
  static std::shared_ptr<const Keyed> keyed_of(const Json& object);
  static std::shared_ptr<const Keyed> keyed_next(const Keyed& previous, const Json& object,
                                                 const std::vector<std::size_t>& positions);
  static std::shared_ptr<const Listed> listed_of(const Json& list, const Listed* previous,
                                                 const std::vector<const void*>& changed);
  // The list after `dropped` elements left the front of previous and its last `added` elements
  // were put in; nothing when the list does not read so.
  static std::shared_ptr<const Listed> listed_shifted(const Json& list, const Listed& previous,
                                                      std::size_t dropped, std::size_t added);
  static void append_element(Listed& listed, Element element);
  const Member* find(std::string_view key) const;
  const Entry* entry_at(const Keyed& keyed, std::size_t position) const;

  Node scalar_;  // a document that is not an object
  std::vector<Member> members_;
};

}  // namespace realtime::document
