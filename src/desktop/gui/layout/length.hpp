#pragma once
// Lengths of the style builders: px, rem (the window's base font size) and fractions of the
// parent, or auto.
#include <cstdint>
#include <optional>

namespace gui::inline layout {

struct Length {
  enum class Unit : std::uint8_t { Auto, Px, Rem, Fraction };
  Unit unit = Unit::Auto;
  float value = 0;

  bool is_auto() const { return unit == Unit::Auto; }
  friend bool operator==(Length, Length) = default;
};

constexpr Length px(float v) {
  return {Length::Unit::Px, v};
}
constexpr Length rems(float v) {
  return {Length::Unit::Rem, v};
}
// A fraction of the parent (1.0 = full).
constexpr Length relative(float f) {
  return {Length::Unit::Fraction, f};
}
constexpr Length percent(float p) {
  return {Length::Unit::Fraction, p / 100};
}
constexpr Length auto_length() {
  return {};
}

inline float to_px(Length l, float rem_px) {
  return l.unit == Length::Unit::Rem ? l.value * rem_px : l.value;
}

}  // namespace gui::inline layout
