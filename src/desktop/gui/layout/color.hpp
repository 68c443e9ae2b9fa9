#pragma once
// Colours and fills.
#include <cstdint>

namespace gui::inline layout {

struct Color {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  bool transparent() const { return a == 0; }
  friend bool operator==(Color, Color) = default;
};

// 0xRRGGBB, opaque.
constexpr Color rgb(std::uint32_t hex) {
  return {std::uint8_t(hex >> 16), std::uint8_t(hex >> 8), std::uint8_t(hex), 255};
}
// 0xRRGGBBAA.
constexpr Color rgba(std::uint32_t hex) {
  return {std::uint8_t(hex >> 24), std::uint8_t(hex >> 16), std::uint8_t(hex >> 8),
          std::uint8_t(hex)};
}
constexpr Color transparent_black() {
  return {0, 0, 0, 0};
}
constexpr Color white() {
  return rgb(0xFFFFFF);
}
constexpr Color black() {
  return rgb(0x000000);
}

// A background: nothing, one colour, or a two-stop linear gradient.
struct Fill {
  enum class Kind : std::uint8_t { None, Solid, LinearGradient };
  Kind kind = Kind::None;
  Color from, to;
  float angle_degrees = 180;  // CSS convention: 180 runs top to bottom

  Fill() = default;
  Fill(Color c) : kind(c.transparent() ? Kind::None : Kind::Solid), from(c), to(c) {}
  static Fill linear_gradient(float angle_degrees, Color from, Color to) {
    Fill f;
    f.kind = Kind::LinearGradient;
    f.from = from;
    f.to = to;
    f.angle_degrees = angle_degrees;
    return f;
  }
  bool visible() const { return kind != Kind::None; }
};

}  // namespace gui::inline layout
