/*
 * Reads single JSON values from a Reader into C++ types. The typed readers peek at the next
 * character first, so a wrong kind of value is reported by the name of the expected form before
 * anything is consumed, and then check the range. Refusals go through the reader's fail calls,
 * which must not return: several switch cases and function ends rely on that. read_any takes
 * whatever value comes and calls itself for nested ones.
 */
#include "core/model/wire/codec.hpp"

#include <fmt/format.h>

#include <limits>

namespace model::wire {
namespace {

// A JSON number begins with a minus sign or a digit, so "+1" and ".5" are turned away here. The
// parameter is an int because peek gives -1 at the end of input.
bool starts_number(int c) {
  return c == '-' || (c >= '0' && c <= '9');
}

}  // namespace

std::string read_text(Reader& reader) {
  if (reader.peek() != '"') reader.fail_type("a string");
  return std::string(reader.read_string());
}

bool read_boolean(Reader& reader) {
  const int c = reader.peek();
  if (c != 't' && c != 'f') reader.fail_type("a boolean");
  return reader.read_bool();
}

// Integer literals are welcome too: 3 becomes 3.0.
double read_f64(Reader& reader) {
  if (!starts_number(reader.peek())) reader.fail_type("f64");
  return reader.read_number().as_double();
}

float read_f32(Reader& reader) {
  if (!starts_number(reader.peek())) reader.fail_type("f32");
  const Number n = reader.read_number();
  // An integer straight to its nearest float: by way of a double it could be rounded twice.
  switch (n.kind) {
    // For 2^60 + 2^36 + 1 the direct cast gives 2^60 + 2^37. A double would first drop the 1,
    // leaving an exact tie that rounds down to 2^60.
    case Number::Kind::unsigned_integer:
      return static_cast<float>(n.u);
    case Number::Kind::negative_integer:
      return static_cast<float>(n.i);
    case Number::Kind::floating:
      break;
  }
  // Past the largest float the cast is undefined: round as IEEE does, to the largest float up
  // to half a unit beyond it and to infinity after that (1e39 is infinite).
  constexpr float kMax = std::numeric_limits<float>::max();
  // Midway between the largest float, 0x1.fffffep127, and 2^128. The comparison below is strict
  // because the tie itself rounds to even, which is infinity.
  constexpr double kHalfUnitPast = 0x1.ffffffp127;
  const double magnitude = n.f < 0 ? -n.f : n.f;
  if (magnitude > kMax) {
    const float rounded = magnitude < kHalfUnitPast ? kMax : std::numeric_limits<float>::infinity();
    return n.f < 0 ? -rounded : rounded;
  }
  return static_cast<float>(n.f);
}

base::Uuid read_uuid(Reader& reader) {
  if (reader.peek() != '"') reader.fail_type("a UUID string");
  if (auto id = base::Uuid::parse(reader.read_string())) return *id;
  reader.fail(Failure::invalid_value,
              "invalid UUID: expected 32 hex digits, the hyphenated 8-4-4-4-12 form, that form in "
              "braces or after urn:uuid:");
}

std::uint64_t read_uint63(Reader& reader) {
  if (reader.peek() != '"') reader.fail_type("a string");
  const std::string_view text = reader.read_string();
  // An unsigned 64-bit decimal: one optional "+", then digits only.
  std::string_view digits = text;
  // The sign is dropped only for parsing. "+5" is thus read as a number and refused at the end as
  // a second spelling of 5, not as a bad digit; a lone "+" leaves no digits and is refused sooner.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (text.empty()) {
    reader.fail(Failure::invalid_value, "cannot parse integer from empty string");
  }
  if (digits.empty()) reader.fail(Failure::invalid_value, "invalid digit found in string");
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') reader.fail(Failure::invalid_value, "invalid digit found in string");
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, as unsigned overflow would wrap unnoticed. With value
    // 1844674407370955161, digit 5 passes and gives exactly UINT64_MAX, while for digit 6 the
    // limit is 1844674407370955160 and the number is refused.
    if (value > (UINT64_MAX - digit) / 10) {
      reader.fail(Failure::invalid_value, "number too large to fit in target type");
    }
    value = value * 10 + digit;
  }
  // One text per value: below 2^63, no sign, no leading zero.
  if (value >= (std::uint64_t{1} << 63) || digits.size() != text.size() ||
      (digits.size() > 1 && digits.front() == '0')) {
    // Refuses "9223372036854775808", "+5" and "007"; "0" passes because a single zero is no
    // leading zero.
    reader.fail(Failure::invalid_uint63, "invalid uint63");
  }
  return value;
}

