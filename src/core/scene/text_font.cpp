/*
 * Converts board fonts to their wire names and back, with Sans as the fallback in both directions.
 */
#include "core/scene/text_font.hpp"

namespace scene {

std::optional<TextFont> TextFont::parse(std::string_view name) {
  if (name == "sans") return TextFont::Sans;
  if (name == "kai") return TextFont::Kai;
  if (name == "song") return TextFont::Song;
  if (name == "round") return TextFont::Round;
  return std::nullopt;
}

// An unknown name, including one that differs only in case such as "Kai", gives Sans.
TextFont TextFont::parse_or_default(std::string_view name) {
  return parse(name).value_or(TextFont::Sans);
}

std::string_view TextFont::name() const {
  switch (value) {
    case Kai:
      return "kai";
    case Song:
      return "song";
    case Round:
      return "round";
    case Sans:
      break;
  }
  // Also reached by a value outside the four enumerators.
  return "sans";
}

}  // namespace scene
