#pragma once
// What the courseware live scenario decides without the room: its mode, the animation list as
// the launcher gives it, and whether what one side's board shows is what a wait is for. Pure;
// the steps read the board and hand their reading here.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json.hpp"
#include "desktop/cloud_scene/courseware/instance_row.hpp"

namespace room_checks::courseware_live_check {

using base::json::Json;

enum class Mode { standard, animation, literacy, deck };

// Animation over literacy over deck; `animation` is whether the animation list was given.
Mode choose_mode(bool animation, bool literacy, bool deck);

// The launcher's list is small: a longer or deeper text is no list this scenario takes.
inline constexpr std::size_t kMaxAnimationBytes = 64 * 1024;
inline constexpr int kMaxAnimationDepth = 16;
inline constexpr std::string_view kNotAList = "WEXA_MEDIA_ANIM is a JSON list";
inline constexpr std::string_view kClickSeed = "click seed";
// The steps of the list, or kNotAList.
std::expected<std::vector<Json>, std::string> read_animation(std::string_view text);
// A step's pause in seconds: 0 unless a non-negative integer.
std::uint64_t step_pause(const Json& step);
// A step's click, none unless a non-negative integer.
std::optional<std::uint64_t> step_click(const Json& step);
// The "expect" values of step `index` and every later step, null where absent.
std::vector<Json> accepted_from(const std::vector<Json>& steps, std::size_t index);

// One side's courseware as a wait reads it.
struct BoardReading {
  bool settled = false;
  std::vector<cloud_scene::courseware::InstanceRow> rows;
  std::vector<Json> states;  // each instance's {path, data}, in the rows' order
};
// Settled, exactly one instance, and its page has applied the shared state's hash.
bool in_step(const BoardReading& reading);
// The first instance's "data", null without one.
Json page_data(const BoardReading& reading);
std::uint64_t revision(const BoardReading& reading);

// JSON value equality: the same type and value, objects key by key in any order.
bool same_value(const Json& a, const Json& b);
// A non-negative integer number equal to n (never a float).
bool unsigned_is(const Json& value, std::uint64_t n);
// An integer number equal to n (never a float).
bool integer_is(const Json& value, std::int64_t n);
// The entries of data.log, 0 when it is no array.
std::size_t log_entries(const Json& data);

// The waits' conditions beyond being in step.
bool deck_loaded(const BoardReading& reading);
bool literacy_loaded(const BoardReading& reading);
bool set_opened(const BoardReading& reading);
bool mark_logged(const BoardReading& reading, std::size_t mark);
bool page_reached(const BoardReading& reading, bool teacher, std::uint64_t target);
bool loaded(const BoardReading& reading);
bool next_seen(const BoardReading& reading);
bool grant_seen(const BoardReading& reading);
bool pick_seen(const BoardReading& reading, const Json& expected);
// The teacher waits for the value expected next; a follower for any accepted value that is not
// the one it printed last (its page may run ahead of the clicks).
bool anim_step_seen(const BoardReading& reading, bool teacher, const std::vector<Json>& accepted,
                    const Json& previous);

// The literacy marks of one side as its board counts them.
struct LiteracyState {
  bool tracked = false;
  std::uint64_t sent = 0;
  std::uint64_t waiting = 0;
  std::string notice;
};
struct LiteracyStatus {
  std::uint64_t sent = 0;
  std::uint64_t waiting = 0;
  std::string text;
};
LiteracyStatus literacy_status(const LiteracyState& state);

// The expected pick: the one character the student's page picks.
Json expected_pick();

}  // namespace room_checks::courseware_live_check
