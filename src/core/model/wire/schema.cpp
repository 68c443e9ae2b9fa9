/*
 * Fills records and enumerations from JSON by following tables: `read_record` takes an object by
 * key or an array by place and hands each value to that field's `read` function together with the
 * untyped record. Members of an embedded record, and those around the tag of a tagged object,
 * cannot be read on the spot; they gather as JSON text in `kept` and get a second pass once the
 * object has ended. Failures leave as `ReadFailure`, mostly through `Reader::fail`, which adds the
 * offset.
 */
#include "core/model/wire/schema.hpp"

#include <cstring>
#include <string>

#include <fmt/format.h>

namespace model::wire {
namespace {

bool same_key(std::string_view name, std::string_view key) {
  const std::size_t n = key.size();
  if (name.size() != n) return false;
  const char* a = name.data();
  const char* b = key.data();
  // Keys are short: two words that may overlap cover eight to sixteen bytes.
  if (n >= 8 && n <= 16) {
    std::uint64_t a0, a1, b0, b1;
    std::memcpy(&a0, a, 8);
    std::memcpy(&b0, b, 8);
    // For n = 10 the first words cover bytes 0 to 7 and these, loaded from offset 2, bytes 2 to 9.
    // Below n = 8 the load would start before the key.
    std::memcpy(&a1, a + n - 8, 8);
    std::memcpy(&b1, b + n - 8, 8);
    return ((a0 ^ b0) | (a1 ^ b1)) == 0;
  }
  if (n < 8) {
    for (std::size_t i = 0; i < n; ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }
  return std::memcmp(a, b, n) == 0;
}

// Services write the members in the order the record declares them, so the field after the
// last one found is tried first; any other order still finds every field.
std::size_t find_key(std::span<const FieldDesc> fields, std::string_view key, std::size_t hint) {
  // The hint equals fields.size() once the last field was found, hence the bound. For fields a, b,
  // c and keys b, c, the scan finds b at 1 and hint 2 then matches c at once.
  if (hint < fields.size() && same_key(fields[hint].key, key)) return hint;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (same_key(fields[i].key, key)) return i;
  }
  return fields.size();
}

bool contains(std::span<const std::string_view> keys, std::string_view key) {
  for (const auto& name : keys) {
    if (name == key) return true;
  }
  return false;
}

std::string word_list(std::span<const std::string_view> words) {
  std::string text;
  for (const auto& word : words) {
    if (!text.empty()) text += ", ";
    text += fmt::format("`{}`", word);
  }
  return text;
}

void keep_member(std::string& kept, std::string_view key, Reader& reader) {
  kept.push_back(kept.empty() ? '{' : ',');
  // The key has to be written before the value is captured, because its view lives only until the
  // next read.
  append_json_string(kept, key);
  kept.push_back(':');
  reader.capture_value(kept);
}

void close_kept(std::string& kept) {
  // With nothing kept the text becomes {}, so the second pass still gets a whole object.
  if (kept.empty()) kept.push_back('{');
  kept.push_back('}');
}

// A failure inside kept members is reported where the enclosing object ended.
template <class F>
void at_position_of(Reader& outer, F&& read) {
  try {
    read();
  } catch (const ReadFailure& failure) {
    // An offset from the inner read would count within the kept text, so only the kind and message
    // are passed on and `outer` supplies its own position.
    outer.fail(failure.error().failure, failure.error().message);
  }
}

void read_object(Reader& reader, const Schema& schema, void* record) {
  const auto fields = schema.fields;
  // Taken before begin_object enters a level: the kept text opens with its own brace, so its
  // reader must start from the depth outside.
  const int outer_depth = reader.depth();
  std::uint64_t seen = 0;
  std::string kept;
  bool first = true;
  std::string_view key;
  std::size_t hint = 0;
  reader.begin_object();
  while (reader.next_key(first, key)) {
    const std::size_t i = find_key(fields, key, hint);
    if (i < fields.size()) {
      hint = i + 1;
      // Each table index has one bit in `seen`, which limits a table to 64 fields.
      const std::uint64_t bit = std::uint64_t{1} << i;
      if ((seen & bit) != 0) {
        reader.fail(Failure::duplicate_field, fmt::format("duplicate field `{}`", fields[i].key));
      }
      seen |= bit;
      fields[i].read(reader, record);
    } else if (schema.embedded != nullptr && contains(schema.embedded->keys, key)) {
      keep_member(kept, key, reader);
    } else {
      reader.skip_value();
    }
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // Only after the closing brace is a key known to be missing. The first one in table order is
    // reported; fields of any other presence keep what the record already holds.
    if ((seen & (std::uint64_t{1} << i)) == 0 && fields[i].presence == Presence::required) {
      reader.fail(Failure::missing_field, fmt::format("missing field `{}`", fields[i].key));
    }
  }
  if (schema.embedded != nullptr) {
    close_kept(kept);
    at_position_of(reader, [&] { schema.embedded->finish(kept, outer_depth, record); });
  }
}

}  // namespace

std::string array_text(const Schema& schema) {
  const auto n = schema.fields.size();
  return fmt::format("{} with {} element{}", schema.name, n, n == 1 ? "" : "s");
}

void read_array_fields(Reader& reader, const Schema& schema, void* record, bool& first) {
  const auto fields = schema.fields;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (!reader.next_element(first)) {
      // The places that may be left off take their defaults; the count reported is that of
      // the places before the first one that had to be there.
      for (std::size_t j = i; j < fields.size(); ++j) {
        // With places a, b, c, where b is defaulted and c required, an array of one element stops
        // at i = 1, passes over b and reports length 2.
        const auto presence = fields[j].presence;
        if (presence != Presence::defaulted && presence != Presence::optional_trailing) {
          reader.fail(Failure::invalid_length,
                      fmt::format("invalid length {}, expected {}", j, array_text(schema)));
        }
      }
      return;
    }
    fields[i].read(reader, record);
  }
  // Needed even when all places are filled, as it consumes the "]". It stops at the first surplus
  // element, so seven elements for four places are reported as length 5.
  if (reader.next_element(first)) {
    reader.fail(Failure::invalid_length, fmt::format("invalid length {}, expected {}",
                                                     fields.size() + 1, array_text(schema)));
  }
}

