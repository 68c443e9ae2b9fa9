/*
 * Judges plain values, with no access to a room: which mode the scenario runs, what steps an
 * animation text holds, and whether one reading of a board is what a wait is for. The board
 * conditions all pass through in_step first, so an unsettled board, one without exactly one
 * instance, or a page behind the shared hash answers false and can be polled again. Only then is
 * the page's data compared, with strict number types. Missing data reads as null, which matches no
 * number.
 */
#include "desktop/room_checks/courseware_live_rules.hpp"

#include <fmt/format.h>

#include <limits>

namespace room_checks::courseware_live_check {

using base::json::member_or_null;

Mode choose_mode(bool animation, bool literacy, bool deck) {
  if (animation) return Mode::animation;
  if (literacy) return Mode::literacy;
  if (deck) return Mode::deck;
  return Mode::standard;
}

namespace {

// Whether no array or object in the text nests deeper than `limit`; read before the parser so
// that a deep text never reaches it.
bool nesting_within(std::string_view text, int limit) {
  // Brackets inside a string are text, not nesting: with a limit of 2, [{"a":"[["}] peaks at depth
  // 2 and passes. The escape flag keeps a \" from ending the string early.
  int depth = 0;
  bool quoted = false, escaped = false;
  for (const char c : text) {
    if (quoted) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        quoted = false;
    } else if (c == '"') {
      quoted = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  // Balance is not checked here: a stray closing bracket only lowers the depth, and the parser
  // refuses such a text afterwards.
  return true;
}

}  // namespace

std::expected<std::vector<Json>, std::string> read_animation(std::string_view text) {
  const auto refused = std::unexpected(std::string(kNotAList));
  // The size is tested first, so the depth scan reads at most 65536 bytes.
  if (text.size() > kMaxAnimationBytes || !nesting_within(text, kMaxAnimationDepth)) return refused;
  // With exceptions off, malformed text comes back as a discarded value, which the next line turns
  // into the same refusal as a non-list.
  Json list = Json::parse(text, nullptr, false);
  if (list.is_discarded() || !list.is_array()) return refused;
  // The elements are not checked: an empty list is accepted, and a step with missing or odd
  // members is handled by the step readers below.
  return list.get<std::vector<Json>>();
}

// 5 gives 5, while -1, 2.0 and "5" give none. The unsigned case is read first because a value
// above the signed maximum would not survive a read as int64.
std::optional<std::uint64_t> step_click(const Json& step) {
  const Json& click = member_or_null(step, "click");
  if (!click.is_number_integer()) return std::nullopt;
  if (click.is_number_unsigned()) return click.get<std::uint64_t>();
  const auto n = click.get<std::int64_t>();
  if (n < 0) return std::nullopt;
  return static_cast<std::uint64_t>(n);
}

std::uint64_t step_pause(const Json& step) {
  const Json& pause = member_or_null(step, "pause");
  if (!pause.is_number_integer()) return 0;
  if (pause.is_number_unsigned()) return pause.get<std::uint64_t>();
  const auto n = pause.get<std::int64_t>();
  return n < 0 ? 0 : static_cast<std::uint64_t>(n);
}

// With three steps and index 1 this gives the expectations of steps 1 and 2. The first entry is
// the one due next, which the teacher's wait relies on; an index past the end gives an empty list.
std::vector<Json> accepted_from(const std::vector<Json>& steps, std::size_t index) {
  std::vector<Json> out;
  for (std::size_t i = index; i < steps.size(); ++i)
    out.push_back(member_or_null(steps[i], "expect"));
  return out;
}

bool in_step(const BoardReading& reading) {
  // The count test also guards front() below against an empty list.
  if (!reading.settled || reading.rows.size() != 1) return false;
  const auto& row = reading.rows.front();
  return row.shown.has_value() && *row.shown == row.hash;
}

Json page_data(const BoardReading& reading) {
  if (reading.states.empty()) return nullptr;
  return member_or_null(reading.states.front(), "data");
}

// 0 stands for no instance, so deck_loaded's test for a revision above 0 fails on an empty board.
std::uint64_t revision(const BoardReading& reading) {
  return reading.rows.empty() ? 0 : reading.rows.front().revision;
}

// Recurses instead of using == on whole containers, so that the integer and float rule holds at
// every level: [1] and [1.0] differ. For objects, equal sizes plus every key of a found in b prove
// the key sets equal.
bool same_value(const Json& a, const Json& b) {
  if (a.is_object() && b.is_object()) {
    if (a.size() != b.size()) return false;
    for (const auto& [key, value] : a.items()) {
      const auto other = b.find(key);
      if (other == b.end() || !same_value(value, *other)) return false;
    }
    return true;
  }
  if (a.is_array() && b.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!same_value(a[i], b[i])) return false;
    return true;
  }
  // An integer never equals a float of the same size: the page wrote another value.
  if (a.is_number() && b.is_number() && a.is_number_float() != b.is_number_float()) return false;
  return a == b;
}

bool unsigned_is(const Json& value, std::uint64_t n) {
  if (!value.is_number_integer()) return false;
  if (value.is_number_unsigned()) return value.get<std::uint64_t>() == n;
  // The sign is tested before the cast; otherwise -1 would become the largest unsigned value and
  // could match n.
  const auto signed_value = value.get<std::int64_t>();
  return signed_value >= 0 && static_cast<std::uint64_t>(signed_value) == n;
}

bool integer_is(const Json& value, std::int64_t n) {
  if (!value.is_number_integer()) return false;
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    // The range is tested before the cast: 18446744073709551615 would otherwise turn into -1 and
    // match n = -1.
    return u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) &&
           static_cast<std::int64_t>(u) == n;
  }
  return value.get<std::int64_t>() == n;
}

