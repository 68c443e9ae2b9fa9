#pragma once
#include <expected>
#include <optional>
#include <string_view>

#include "core/base/json.hpp"
#include "core/model/wire/codec.hpp"

// The three ways into the one engine: text in memory (`from_slice`), a body read as a stream
// (`from_reader`) and a JSON value already parsed (`from_value`). Each reads one whole value,
// allows only white space after it, and gives the whole record or a ReadError.
namespace model::wire {

using ReadFn = void (*)(Reader&, void*);

std::optional<ReadError> read_slice(std::string_view text, ReadFn read, void* out);
std::optional<ReadError> read_stream(ByteStream& stream, ReadFn read, void* out);
// The value is read through its compact text, so it meets exactly the rules of the text
// readers; the error carries no position.
std::optional<ReadError> read_json(const base::json::Json& value, ReadFn read, void* out);

template <class T, class As>
void read_into(Reader& reader, void* out) {
  As::read(reader, *static_cast<T*>(out));
}

template <class T, class As = Codec<T>>
std::expected<T, ReadError> from_slice(std::string_view text) {
  T out{};
  if (auto error = read_slice(text, &read_into<T, As>, &out)) return std::unexpected(*error);
  return out;
}
template <class T, class As = Codec<T>>
std::expected<T, ReadError> from_reader(ByteStream& stream) {
  T out{};
  if (auto error = read_stream(stream, &read_into<T, As>, &out)) return std::unexpected(*error);
  return out;
}
template <class T, class As = Codec<T>>
std::expected<T, ReadError> from_value(const base::json::Json& value) {
  T out{};
  if (auto error = read_json(value, &read_into<T, As>, &out)) return std::unexpected(*error);
  return out;
}

// The three readers as members of a record type: `Anchor::from_slice(text)` and so on.
template <class T>
struct Readable {
  static std::expected<T, ReadError> from_slice(std::string_view text) {
    return wire::from_slice<T>(text);
  }
  static std::expected<T, ReadError> from_reader(ByteStream& stream) {
    return wire::from_reader<T>(stream);
  }
  static std::expected<T, ReadError> from_value(const base::json::Json& value) {
    return wire::from_value<T>(value);
  }
  bool operator==(const Readable&) const = default;
};

}  // namespace model::wire
