#pragma once
// The courseware check's conversation with its page, the part that judges: the states the page
// reports (validated, kept once each), the events the board queued since the last poll taken
// under the role the page was given, and the small rules of the check's run (the click order,
// the restore order, the failure list as reported, the option readings).
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json.hpp"
#include "desktop/scene/board_media.hpp"

namespace scene::courseware_check {

using Json = base::json::Json;

enum class Role { Controller, Follower };
std::string_view role_text(Role role);

// What the board emitted, in arrival order; the check takes all of it at every poll.
using EventQueue = std::deque<CoursewarePageEvent>;

struct Drained {
  std::optional<Json> reply;  // {"path", "data"} of the awaited State
  bool connected = false;
};

class Conversation {
 public:
  explicit Conversation(std::string entry) : path(std::move(entry)) {}

  // Keeps a valid {"path", "data"} once, or the failure "{label}：…".
  void record_state(std::string_view label, const std::optional<std::string>& page_path,
                    const std::optional<Json>& state);
  // Handles every queued event under the role; a Connect is answered with the role message
  // through `post`. `want_reply`: the State with this request id is the reply.
  Drained drain_events(EventQueue& queue, std::optional<std::uint64_t> want_reply, Role role,
                       const std::function<void(const Json&)>& post);

  std::string path;             // where the page last connected
  std::vector<Json> states;     // distinct valid states, first seen first
  std::set<std::string> pages;  // their paths
  std::vector<std::string> failures;
  std::uint64_t requests = 0;  // the last request id used
  std::uint64_t commits = 0;
  std::uint64_t records = 0;
};

// The role message the page is told at a connect.
Json role_message(Role role);

// The page element clicked at controller click k: 17, 17 + 0x9E3779B1, … modulo 2^32.
std::uint32_t click_element(std::uint32_t k);

// The states in the order they are restored: Fisher–Yates over a 64-bit xorshift from
// 0x9E3779B9.
std::vector<Json> restore_order(std::vector<Json> states);

// Runs of the same text one after another become one.
std::vector<std::string> collapsed(const std::vector<std::string>& failures);

// An unsigned decimal with an optional "+": "+5" is 5; "5x", "-5", "+", "" and values past the
// type's range are none.
std::optional<std::uint64_t> parse_unsigned(std::string_view text, std::uint64_t max);
// "WEXA_COURSEWARE_CLICKS" as read: 60 when absent or not a number.
std::uint32_t click_count(const char* value);

// The second screenshot's path: only a final ".png" becomes "-2.png" (else "-2.png" is added).
std::string second_shot_path(std::string_view first);

}  // namespace scene::courseware_check
