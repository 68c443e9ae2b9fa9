/*
 * Runs a record's read function over a Reader and turns what it throws into a returned error,
 * where an empty optional means success. Text and streams differ only in how the Reader is built,
 * then share one helper. A parsed JSON value is first written back to text and takes the text
 * path. The read function fills `out` directly, so after an error it may hold part of a record.
 */
#include "core/model/wire/front_end.hpp"

#include <charconv>
#include <cmath>
#include <new>
#include <vector>

#include "core/model/wire/schema.hpp"

namespace model::wire {
namespace {

std::optional<ReadError> read_whole(Reader& reader, ReadFn read, void* out) {
  try {
    read(reader, out);
    // Must follow `read`, which stops at the end of its value; it throws on leftovers too, so it
    // stays inside the try.
    reader.finish();
  } catch (const ReadFailure& failure) {
    return failure.error();
  } catch (const std::bad_alloc&) {
    return ReadError{Failure::invalid_value, "out of memory", reader.offset()};
  }
  return std::nullopt;
}

void write_scalar(const base::json::Json& value, std::string& out) {
  // Holds the longest outputs, 20 characters for a 64-bit integer and 24 for a double, so the
  // conversions below cannot run out of room.
  char digits[32];
  switch (value.type()) {
    case base::json::Json::value_t::string:
      append_json_string(out, value.get_ref<const std::string&>());
      return;
    case base::json::Json::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      return;
    case base::json::Json::value_t::number_unsigned: {
      const auto end = std::to_chars(digits, digits + sizeof digits, value.get<std::uint64_t>());
      out.append(digits, end.ptr);
      return;
    }
    case base::json::Json::value_t::number_integer: {
      const auto end = std::to_chars(digits, digits + sizeof digits, value.get<std::int64_t>());
      out.append(digits, end.ptr);
      return;
    }
    case base::json::Json::value_t::number_float: {
      const double number = value.get<double>();
      // JSON has no spelling for infinity or NaN, so they leave the switch and become null.
      if (!std::isfinite(number)) break;
      // The shortest text that reads back as the same double, kept a fraction ("5" -> "5.0").
      const auto end = std::to_chars(digits, digits + sizeof digits, number);
      const std::string_view text(digits, static_cast<std::size_t>(end.ptr - digits));
      out += text;
      // Without a point or exponent the reader would take the number for an integer; "1e+20"
      // already has one and stays as it is.
      if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
      return;
    }
    default:
      break;
  }
  out += "null";
}

// The value's compact text, written without recursion: a parsed value may nest deeply under keys
// that no record reads, and those are skipped, not refused.
std::string value_text(const base::json::Json& root) {
  struct Frame {
    const base::json::Json* value;
    base::json::Json::const_iterator next;
    bool first;
  };
  std::string out;
  std::vector<Frame> open;
  const auto visit = [&](const base::json::Json& value) {
    if (value.is_object() || value.is_array()) {
      out.push_back(value.is_object() ? '{' : '[');
      open.push_back(Frame{&value, value.cbegin(), true});
    } else {
      write_scalar(value, out);
    }
  };
  visit(root);
  while (!open.empty()) {
    Frame& top = open.back();
    // An empty container gets here on its first turn, giving `{}` or `[]`.
    if (top.next == top.value->cend()) {
      out.push_back(top.value->is_object() ? '}' : ']');
      open.pop_back();
      continue;
    }
    if (!top.first) out.push_back(',');
    top.first = false;
    if (top.value->is_object()) {
      append_json_string(out, top.next.key());
      out.push_back(':');
    }
    const base::json::Json& child = *top.next;
    // Advance before the visit: a push may move the frames, while `child` lives in the JSON tree
    // and stays valid.
    ++top.next;
    visit(child);  // may grow `open`; `top` is not used after this
  }
  return out;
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
  const std::string text = value_text(value);
  auto error = read_slice(text, read, out);
  // The offset counts bytes of the temporary text, which the caller never sees.
  if (error) error->offset = ReadError::npos;
  return error;
}

}  // namespace model::wire
