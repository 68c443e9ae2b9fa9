/*
 * Turns player and page readings into comparable values and judges them. Nothing here throws a
 * check failure: the rules answer with a bool or an optional sentence, and the caller decides.
 */
#include "desktop/classroom_volume_check/rules.hpp"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace classroom_volume_check {

std::string sound_text(const SoundState& s) {
  std::ostringstream out;
  out << s;
  return out.str();
}

SoundState video_sound(const scene::video::VideoStatus& status) {
  // NaN is handled first because `clamp` would let it through to the rounding.
  const double volume = std::isnan(status.volume) ? 0.0 : std::clamp(status.volume, 0.0, 1.0);
  return {status.muted, static_cast<std::uint8_t>(std::lround(volume * 100))};
}

std::optional<std::string> dragged_to_30(const SoundState& s, std::string_view sentence) {
  if (!s.muted && s.level >= kDragLow && s.level <= kDragHigh) return std::nullopt;
  return std::string(sentence) + ": " + sound_text(s);
}

bool knob_at_level(float knob, std::uint8_t level, float start0, float end0) {
  // Linear along the track: level 30 on 100 to 300 expects 160, so 158 to 162 passes.
  const float expected = start0 + static_cast<float>(level) * (end0 - start0) / 100;
  return std::abs(knob - expected) <= kKnobTolerance;
}

bool page_silent(const base::json::Json& state) {
  // An absent volume becomes null and so does not count as silent.
  const base::json::Json volume =
      state.is_object() && state.contains("volume") ? state["volume"] : base::json::Json();
  return volume.is_number() && volume.get<double>() == 0;
}

bool page_playing(const base::json::Json& state) {
  return state.is_object() && state.contains("sound") && state["sound"] == "playing";
}

}  // namespace classroom_volume_check
