/*
 * Keeps the record of a check's talk with a courseware page: the distinct valid states, their
 * paths, the counts of commits and records, and a sentence for each failure. drain_events takes
 * the queued events in order, sends the state of each connect and commit through record_state, and
 * returns whether the page connected and the reply that was waited for. The functions after it
 * supply repeatable clicks and restore orders and read settings.
 */
#include "desktop/scene/courseware_check/conversation.hpp"

#include <algorithm>
#include <charconv>
#include <limits>
#include <utility>
#include <variant>

#include "core/courseware/state.hpp"

namespace scene::courseware_check {

std::string_view role_text(Role role) {
  return role == Role::Controller ? "controller" : "follower";
}

Json role_message(Role role) {
  return Json{{"type", "role"}, {"role", std::string(role_text(role))}};
}

void Conversation::record_state(std::string_view label, const std::optional<std::string>& page_path,
                                const std::optional<Json>& state) {
  if (!page_path || !state || !state->is_object()) {
    failures.push_back(std::string(label) + "：页面没有提供状态或不在课件范围内");
    return;
  }
  Json candidate = Json::object();
  candidate["path"] = *page_path;
  candidate["data"] = *state;
  // check_state gives a sentence when it refuses the state; a refused one enters neither pages nor
  // states.
  if (auto sentence = courseware::check_state(candidate)) {
    failures.push_back(std::string(label) + "：" + *sentence);
    return;
  }
  pages.insert(*page_path);
  // Path and data are compared together, so equal data under two paths counts as two states.
  if (std::ranges::find(states, candidate) == states.end()) states.push_back(std::move(candidate));
}

Drained Conversation::drain_events(EventQueue& queue, std::optional<std::uint64_t> want_reply,
                                   Role role, const std::function<void(const Json&)>& post) {
  EventQueue taken = std::exchange(queue, {});  // later events wait for the next poll
  Drained out;
  const bool controller = role == Role::Controller;
  for (const CoursewarePageEvent& e : taken) {
    if (const auto* connect = std::get_if<CoursewareConnect>(&e.event)) {
      if (connect->path) path = *connect->path;
      record_state("连接", connect->path, connect->data);
      if (post) post(role_message(role));
      out.connected = true;
    } else if (const auto* commit = std::get_if<web::Commit>(&e.event)) {
      ++commits;
      // Only noted as a failure: the commit is still counted and its state recorded.
      if (!controller) failures.emplace_back("跟随时提交了状态");
      record_state("提交", commit->path, std::optional<Json>(commit->data));
    } else if (const auto* state = std::get_if<web::PageState>(&e.event)) {
      // Replies to other requests are dropped. A matching one without path or data clears the
      // reply.
      if (!want_reply || state->id != *want_reply) continue;
      out.reply.reset();
      if (state->path && state->data)
        out.reply = Json{{"path", *state->path}, {"data", *state->data}};
    } else if (std::holds_alternative<web::Record>(e.event)) {
      ++records;
      if (!controller) failures.emplace_back("跟随时交了记录");
    } else if (const auto* error = std::get_if<web::Error>(&e.event)) {
      failures.push_back("页面错误：" + error->message);
    }
  }
  return out;
}

// Wraps at 32 bits: k = 0 gives 17, k = 1 gives 2654435778, k = 2 gives 1013904243. The factor is
// odd, so different k give different numbers.
std::uint32_t click_element(std::uint32_t k) {
  return static_cast<std::uint32_t>(17u + k * 0x9E3779B1u);
}

// Shuffles from the back with a fixed seed, so the same list gets the same order in each run.
std::vector<Json> restore_order(std::vector<Json> states) {
  std::uint64_t s = 0x9E3779B9u;
  for (std::size_t i = states.size(); i >= 2; --i) {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    std::swap(states[i - 1], states[static_cast<std::size_t>(s % i)]);
  }
  return states;
}

// Joins neighbours only: A, A, B, A becomes A, B, A.
std::vector<std::string> collapsed(const std::vector<std::string>& failures) {
  std::vector<std::string> out;
  for (const std::string& f : failures)
    if (out.empty() || out.back() != f) out.push_back(f);
  return out;
}

// "+5" gives 5; "", "+", "-5" and " 5" give nothing, as does a number that overflows or exceeds
// max.
std::optional<std::uint64_t> parse_unsigned(std::string_view text, std::uint64_t max) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value > max) return std::nullopt;
  return value;
}

// A missing or unreadable value means 60, but "0" is taken as 0.
std::uint32_t click_count(const char* value) {
  if (!value) return 60;
  const auto n = parse_unsigned(value, std::numeric_limits<std::uint32_t>::max());
  return n ? static_cast<std::uint32_t>(*n) : 60;
}

// Both "a.png" and "a" give "a-2.png".
std::string second_shot_path(std::string_view first) {
  if (first.ends_with(".png")) first.remove_suffix(4);
  return std::string(first) + "-2.png";
}

}  // namespace scene::courseware_check