std::size_t log_entries(const Json& data) {
  const Json& log = member_or_null(data, "log");
  return log.is_array() ? log.size() : 0;
}

namespace {

const Json& data_member(const BoardReading& reading, std::string_view key) {
  // Static, so that a null can be returned by reference when there is no instance.
  static const Json none;
  if (reading.states.empty()) return none;
  return member_or_null(member_or_null(reading.states.front(), "data"), key);
}

}  // namespace

bool deck_loaded(const BoardReading& reading) {
  return in_step(reading) && revision(reading) > 0;
}

bool literacy_loaded(const BoardReading& reading) {
  return deck_loaded(reading) && unsigned_is(data_member(reading, "page"), 1);
}

bool set_opened(const BoardReading& reading) {
  return in_step(reading) && unsigned_is(data_member(reading, "page"), 2);
}

bool mark_logged(const BoardReading& reading, std::size_t mark) {
  // Marks count from 0: mark 2 needs three log entries. A longer log passes too, so a page that
  // has already moved on still satisfies the wait.
  return in_step(reading) && log_entries(page_data(reading)) >= mark + 1;
}

bool page_reached(const BoardReading& reading, bool teacher, std::uint64_t target) {
  if (!in_step(reading)) return false;
  const Json& page = data_member(reading, "page");
  if (!page.is_number_integer()) return false;
  // For target 2, a page at 3 satisfies the student but not the teacher, who must be on the exact
  // page.
  if (teacher) return unsigned_is(page, target);
  if (page.is_number_unsigned()) return page.get<std::uint64_t>() >= target;
  const auto n = page.get<std::int64_t>();
  return n >= 0 && static_cast<std::uint64_t>(n) >= target;
}

bool loaded(const BoardReading& reading) {
  return deck_loaded(reading) && integer_is(data_member(reading, "step"), 0);
}

bool next_seen(const BoardReading& reading) {
  return in_step(reading) && integer_is(data_member(reading, "step"), 1);
}

bool grant_seen(const BoardReading& reading) {
  return in_step(reading) && reading.rows.front().editing_student.has_value();
}

bool pick_seen(const BoardReading& reading, const Json& expected) {
  return in_step(reading) && same_value(data_member(reading, "picked"), expected);
}

// With accepted values B and C and previous value A, the teacher passes only on B, a follower on B
// or C. A follower still showing A fails even if A occurs again later in the list. An empty list
// passes for neither.
bool anim_step_seen(const BoardReading& reading, bool teacher, const std::vector<Json>& accepted,
                    const Json& previous) {
  if (!in_step(reading)) return false;
  const Json data = page_data(reading);
  if (teacher) return !accepted.empty() && same_value(data, accepted.front());
  if (same_value(data, previous)) return false;
  for (const Json& value : accepted)
    if (same_value(data, value)) return true;
  return false;
}

LiteracyStatus literacy_status(const LiteracyState& state) {
  // The counts are reported even when marks are not tracked; only the text then stays empty.
  LiteracyStatus out{state.sent, state.waiting, {}};
  if (!state.tracked) return out;
  // One text is chosen, the notice before the waiting count before the sent count: with 2 waiting
  // and 5 sent, it speaks of the 2 waiting.
  if (!state.notice.empty())
    out.text = state.notice;
  else if (state.waiting > 0)
    out.text = fmt::format("{} 条识字记录待上传", state.waiting);
  else if (state.sent > 0)
    out.text = fmt::format("识字记录已存 {} 条", state.sent);
  return out;
}

Json expected_pick() {
  // A list rather than a bare string, because same_value also compares types.
  return Json::array({"脑"});
}

}  // namespace room_checks::courseware_live_check
