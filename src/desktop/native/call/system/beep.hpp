#pragma once
// The alert sounds, played on the speaker without waiting: kind 0 the information chime (two
// rising tones), any other kind the plain beep. A sound asked for while one plays is skipped.
#include <cstdint>
#include <vector>

namespace native::call::system {

void beep(int kind);

// The sound of a kind: 48 kHz mono.
std::vector<std::int16_t> beep_sound(int kind);

}  // namespace native::call::system
