#pragma once
// How the recording check judges what the teacher's recorder wrote: the probe of the first
// stretch (size, length, pictures, sound, loudness per second), the two sampled pictures, the
// sizes the room offers, the size of the stretch after a size change, the page's sound and the
// student's while the teacher is muted, and the teacher's result line. Every rule fails with
// its sentence; none reads the window or the files.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json.hpp"

namespace room_checks::recording_check {

using base::json::Json;

// "durationMs", "videoFrames", "audioMs": an integer; missing or fractional reads as 0.
std::int64_t whole_number(const Json& probe, std::string_view key);
// "width", "height": any number; missing or not a number reads as absent.
std::optional<double> size_reading(const Json& probe, std::string_view key);
// The numeric entries of "loudness" in dB, one per second; fails unless it is an array.
std::vector<double> loudness_list(const Json& probe);

// A stretch of whole seconds of the loudness list, end excluded.
struct SecondRange {
  std::size_t from = 0;
  std::size_t to = 0;
};

// The first stretch's probe against the measured length `measured_ms` (from its start to the
// stop): 1920 × 1080, within 2999 ms, a picture a second, sound for nine tenths of it.
void check_first_stretch(const Json& probe, std::int64_t measured_ms);

// From the second after mark C up to mark D's second (offsets from the start, in ms); fails
// unless it lies within a list of `seconds` entries.
SecondRange muted_window(std::int64_t mark_c_ms, std::int64_t mark_d_ms, std::size_t seconds);
// From mark E's second to the second after mark F, cut at the list's end.
SecondRange page_window(std::int64_t mark_e_ms, std::int64_t mark_f_ms, std::size_t seconds);
std::vector<double> seconds_of(const std::vector<double>& loudness, SecondRange range);

// The call's seconds (neither 0, 1, nor those around the muted window) must mostly be heard:
// at least three quarters above -60 dB. Gives how many were -60 dB or lower.
std::size_t check_call_sound(const std::vector<double>& loudness, SecondRange muted);
void check_page_sound(const std::vector<double>& page, const std::vector<double>& loudness);
void check_students_sound(const std::vector<double>& muted, const std::vector<double>& loudness);

// Where the two pictures are taken: halfway through the share, and 1.5 s before the end.
std::int64_t share_picture_ms(std::int64_t mark_a_ms, std::int64_t mark_b_ms);
std::int64_t classroom_picture_ms(std::int64_t measured_ms);

using Colour = std::array<double, 3>;
// Per channel over pixels of 4 bytes (the fourth ignored).
Colour mean_colour(std::span<const std::uint8_t> pixels);
void check_classroom_bright(const Colour& classroom);
void check_share_differs(const Colour& share, const Colour& classroom);
// "[100.0, 100.0, 110.5]"
std::string colour_text(const Colour& colour);
std::string seconds_text(const std::vector<double>& values);

struct SizeEntry {
  std::string label;
  std::uint32_t lines = 0;
  bool offered = false;
};
struct SizeBounds {
  float x = 0, y = 0, width = 0, height = 0;
};
// Whether a size above 1080 lines should be offered for the board at that scale.
bool should_offer(std::uint32_t lines, const SizeBounds& bounds, float scale);
// Judges every entry above 1080 lines; the first wrong one fails.
void check_size_offers(const std::vector<SizeEntry>& sizes, const SizeBounds& bounds, float scale);
// From the last entry back, the first offered one of other lines than the current; else 720.
std::uint32_t next_lines(const std::vector<SizeEntry>& sizes, std::uint32_t current);
// The stretch after the change is lines × 16/9 wide and `lines` high.
void check_new_stretch_size(const Json& probe, std::uint32_t lines);
// "720p/1080p/2K(no)/4K(no)"
std::string sizes_text(const std::vector<SizeEntry>& sizes);

struct TeacherFacts {
  Json probe;
  std::size_t quiet_seconds = 0;
  std::vector<double> muted;
  std::vector<double> page;
  std::uint64_t uploaded_bytes = 0;
  std::vector<SizeEntry> sizes;
  std::uint32_t switched_to = 0;
  bool capture = false;
};
std::string teacher_line(const TeacherFacts& facts);

inline constexpr std::string_view kStudentLine =
    "CLASSROOM_RECORDING_OK student=true told=true untold_before=true untold_after=true";

}  // namespace room_checks::recording_check
