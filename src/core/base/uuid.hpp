#pragma once
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace base {

// A 128-bit UUID held as its 16 bytes in canonical (big-endian, text) order.
struct Uuid {
  std::array<std::uint8_t, 16> bytes{};

  friend auto operator<=>(const Uuid&, const Uuid&) = default;  // compared as 16 raw bytes

  // A random version-4 UUID from the system's cryptographic random source.
  static Uuid new_v4();
  static Uuid from_bytes(const std::array<std::uint8_t, 16>& bytes) { return Uuid{bytes}; }

  // Accepts 32 hexadecimal digits; the hyphenated 8-4-4-4-12 form; that form in braces; or that
  // form after "urn:uuid:" (prefix in any letter case). Hex digits in either case. Anything else,
  // including a hyphen out of place, gives nothing.
  static std::optional<Uuid> parse(std::string_view text);
  // Accepts only the canonical text: the 36-character hyphenated form in lower case.
  static std::optional<Uuid> parse_canonical(std::string_view text);

  // The canonical text: 36 characters, lower-case hexadecimal, hyphenated 8-4-4-4-12.
  std::string to_string() const;
  bool is_nil() const;
};

}  // namespace base

template <>
struct std::hash<base::Uuid> {
  std::size_t operator()(const base::Uuid& id) const noexcept;
};
