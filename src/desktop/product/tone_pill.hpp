#pragma once
// The status pill of the student pages in one of its four tones.
#include <cstdint>

#include "desktop/gui/gui.hpp"

namespace product {

enum class Tone : std::uint8_t { Info = 0, Good = 1, Alert = 2, Muted = 3 };

// A fully rounded pill 22 px high in the tone's colours; the caller adds its text (12 px).
gui::Div tone_pill(Tone tone);

}  // namespace product