void read_record(Reader& reader, const Schema& schema, void* record) {
  const int c = reader.peek();
  if (c == '{') {
    read_object(reader, schema, record);
  } else if (c == '[' && !schema.object_only) {
    reader.begin_array();
    bool first = true;
    read_array_fields(reader, schema, record, first);
  } else {
    reader.fail_type(schema.name);
  }
}

std::size_t read_enum(Reader& reader, const EnumWords& words) {
  const auto find = [&](std::string_view word) {
    for (std::size_t i = 0; i < words.words.size(); ++i) {
      if (words.words[i] == word) return i;
    }
    reader.fail(Failure::unknown_variant,
                fmt::format("unknown variant, expected one of {}", word_list(words.words)));
  };
  const int c = reader.peek();
  if (c == '"') return find(reader.read_string());
  if (c != '{') reader.fail_type(words.name);
  // The one-key form {"word": null}.
  reader.begin_object();
  bool first = true;
  std::string_view key;
  if (!reader.next_key(first, key)) {
    reader.fail(Failure::invalid_value,
                fmt::format("invalid value: empty map, expected {}", words.name));
  }
  // Looked up before the null is read, while the key's view still lives; an unknown word is thus
  // reported ahead of a wrong value.
  const std::size_t index = find(key);
  if (reader.peek() != 'n') reader.fail_type("unit variant");
  reader.read_null();
  // The false result is what consumes the "}" and leaves the level entered above.
  if (reader.next_key(first, key)) {
    reader.fail(Failure::invalid_value,
                fmt::format("invalid value: map with more than one key, expected {}", words.name));
  }
  return index;
}

// In an object the tag may stand anywhere, so the other members wait as text until the end. An
// array must begin with the tag, so its remaining elements are read straight from `reader`.
void read_tagged(Reader& reader, const Tagged& tagged, void* value) {
  const auto find = [&](std::string_view word) -> const TaggedVariant& {
    for (const auto& variant : tagged.variants) {
      if (variant.word == word) return variant;
    }
    std::string words;
    for (const auto& variant : tagged.variants) {
      if (!words.empty()) words += ", ";
      words += fmt::format("`{}`", variant.word);
    }
    reader.fail(Failure::unknown_variant,
                fmt::format("unknown variant, expected one of {}", words));
  };
  const auto read_tag = [&]() -> const TaggedVariant& {
    if (reader.peek() != '"') reader.fail_type("variant identifier");
    return find(reader.read_string());
  };
  const int c = reader.peek();
  if (c == '[') {
    reader.begin_array();
    bool first = true;
    if (!reader.next_element(first)) {
      reader.fail(Failure::missing_field, fmt::format("missing field `{}`", tagged.tag));
    }
    const TaggedVariant& variant = read_tag();
    // The array is still open: `read_rest` gets the same `first`, so that it carries on behind the
    // tag, and the "]" is left to it.
    variant.read_rest(reader, first, value);
    return;
  }
  if (c != '{') reader.fail_type(tagged.name);
  const int outer_depth = reader.depth();
  const TaggedVariant* chosen = nullptr;
  std::string kept;
  bool first = true;
  std::string_view key;
  reader.begin_object();
  while (reader.next_key(first, key)) {
    if (key == tagged.tag) {
      if (chosen != nullptr) {
        reader.fail(Failure::duplicate_field, fmt::format("duplicate field `{}`", tagged.tag));
      }
      chosen = &read_tag();
    } else {
      keep_member(kept, key, reader);
    }
  }
  if (chosen == nullptr) {
    reader.fail(Failure::missing_field, fmt::format("missing field `{}`", tagged.tag));
  }
  close_kept(kept);
  at_position_of(reader, [&] {
    Reader variant_reader(kept, outer_depth);
    chosen->read_object(variant_reader, value);
  });
}

// Table order matters: a variant that accepts more hides the narrower ones after it. Only
// ReadFailure leads on to the next variant, and `value` is not reset between tries.
void read_untagged(std::string_view object_text, int depth, const Untagged& untagged, void* value) {
  for (const auto& variant : untagged.variants) {
    try {
      Reader reader(object_text, depth);
      variant.read(reader, value);
      return;
    } catch (const ReadFailure&) {
      // The next variant is tried.
    }
  }
  throw ReadFailure(ReadError{Failure::no_variant,
                              fmt::format("data did not match any variant of {}", untagged.name)});
}

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (const char c : text) {
    // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass for control
    // characters without this cast.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (u < 0x20) {
      out += "\\u00";
      out.push_back(kHex[u >> 4]);
      out.push_back(kHex[u & 0x0f]);
    } else {
      out.push_back(c);
    }
  }
  out.push_back('"');
}

}  // namespace model::wire
