#include "core/model/wire/front_end.hpp"

#include <new>

namespace model::wire {
namespace {

std::optional<ReadError> read_whole(Reader& reader, ReadFn read, void* out) {
  try {
    read(reader, out);
    reader.finish();
  } catch (const ReadFailure& failure) {
    return failure.error();
  } catch (const std::bad_alloc&) {
    return ReadError{Failure::invalid_value, "out of memory", reader.offset()};
  }
  return std::nullopt;
}

}  // namespace

std::optional<ReadError> read_slice(std::string_view text, ReadFn read, void* out) {
  Reader reader(text);
  return read_whole(reader, read, out);
}

std::optional<ReadError> read_stream(ByteStream& stream, ReadFn read, void* out) {
  Reader reader(stream);
  return read_whole(reader, read, out);
}

std::optional<ReadError> read_json(const base::json::Json& value, ReadFn read, void* out) {
  const std::string text = base::json::dump(value);
  auto error = read_slice(text, read, out);
  if (error) error->offset = ReadError::npos;
  return error;
}

}  // namespace model::wire
