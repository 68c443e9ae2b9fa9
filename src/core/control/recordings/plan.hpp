#pragma once
// The recording upload's service requests and the part arithmetic both uploads share: the
// session's recordings path, part addresses, part hashes and the PUT of one part.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json.hpp"
#include "core/control/control_client.hpp"
#include "core/control/http_agent.hpp"

namespace control::recordings {

namespace fs = std::filesystem;
using Json = base::json::Json;

// Where background uploads report: an event name and its fields (the diagnostics log).
using Reporter = std::function<void(std::string_view event, Json fields)>;

inline constexpr std::uint64_t kMaxPartBytes = 67'108'864;  // 64 MiB
inline constexpr long kPartTimeoutMs = 1'800'000;
inline constexpr std::string_view kBadPlanText = "录像上传计划无效";
inline constexpr std::string_view kInterruptedText = "录像上传中断，稍后会接着传";
inline constexpr std::string_view kUnreadableText = "无法读取录像文件";
inline constexpr std::string_view kMissingText = "录像文件不见了";

struct UploadPart {
  std::uint64_t number = 0;  // from 1
  std::string url;
};

// {"number": non-negative integer, "url": text}; nothing otherwise.
std::optional<UploadPart> part_from_json(const Json& value);
// The answer's "parts" that read; none when it is missing or no list.
std::vector<UploadPart> parts_of(const Json& answer);

// A part number spelt as decimal digits with an optional leading "+", fitting 64 bits.
std::optional<std::uint64_t> part_number(std::string_view key);
// Bytes of part n of a file of `size` bytes: min(part_bytes, size - offset), 0 past the end.
std::uint64_t part_length(std::uint64_t number, std::uint64_t part_bytes, std::uint64_t size);

// "v1/tenants/{tenantId}/sessions/{classSessionId}/recordings" from the record.
std::expected<std::string, std::string> sessions_path(const Json& record);
// The path below the recordings path of one recording and a step ("parts", "complete").
std::string recording_path(std::string_view recordings, std::string_view recording_id,
                           std::string_view step);

std::expected<std::vector<UploadPart>, std::string> request_part_urls(
    const ControlClient& client, std::string_view recordings, std::string_view recording_id,
    const std::vector<std::uint64_t>& numbers);

// Lower-case hex SHA-256 of the part's bytes in the file; nothing when they cannot be read.
std::optional<std::string> part_hash(const fs::path& mp4, std::uint64_t part_bytes,
                                     std::uint64_t size, std::uint64_t number);

// PUTs `length` bytes pulled from `read` to a part's address, without the bearer token. The
// address must pass the file-store rule. Nothing, or the user's text.
std::expected<void, std::string> put_part(HttpAgent& agent, const ControlClient& client,
                                          std::string_view url, std::uint64_t length,
                                          BodyReader read);

// The text of a part PUT answered outside 200 to 299.
std::string failed_status_text(int status);

}  // namespace control::recordings
