/*
 * Decides the room's questions from plain values and the board's state, without changing either.
 * The start-up switches come from the command line and one environment value, and the chat and
 * grant rules are arithmetic on their arguments. unsaved_kinds and sync_summary read the same
 * board fields for two uses, a list of names and a set of counts.
 */
#include "desktop/room/room_rules.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "core/base/utf8.hpp"
#include "core/base/uuid.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"

namespace room {

using base::json::Json;

std::string make_call_id(const Json& document) {
  std::string session;
  if (document.is_object()) {
    const auto s = document.find("session");
    if (s != document.end() && s->is_object()) {
      const auto id = s->find("id");
      if (id != s->end() && id->is_string()) session = id->get<std::string>();
    }
  }
  // A session id of "abc" gives "classroom-abc-" and the UUID; without one the two dashes meet.
  // Each call draws a new UUID, so a caller must keep the result to name the same call again.
  return "classroom-" + session + "-" + base::Uuid::new_v4().to_string();
}

bool has_argument(std::span<const std::string> arguments, std::string_view wanted) {
  return std::ranges::any_of(arguments, [&](const std::string& a) { return a == wanted; });
}

bool device_check_wanted(bool solo, std::span<const std::string> arguments,
                         const std::optional<std::string>& env_value) {
  if (solo) return false;
  if (has_argument(arguments, kMediaSmokeArgument) ||
      has_argument(arguments, kProductSmokeArgument)) {
    return false;
  }
  // Unset, "00" and "false" all leave the check on.
  return !(env_value && base::utf8::is_valid(*env_value) && *env_value == "0");
}

std::vector<std::string> process_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> out;
  std::string::size_type start = 0;
  // Each argument ends with a NUL, so "app", NUL, "--x", NUL gives "app" and "--x" with no empty
  // entry at the end, while an empty argument in the middle is kept. The first entry is the
  // program's name.
  while (start < all.size()) {
    const auto end = all.find('\0', start);
    out.push_back(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

std::size_t scalar_count(std::string_view text) {
  std::size_t count = 0;
  // The loop moves on by the decoded length, so it relies on decode giving at least 1 even for an
  // invalid byte.
  for (std::size_t pos = 0; pos < text.size(); ++count) pos += base::utf8::decode(text, pos).length;
  return count;
}

ChatCheck check_chat(std::string_view text) {
  // Only the blank test trims. The limit counts the text as typed, outer spaces included: 4000
  // scalars are sent, 4001 are too long, and 5000 spaces are Blank.
  if (base::utf8::trim_white_space(text).empty()) return ChatCheck::Blank;
  return scalar_count(text) > kChatLimit ? ChatCheck::TooLong : ChatCheck::Send;
}

std::chrono::steady_clock::time_point grant_refresh_at(std::chrono::steady_clock::time_point expiry,
                                                       std::chrono::steady_clock::time_point now) {
  using namespace std::chrono_literals;
  // 100 s left gives now + 50 s, and 300 s gives now + 60 s. At 120 s both branches give 60 s, so
  // there is no jump. An expiry in the past is raised to zero, which gives now itself.
  const auto remaining = std::max(expiry - now, std::chrono::steady_clock::duration::zero());
  return now + (remaining < 120s ? remaining / 2 : std::chrono::steady_clock::duration(60s));
}

std::vector<std::string> unsaved_kinds(const cloud_scene::CloudScene& board) {
  std::vector<std::string> kinds;
  const auto& ink = board.ink;
  if (!ink.pending.empty() || !ink.changes.empty() || ink.queued || ink.retry_job || ink.active) {
    kinds.emplace_back("笔迹");
  }
  if (!board.texts.pending.empty() || board.texts.saving) kinds.emplace_back("文字");
  // The same test as the courseware count in sync_summary; a change to one belongs in the other,
  // or the two will disagree about what is waiting.
  if (std::ranges::any_of(board.courseware.controls, [](const auto& entry) {
        return entry.second.pending.has_value() || entry.second.saved_hash.has_value();
      })) {
    kinds.emplace_back("课件");
  }
  if (!board.reading.pending.empty()) kinds.emplace_back("共享阅读");
  return kinds;
}

Json sync_summary(const cloud_scene::CloudScene& board) {
  std::size_t courseware_waiting = 0;
  for (const auto& [id, instance] : board.courseware.controls) {
    if (instance.pending || instance.saved_hash) ++courseware_waiting;
  }
  return Json{{"inkPending", board.ink.pending.size()},
              {"inkChanges", board.ink.changes.size()},
              {"inkWriting", board.ink.active},
              {"inkFailure", board.ink.failure},
              {"textsPending", board.texts.pending.size()},
              {"textSaving", board.texts.saving},
              {"coursewarePending", courseware_waiting},
              {"readingsPending", board.reading.pending.size()},
              {"operationInFlight", board.operation.has_value()}};
}

}  // namespace room
