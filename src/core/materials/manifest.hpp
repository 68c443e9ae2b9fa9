#pragma once
// Readers of an asset version's manifest: its original rendition and the check of a
// downloaded original against the manifest's size and SHA-256.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "core/base/json.hpp"

namespace materials {

inline constexpr std::string_view kBadAnswerText = "素材服务响应格式错误";

// The member `key` of `value` when it is a text; otherwise the bad-answer text.
std::expected<std::string, std::string> string_field(const base::json::Json& value,
                                                     std::string_view key);
// The first element of "renditions" whose "role" is the text "original"; null when none.
const base::json::Json* find_original(const base::json::Json& manifest);
// (manifestId, sha256 of the original rendition).
std::expected<std::pair<std::string, std::string>, std::string> original_rendition(
    const base::json::Json& manifest);
// The bytes must have the original's size and, then, its lowercase SHA-256.
std::expected<void, std::string> check_rendition(const base::json::Json& manifest,
                                                 std::span<const std::uint8_t> bytes);

}  // namespace materials
