// The base readers of outside text: RFC 3339 times, UUIDs, UTF-8, JSON and decimal counters.
// What reads writes back to a text that reads the same; the UTF-8 decoder and the validity check
// agree; a count of milliseconds or nanoseconds (the input's first eight bytes) splits into
// floored seconds and a fraction and, for milliseconds, reads back.
#include <cstring>
#include <string>

#include "core/base/json.hpp"
#include "core/base/rfc3339.hpp"
#include "core/base/utf8.hpp"
#include "core/base/uuid.hpp"
#include "support.hpp"

namespace {

namespace rfc3339 = base::rfc3339;

// The first written form is not compared with the input, since RFC 3339 allows several spellings
// of one time. It is read again instead, and from then on writing must give the same text.
void check_time(std::string_view text) {
  const auto time = rfc3339::parse(text);
  fuzz::expect(time.has_value() == rfc3339::parse_ms(text).has_value(), "parse and parse_ms agree",
               text);
  if (!time) return;
  fuzz::expect(time->nanos < 1'000'000'000, "the fraction is below one second", text);
  const std::string written = rfc3339::format(*time);
  const auto again = rfc3339::parse(written);
  // The offset is compared by itself, in addition to the equality of the two times.
  fuzz::expect(again && *again == *time && again->offset_seconds == time->offset_seconds,
               "a written time reads back", written);
  fuzz::expect(rfc3339::format(*again) == written, "a written time writes the same", written);
}

// Takes any 64-bit value, negative ones included. Floored, -1 ms is second -1 with 999,000,000 ns,
// and -1000 + 999 gives -1 back. The results of the format calls are not looked at; they only have
// to return for such counts, with 0 to 15 passed as the last argument of format_utc_ms.
void check_count(std::int64_t count) {
  const auto ms = rfc3339::Timestamp::from_unix_ms(count);
  fuzz::expect(ms.nanos < 1'000'000'000 && ms.nanos % 1'000'000 == 0,
               "milliseconds split into whole milliseconds");
  fuzz::expect(ms.unix_ms() == count, "milliseconds read back");
  (void)rfc3339::format_utc(count);
  (void)rfc3339::format_utc_ms(count, static_cast<int>(count & 15));
  const auto ns = rfc3339::Timestamp::from_unix_ns(count);
  fuzz::expect(ns.nanos < 1'000'000'000, "nanoseconds split into a fraction below one second");
  (void)rfc3339::format(ns);
}

// The canonical form is one of the forms that parse accepts. Whatever form came in, the written
// text must be canonical and give the same UUID.
void check_uuid(std::string_view text) {
  const auto canonical = base::Uuid::parse_canonical(text);
  const auto any = base::Uuid::parse(text);
  if (canonical) {
    fuzz::expect(canonical->to_string() == text, "a canonical UUID is its own text", text);
    fuzz::expect(any && *any == *canonical, "a canonical UUID parses in every form", text);
  }
  if (any) {
    const std::string written = any->to_string();
    fuzz::expect(base::Uuid::parse_canonical(written) == any, "a written UUID is canonical",
                 written);
  }
}

void check_utf8(std::string_view text) {
  bool valid = true;
  for (std::size_t i = 0; i < text.size();) {
    const auto decoded = base::utf8::decode(text, i);
    // At least one byte is taken each time, so the loop ends, and i never passes the end of the
    // text.
    fuzz::expect(decoded.length >= 1 && decoded.length <= 4 && i + decoded.length <= text.size(),
                 "a sequence takes 1 to 4 bytes within the text");
    if (!decoded.code_point) {
      valid = false;
      // Only one byte is skipped after an error, so that a valid character starting at the next
      // byte is still found.
      fuzz::expect(decoded.length == 1, "an invalid sequence takes one byte");
    } else {
      const char32_t c = *decoded.code_point;
      // D800 to DFFF are surrogates, which UTF-8 may not encode.
      fuzz::expect(c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF), "a code point is a scalar value");
      // The bytes C0 80 would spell U+0000 in two bytes where one is enough; a decoder that let
      // them through fails here. U+8BFE lies between 0x800 and 0x10000 and takes 3.
      const std::size_t shortest = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
      fuzz::expect(decoded.length == shortest, "a code point takes its shortest form");
    }
    i += decoded.length;
  }
  // One bad sequence anywhere makes the whole text invalid, while an empty text never enters the
  // loop and counts as valid.
  fuzz::expect(valid == base::utf8::is_valid(text), "decoding and the validity check agree");
}

// The input may have other spacing or escapes than the writer uses, so the text is compared only
// from the first written form on, and the values with strict_equal.
void check_json(std::string_view text) {
  const auto value = base::json::parse(text);
  if (!value) return;
  const std::string written = base::json::dump(*value);
  const auto again = base::json::parse(written);
  fuzz::expect(again.has_value(), "a written value parses", written);
  fuzz::expect(base::json::dump(*again) == written, "a written value writes the same", written);
  fuzz::expect(base::json::strict_equal(*again, *value), "a written value reads back equal",
               written);
  // Only a JSON string can hold a counter; a JSON number such as 5 has to read as 0.
  const std::uint64_t lenient = base::json::counter_or_zero(*value);
  if (value->is_string())
    fuzz::expect(lenient == base::json::counter_or_zero(value->get_ref<const std::string&>()),
                 "a counter reads alike as a value and as its text");
  else
    fuzz::expect(lenient == 0, "a counter that is not text reads as 0");
}

// The strict and lenient readings of a decimal counter agree wherever the strict one reads,
// and what either writes reads back.
void check_counter(std::string_view text) {
  const auto strict = base::json::parse_counter(text);
  // The lenient reader gives 0 both for the text "0" and for a text it refuses. Only the strict
  // one tells these apart.
  fuzz::expect(base::json::counter_or_zero(text) == strict.value_or(0),
               "the lenient counter is the strict one or 0", text);
  if (strict)
    fuzz::expect(base::json::parse_counter(base::json::counter_text(*strict)) == strict,
                 "a counter reads back", text);
}

}  // namespace

// The same bytes go to each reader in turn, as none of them changes the input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text_of(data, size);
  check_time(text);
  check_uuid(text);
  check_utf8(text);
  check_json(text);
  check_counter(text);
  // Shorter inputs have no count and end after the text checks.
  if (size >= 8) {
    std::int64_t count = 0;
    // Copied because the input need not be aligned for a 64-bit read. The value follows the
    // machine's byte order.
    std::memcpy(&count, data, sizeof count);
    check_count(count);
  }
  return 0;
}
