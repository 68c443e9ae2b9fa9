#pragma once
// The live room's rules that need no window: the call's name, the start-up switches, the chat
// message checks, the grant's refresh time and the board work not yet saved.
#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json.hpp"

namespace cloud_scene {
class CloudScene;
}  // namespace cloud_scene

namespace room {

inline constexpr std::string_view kMediaSmokeArgument = "--classroom-media-smoke";
inline constexpr std::string_view kProductSmokeArgument = "--product-ui-smoke";
inline constexpr std::size_t kChatLimit = 4000;

// "classroom-" + the session id (empty unless the document's session id is a text) + "-" + a
// fresh v4 UUID.
std::string make_call_id(const base::json::Json& document);

// Arguments are compared whole and case-sensitively.
bool has_argument(std::span<const std::string> arguments, std::string_view wanted);

// Whether the device check comes before class: never on a free board or under either smoke
// argument; otherwise off only when WEXA_DEVICE_CHECK is exactly "0" (a value that is not
// UTF-8 counts as another value).
bool device_check_wanted(bool solo, std::span<const std::string> arguments,
                         const std::optional<std::string>& env_value);

// The command line of this process, from /proc; empty when it cannot be read.
std::vector<std::string> process_arguments();

// Unicode scalar values (an invalid byte counts as one).
std::size_t scalar_count(std::string_view text);

enum class ChatCheck { Send, Blank, TooLong };
ChatCheck check_chat(std::string_view text);

// When a grant that runs out at `expiry` is next renewed: after half the time left under two
// minutes, else after one minute; at once, never before `now`, once it has run out.
std::chrono::steady_clock::time_point grant_refresh_at(std::chrono::steady_clock::time_point expiry,
                                                       std::chrono::steady_clock::time_point now);

// The kinds of board work not yet written, in their fixed order: "笔迹", "文字", "课件",
// "共享阅读".
std::vector<std::string> unsaved_kinds(const cloud_scene::CloudScene& board);
// What the board still holds back, for the "leave-blocked" record.
base::json::Json sync_summary(const cloud_scene::CloudScene& board);

}  // namespace room
