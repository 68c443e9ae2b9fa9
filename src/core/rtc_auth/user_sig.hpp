#pragma once
// The media SDK's user signature (version 2): a JSON document signed with HMAC-SHA256, compressed
// with zlib and written in the SDK's URL-safe Base64.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "core/base/json.hpp"

namespace rtc_auth {

inline constexpr std::size_t kMaxSigDocument = 65'536;

// 1 to 32 bytes, each an ASCII letter or digit, "-" or "_": what the SDK takes as a user id or
// room name.
bool valid_user_id(std::string_view text);

// A signature for `user_id`, signed at `time` (Unix seconds) for `expire` seconds. The key is
// used for this call only.
std::string make_user_sig(std::string_view secret_key, std::string_view user_id,
                          std::uint32_t app_id, std::uint64_t time, std::uint64_t expire);

// The document inside a signature: "UserSig 格式无效", "UserSig 解压失败", "UserSig 过大" or
// "UserSig 数据无效" when it cannot be read. The HMAC is not verified.
std::expected<base::json::Json, std::string> open_user_sig(std::string_view sig);

}  // namespace rtc_auth
