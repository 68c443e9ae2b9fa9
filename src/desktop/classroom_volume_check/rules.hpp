#pragma once
// What the volume check reads of a material's sound and the rules it holds the readings to:
// the (muted, level) pair of a video's player or a courseware's page record, the level that a
// drag to 30 % may leave, where the knob must stand and what a page must report of its sound.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "core/base/json.hpp"

#include "desktop/scene/video/player.hpp"

namespace classroom_volume_check {

inline constexpr std::string_view kVideoDraggedTo30 = "the drag left the video's player at 30%";
inline constexpr std::string_view kCoursewareDraggedTo30 = "the drag left the courseware at 30%";
inline constexpr std::uint8_t kDragLow = 28, kDragHigh = 32;
inline constexpr float kKnobTolerance = 2;  // logical pixels

struct SoundState {
  bool muted = false;
  std::uint8_t level = 0;  // percent
  friend bool operator==(const SoundState&, const SoundState&) = default;
  // "(false, 30)", as the failures show it.
  friend std::ostream& operator<<(std::ostream& out, const SoundState& s) {
    return out << "(" << (s.muted ? "true" : "false") << ", " << unsigned{s.level} << ")";
  }
};
std::string sound_text(const SoundState& s);

// The player's mute flag and its volume, clamped to [0, 1], as a rounded percent.
SoundState video_sound(const scene::video::VideoStatus& status);

// Unmuted at a level from 28 to 32; else the sentence followed by ": " and the pair.
std::optional<std::string> dragged_to_30(const SoundState& s, std::string_view sentence);

// The knob's centre within 2 pixels of where the level puts it on the full-volume track.
bool knob_at_level(float knob, std::uint8_t level, float start0, float end0);

// The page's "volume" member (null when absent) is the number 0.
bool page_silent(const base::json::Json& state);
// The page's "sound" member is "playing".
bool page_playing(const base::json::Json& state);

}  // namespace classroom_volume_check
