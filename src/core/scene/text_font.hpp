#pragma once
// The four board text fonts and their wire names.
#include <cstdint>
#include <optional>
#include <string_view>

namespace scene {

struct TextFont {
  enum Value : std::uint8_t { Sans = 0, Kai = 1, Song = 2, Round = 3 };

  constexpr TextFont() = default;
  constexpr TextFont(Value v) : value(v) {}  // NOLINT: a font is its value

  // Exact names only ("sans", "kai", "song", "round").
  static std::optional<TextFont> parse(std::string_view name);
  static TextFont parse_or_default(std::string_view name);
  std::string_view name() const;

  friend constexpr bool operator==(TextFont, TextFont) = default;

  Value value = Sans;
};

}  // namespace scene
