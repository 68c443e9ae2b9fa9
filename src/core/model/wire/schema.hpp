#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "core/model/wire/reader.hpp"

// A record is declared once, as a table of fields; every front end reads it through that table.
namespace model::wire {

// How a field may be missing. In the object form an absent key of an optional field is absent,
// of a defaulted field its default (the record's member initialiser). In the array form only
// `optional_trailing` and `defaulted` fields may be left off at the end; an `optional` field's
// place must be there (null for absent).
enum class Presence : std::uint8_t { required, optional, optional_trailing, defaulted };

struct FieldDesc {
  std::string_view key;
  Presence presence;
  void (*read)(Reader&, void* record);
};

// Keys that stand at a record's own level but belong to another record (or to an untagged
// enumeration) read after the object has ended. Their members are kept as text meanwhile; other
// unknown keys are skipped without being kept.
struct Embedded {
  std::span<const std::string_view> keys;
  // Reads the kept members, given as one JSON object text, into the record; `depth` is the
  // nesting depth outside the enclosing object.
  void (*finish)(std::string_view kept_object, int depth, void* record);
};

struct Schema {
  std::string_view name;  // the type text of errors: "struct Anchor"
  std::span<const FieldDesc> fields;
  const Embedded* embedded = nullptr;
  bool object_only = false;  // refuses the array form
};

// Reads one record in its object or array form into `record` (already holding its defaults).
void read_record(Reader& reader, const Schema& schema, void* record);
// Reads the rest of an array form whose first `first` state is given (used after a tag).
void read_array_fields(Reader& reader, const Schema& schema, void* record, bool& first);
// "struct Anchor with 4 elements", "struct variant Target::Web with 1 element".
std::string array_text(const Schema& schema);

// An enumeration without data: its JSON words in declaration order.
struct EnumWords {
  std::string_view name;  // "enum LessonStage"
  std::span<const std::string_view> words;
};
// A word as a JSON string, or a one-key object {word: null}; gives the word's index.
std::size_t read_enum(Reader& reader, const EnumWords& words);

// An internally tagged enumeration: "kind" names the variant in the object form; the array form
// begins with the tag word.
struct TaggedVariant {
  std::string_view word;
  // Reads the variant's record (object form over the kept members, or the array's remaining
  // elements) and stores it into the enumeration.
  void (*read_object)(Reader& kept, void* value);
  void (*read_rest)(Reader& reader, bool& first, void* value);
};
struct Tagged {
  std::string_view name;  // "internally tagged enum Target"
  std::string_view tag;   // "kind"
  std::span<const TaggedVariant> variants;
};
void read_tagged(Reader& reader, const Tagged& tagged, void* value);

// An untagged enumeration: its variants tried in order against one kept object text.
struct UntaggedVariant {
  void (*read)(Reader& kept, void* value);
};
struct Untagged {
  std::string_view name;  // "untagged enum Source"
  std::span<const UntaggedVariant> variants;
};
// Each variant reads the whole kept object text afresh; the first that reads is taken.
void read_untagged(std::string_view object_text, int depth, const Untagged& untagged, void* value);

// Re-writes a decoded key as a JSON string, for kept members.
void append_json_string(std::string& out, std::string_view text);

}  // namespace model::wire