std::uint64_t read_unsigned(Reader& reader, std::uint64_t max, std::string_view expected) {
  if (!starts_number(reader.peek())) reader.fail_type(expected);
  const Number n = reader.read_number();
  // A fraction is the wrong type, but a negative integer is the right type with a wrong value,
  // hence the two failure kinds.
  switch (n.kind) {
    case Number::Kind::floating:
      reader.fail(Failure::invalid_type,
                  fmt::format("invalid type: floating point, expected {}", expected));
    case Number::Kind::negative_integer:
      reader.fail(Failure::invalid_value,
                  fmt::format("invalid value: negative integer, expected {}", expected));
    case Number::Kind::unsigned_integer:
      break;
  }
  if (n.u > max) {
    reader.fail(Failure::invalid_value,
                fmt::format("invalid value: integer out of range, expected {}", expected));
  }
  return n.u;
}

std::int64_t read_signed(Reader& reader, std::int64_t min, std::int64_t max,
                         std::string_view expected) {
  if (!starts_number(reader.peek())) reader.fail_type(expected);
  const Number n = reader.read_number();
  bool in_range = false;
  std::int64_t value = 0;
  switch (n.kind) {
    case Number::Kind::floating:
      reader.fail(Failure::invalid_type,
                  fmt::format("invalid type: floating point, expected {}", expected));
    case Number::Kind::negative_integer:
      value = n.i;
      in_range = n.i >= min;
      break;
    case Number::Kind::unsigned_integer:
      // Compared as unsigned, before the cast: 9223372036854775808 would turn negative as a signed
      // number and slip under max. This needs max to be non-negative.
      in_range = n.u <= static_cast<std::uint64_t>(max);
      value = static_cast<std::int64_t>(n.u);
      break;
  }
  if (!in_range) {
    reader.fail(Failure::invalid_value,
                fmt::format("invalid value: integer out of range, expected {}", expected));
  }
  return value;
}

base::json::Json read_any(Reader& reader) {
  using base::json::Json;
  const int c = reader.peek();
  switch (c) {
    case '{': {
      Json object = Json::object();
      reader.begin_object();
      bool first = true;
      std::string_view key;
      while (reader.next_key(first, key)) {
        // The key is only a view, and the assignment evaluates its right side first, so the name
        // is used after the nested read has moved the reader on. Hence the copy.
        std::string name(key);
        object[name] = read_any(reader);  // a repeated key keeps its first place, last value
      }
      return object;
    }
    case '[': {
      Json array = Json::array();
      reader.begin_array();
      bool first = true;
      while (reader.next_element(first)) array.push_back(read_any(reader));
      return array;
    }
    case '"':
      return Json(std::string(reader.read_string()));
    case 't':
    case 'f':
      return Json(reader.read_bool());
    case 'n':
      reader.read_null();
      return Json(nullptr);
    case -1:
      reader.fail(Failure::end_of_input, "EOF while parsing a value");
    default:
      break;
  }
  // Reached by characters that open none of the forms above; what is no number either is a syntax
  // error, not a type failure, since no type was expected.
  if (!starts_number(c)) reader.fail(Failure::syntax, "expected value");
  const Number n = reader.read_number();
  // Integers keep their own kind, so 18446744073709551615 stays exact where a double would round
  // it.
  switch (n.kind) {
    case Number::Kind::unsigned_integer:
      return Json(n.u);
    case Number::Kind::negative_integer:
      return Json(n.i);
    case Number::Kind::floating:
      break;
  }
  return Json(n.f);
}

}  // namespace model::wire
