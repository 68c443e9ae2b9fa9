/*
 * Holds the scenario's judgements as plain functions over the probe's JSON, the marks and the
 * pixels, with no window or call involved. Marks become ranges of whole seconds first, and the
 * sound checks then read the loudness list through these ranges. A check returns quietly when its
 * rule holds and otherwise calls `fail` with the values it saw. The remaining functions choose the
 * next size and write the closing line.
 */
#include "desktop/room_checks/recording_rules.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "desktop/check_support/failure.hpp"

namespace room_checks::recording_check {

namespace {

using check_support::fail;

// Decibels, as are the readings it is compared with; a second counts as heard only above this
// value.
constexpr double kHeard = -60.0;
constexpr double kPageHeard = -25.0;
// Sizes up to this many lines are not judged by check_size_offers.
constexpr std::uint32_t kJudgedAbove = 1080;

// Gives whole numbers a decimal part, so 1920 reads as 1920.0, while 0.5 and 1e+20 stay as they
// are. Infinite values and NaN get no suffix.
std::string number_text(double value) {
  std::string text = fmt::format("{}", value);
  if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

std::string list_text(std::span<const double> values) {
  std::string text = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text += ", ";
    text += number_text(values[i]);
  }
  return text + "]";
}

// A slice of the list as the language's own slicing refuses one.
void require_range(std::size_t from, std::size_t to, std::size_t length) {
  // Equal ends are allowed and give an empty slice. Both tests come before any iterator is moved,
  // since an offset past the end would be undefined.
  if (from > to) fail(fmt::format("slice index starts at {} but ends at {}", from, to));
  if (to > length)
    fail(fmt::format("range end index {} out of range for slice of length {}", to, length));
}

// Rounds down, so 9300 ms is in second 9. Zero and negative offsets give second 0 instead of
// wrapping in the cast.
std::size_t second_of(std::int64_t offset_ms) {
  return offset_ms <= 0 ? 0 : static_cast<std::size_t>(offset_ms / 1000);
}

}  // namespace

// A missing key, a probe that is no object and a fraction such as 12.5 all read as 0. Unsigned
// values too large for the signed type are held at its maximum.
std::int64_t whole_number(const Json& probe, std::string_view key) {
  if (!probe.is_object()) return 0;
  const auto it = probe.find(key);
  if (it == probe.end()) return 0;
  if (it->is_number_unsigned())
    return static_cast<std::int64_t>(std::min<std::uint64_t>(it->get<std::uint64_t>(), INT64_MAX));
  if (it->is_number_integer()) return it->get<std::int64_t>();
  return 0;
}

// Unlike whole_number it keeps a missing value apart from zero, so that the size checks can print
// "none".
std::optional<double> size_reading(const Json& probe, std::string_view key) {
  if (!probe.is_object()) return std::nullopt;
  const auto it = probe.find(key);
  if (it == probe.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

std::vector<double> loudness_list(const Json& probe) {
  const Json* list = probe.is_object() && probe.contains("loudness") ? &probe["loudness"] : nullptr;
  if (!list || !list->is_array()) fail(std::string(check_support::kNoneUnwrapped));
  std::vector<double> seconds;
  for (const Json& entry : *list)
    if (entry.is_number()) seconds.push_back(entry.get<double>());
  return seconds;
}

void check_first_stretch(const Json& probe, std::int64_t measured_ms) {
  const std::int64_t duration = whole_number(probe, "durationMs");
  const auto width = size_reading(probe, "width");
  const auto height = size_reading(probe, "height");
  const std::string shown = base::json::dump(probe);
  // An empty optional is equal to no number, so a missing width or height fails here too.
  if (!(width == 1920.0 && height == 1080.0))
    fail(fmt::format(
        "assertion `left == right` failed: picture size: {} (left: ({}, {}), right: "
        "(1920, 1080))",
        shown, width ? number_text(*width) : "none", height ? number_text(*height) : "none"));
  // The file may differ from the measured time by up to 2999 ms either way; 3000 ms fails.
  if (std::llabs(measured_ms - duration) > 2999)
    fail(fmt::format("recorded {} ms of {} ms", duration, measured_ms));
  // Whole seconds count: 25,400 ms of film need at least 25 pictures.
  if (whole_number(probe, "videoFrames") < duration / 1000)
    fail(fmt::format("fewer than a picture a second: {}", shown));
  // The sound must cover nine tenths of the duration, for 30,000 ms at least 27,000 ms.
  if (whole_number(probe, "audioMs") < duration * 9 / 10)
    fail(fmt::format("sound shorter than the picture: {}", shown));
}

// Keeps only seconds that were muted from start to end. With C at 9300 and D at 13400 the range is
// 10 to 13, end excluded, so seconds 10, 11 and 12; the partly muted 9 and 13 stay out. A list too
// short for the range fails.
SecondRange muted_window(std::int64_t mark_c_ms, std::int64_t mark_d_ms, std::size_t seconds) {
  const SecondRange range{second_of(mark_c_ms) + 1, second_of(mark_d_ms)};
  require_range(range.from, range.to, seconds);
  return range;
}

// Keeps the partly covered seconds as well, since the tone may start in any of them. E at 14200
// and F at 17600 give 14 to 18, end excluded. The end is held to the list's length.
SecondRange page_window(std::int64_t mark_e_ms, std::int64_t mark_f_ms, std::size_t seconds) {
  const SecondRange range{second_of(mark_e_ms), std::min(seconds, second_of(mark_f_ms) + 1)};
  require_range(range.from, range.to, seconds);
  return range;
}

std::vector<double> seconds_of(const std::vector<double>& loudness, SecondRange range) {
  require_range(range.from, range.to, loudness.size());
  return {loudness.begin() + static_cast<std::ptrdiff_t>(range.from),
          loudness.begin() + static_cast<std::ptrdiff_t>(range.to)};
}

std::size_t check_call_sound(const std::vector<double>& loudness, SecondRange muted) {
  std::size_t taken = 0, heard = 0;
  // Leaves out the first two seconds and the muted range with a margin: for 10 to 13 the seconds 9
  // to 13 are skipped.
  for (std::size_t i = 2; i < loudness.size(); ++i) {
    if (!(i + 1 < muted.from || i > muted.to)) continue;
    ++taken;
    heard += loudness[i] > kHeard;
  }
  // Three quarters, rounded down, must be heard: of 22 seconds taken, 16 are enough. What is
  // returned is the number of quiet seconds among those taken.
  if (heard < 3 * taken / 4)
    fail(fmt::format("the call is silent in the recording: {}", list_text(loudness)));
  return taken - heard;
}

// One loud second is enough, as the tone needn't fill the window. An empty window fails.
void check_page_sound(const std::vector<double>& page, const std::vector<double>& loudness) {
  if (std::ranges::none_of(page, [](double db) { return db > kPageHeard; }))
    fail(fmt::format("the courseware page's sound is missing: {} of {}", list_text(page),
                     list_text(loudness)));
}

// Every muted second must be heard. The test for an empty list is needed because all_of is true of
// nothing.
void check_students_sound(const std::vector<double>& muted, const std::vector<double>& loudness) {
  if (muted.empty() || !std::ranges::all_of(muted, [](double db) { return db > kHeard; }))
    fail(fmt::format("the student's sound, as played here, is missing: {} of {}", list_text(muted),
                     list_text(loudness)));
}

// The middle is farthest from both ends of the share: marks 5000 and 9100 give 7050.
std::int64_t share_picture_ms(std::int64_t mark_a_ms, std::int64_t mark_b_ms) {
  return (mark_a_ms + mark_b_ms) / 2;
}

// Stays clear of the file's last moments; 25,000 gives 23,500, and a stretch of 1500 ms or less
// gives its start.
std::int64_t classroom_picture_ms(std::int64_t measured_ms) {
  return measured_ms > 1500 ? measured_ms - 1500 : 0;
}

// Means in the order of the bytes, blue, green, red; the fourth byte is ignored. The count is at
// least 1, so an empty picture gives zeros and no division by zero.
Colour mean_colour(std::span<const std::uint8_t> pixels) {
  Colour sum{0, 0, 0};
  const std::size_t count = std::max<std::size_t>(pixels.size() / 4, 1);
  for (std::size_t i = 0; i + 4 <= pixels.size(); i += 4)
    for (std::size_t c = 0; c < 3; ++c) sum[c] += pixels[i + c];
  for (double& channel : sum) channel /= static_cast<double>(count);
  return sum;
}

std::string colour_text(const Colour& colour) {
  return list_text(colour);
}
std::string seconds_text(const std::vector<double>& values) {
  return list_text(values);
}

void check_classroom_bright(const Colour& classroom) {
  // The three means are added, from 0 for black to 765 for white; a sum of exactly 120 is still
  // dark.
  if (classroom[0] + classroom[1] + classroom[2] <= 120.0)
    fail(fmt::format("the classroom picture is dark: {}", colour_text(classroom)));
}

void check_share_differs(const Colour& share, const Colour& classroom) {
  double apart = 0;
  // Distances are added without sign, so a brighter red can't cancel a darker blue. Three channels
  // 10 apart make 30, which still fails.
  for (std::size_t c = 0; c < 3; ++c) apart += std::abs(share[c] - classroom[c]);
  if (apart <= 30.0)
    fail(fmt::format("the share does not show in the recording: share {} classroom {}",
                     colour_text(share), colour_text(classroom)));
}

// A size is offered when the window has enough real pixels in height, or enough in width while
// being at least as wide as 16:9. For 1440 lines at scale 2, a window of 1280 by 700 is too low
// with 1400, but its width gives the needed 2560 and 11520 is at least 11200, so it is offered.
bool should_offer(std::uint32_t lines, const SizeBounds& bounds, float scale) {
  const float wanted = static_cast<float>(lines);
  if (scale * bounds.height >= wanted) return true;
  if (scale * bounds.width >= wanted * 16.0f / 9.0f)
    return bounds.width * 9.0f >= bounds.height * 16.0f;
  return false;
}

void check_size_offers(const std::vector<SizeEntry>& sizes, const SizeBounds& bounds, float scale) {
  for (const SizeEntry& size : sizes) {
    if (size.lines <= kJudgedAbove) continue;
    if (size.offered != should_offer(size.lines, bounds, scale))
      fail(fmt::format("{} offered wrongly for Bounds {{ origin: ({}, {}), size: ({}, {}) }} at {}",
                       size.label, bounds.x, bounds.y, bounds.width, bounds.height, scale));
  }
}

std::uint32_t next_lines(const std::vector<SizeEntry>& sizes, std::uint32_t current) {
  // Searches from the back and takes the last offered size that isn't the current one; if there is
  // none, 720 is returned.
  for (auto it = sizes.rbegin(); it != sizes.rend(); ++it)
    if (it->offered && it->lines != current) return it->lines;
  return 720;
}

void check_new_stretch_size(const Json& probe, std::uint32_t lines) {
  // Multiplies before dividing, in whole numbers: 1440 lines give 2560 and 720 give 1280.
  const double width = static_cast<double>(lines * 16 / 9);
  const auto w = size_reading(probe, "width");
  const auto h = size_reading(probe, "height");
  if (!(w == width && h == static_cast<double>(lines)))
    fail(fmt::format(
        "assertion `left == right` failed: the new stretch's size: {} (left: ({}, {}), right: "
        "({}, {}))",
        base::json::dump(probe), w ? number_text(*w) : "none", h ? number_text(*h) : "none",
        lines * 16 / 9, lines));
}

// Joins the labels with slashes and marks those not offered, as in "A/B(no)".
std::string sizes_text(const std::vector<SizeEntry>& sizes) {
  std::string text;
  for (const SizeEntry& size : sizes) {
    if (!text.empty()) text += "/";
    text += size.label;
    if (!size.offered) text += "(no)";
  }
  return text;
}

// `share_differs=true` is fixed text: check_share_differs must have passed before this line is
// built. A missing frame or audio count shows as null, a missing duration as 0.
std::string teacher_line(const TeacherFacts& f) {
  const auto member = [&](const char* key) {
    return f.probe.is_object() && f.probe.contains(key) ? base::json::dump(f.probe[key])
                                                        : std::string("null");
  };
  return fmt::format(
      "CLASSROOM_RECORDING_OK duration_ms={} frames={} audio_ms={} quiet_seconds={} "
      "played_while_muted_db={} page_sound_db={} share_differs=true uploaded_bytes={} sizes={} "
      "switched_to={} capture={}",
      whole_number(f.probe, "durationMs"), member("videoFrames"), member("audioMs"),
      f.quiet_seconds, list_text(f.muted), list_text(f.page), f.uploaded_bytes, sizes_text(f.sizes),
      f.switched_to, f.capture);
}

}  // namespace room_checks::recording_check
