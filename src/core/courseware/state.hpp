#pragma once
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/json.hpp"

// The shared state of a web courseware material: its entry under the material's "courseware",
// changed by JSON merge patches that every client applies and checks against one hash.
namespace courseware {

using Json = base::json::Json;

// A copy of the material's "courseware" when it is an object, otherwise the initial entry
// {"revision": "0", "state": {"path": "", "data": {}}, "hash"}.
Json states_from_snapshot(const Json& material);

// RFC 7386 merge patch of target by patch (a removed key is removed by swap).
Json merge_state(const Json& target, const Json& patch);
// A merge patch that turns old_value into new_value ({} when they are equal).
Json make_patch(const Json& old_value, const Json& new_value);

// Nothing, or the reason the state is not a valid courseware state.
std::optional<std::string> check_state(const Json& state);

// Keys sorted by their bytes at every level, compact, fixed escapes and number forms.
std::string canonical_json(const Json& value);
// 64 lower-case hex digits of the SHA-256 of the canonical text.
std::string state_hash(const Json& value);

// Applies a committed courseware change to `entry` (left unchanged on failure).
std::expected<void, std::string> apply_patch(Json& entry, const Json& body, std::string_view author,
                                             bool teacher, const Json& participants,
                                             std::string_view at);

}  // namespace courseware
