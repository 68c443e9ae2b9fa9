/*
 * Creates, reads and prints UUIDs, with the 16 raw bytes as the one stored form. Parsing picks the
 * accepted layout from the text's length alone, strips any wrapping and leaves the digits to
 * read_digits. The strict parser builds on the lenient one's digit reader and on to_string.
 */
#include "core/base/uuid.hpp"

#include <sodium.h>

#include "core/base/sodium.hpp"

namespace base {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads 32 hex digits, skipping hyphens exactly at the 8-4-4-4-12 positions when `hyphenated`.
std::optional<Uuid> read_digits(std::string_view text, bool hyphenated) {
  // This check bounds the writes below: 36 characters less four hyphens, or 32 plain ones, give
  // exactly 32 digits for 16 bytes.
  if (text.size() != (hyphenated ? 36u : 32u)) return std::nullopt;
  Uuid id;
  std::size_t digit = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (hyphenated && (i == 8 || i == 13 || i == 18 || i == 23)) {
      if (text[i] != '-') return std::nullopt;
      continue;
    }
    const int value = hex_value(text[i]);
    if (value < 0) return std::nullopt;
    auto& byte = id.bytes[digit / 2];
    // The first digit of a pair sets the high half and the second is merged in: "a7" gives 0xa0,
    // then 0xa7.
    byte = static_cast<std::uint8_t>(digit % 2 == 0 ? value << 4 : byte | value);
    ++digit;
  }
  return id;
}

// Only text is folded to lower case, so prefix must already be lower case.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

Uuid Uuid::new_v4() {
  // libsodium must be initialised before its random generator is used.
  ensure_sodium();
  Uuid id;
  randombytes_buf(id.bytes.data(), id.bytes.size());
  id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0f) | 0x40);  // version 4
  // Fixes the top two bits at 10, so 0xff becomes 0xbf and the digit printed here is 8, 9, a or b.
  id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
  return id;
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
  switch (text.size()) {
    case 32:
      return read_digits(text, false);
    case 36:
      return read_digits(text, true);
    case 38:
      if (text.front() != '{' || text.back() != '}') return std::nullopt;
      return read_digits(text.substr(1, 36), true);
    case 45:
      if (!starts_with_ignoring_case(text, "urn:uuid:")) return std::nullopt;
      // The prefix is 9 characters long, leaving 45 - 9 = 36 for the hyphenated form.
      return read_digits(text.substr(9), true);
    default:
      return std::nullopt;
  }
}

std::optional<Uuid> Uuid::parse_canonical(std::string_view text) {
  auto id = read_digits(text, true);
  // read_digits takes capitals, but to_string writes none, so comparing the round trip rejects
  // them.
  if (!id || id->to_string() != text) return std::nullopt;
  return id;
}

std::string Uuid::to_string() const {
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Counted in bytes, not digits: four bytes make the first eight digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text.push_back(kHexDigits[bytes[i] >> 4]);
    text.push_back(kHexDigits[bytes[i] & 0x0f]);
  }
  return text;
}

bool Uuid::is_nil() const {
  for (const auto byte : bytes) {
    if (byte != 0) return false;
  }
  return true;
}

}  // namespace base

std::size_t std::hash<base::Uuid>::operator()(const base::Uuid& id) const noexcept {
  // The bytes are mostly random already; fold them FNV-1a style so that non-random ids (fixed
  // prefixes) still spread.
  std::uint64_t h = 1469598103934665603ull;
  for (const auto byte : id.bytes) {
    h ^= byte;
    h *= 1099511628211ull;
  }
  return static_cast<std::size_t>(h);
}
