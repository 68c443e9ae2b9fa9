#pragma once
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/json.hpp"

// Local recovery points: the newest classroom document a client has known for one class, one
// file per service, tenant, class and participant, only ever replaced whole.
namespace realtime {

inline constexpr std::size_t kMaxRecoveryPointBytes = 8'388'608;

// folder / (64 lower-case hex digits of SHA-256 of "address:tenant:room:participant") + ".json".
std::filesystem::path recovery_point_path(const std::filesystem::path& folder,
                                          std::string_view service_address, std::string_view tenant,
                                          std::string_view room, std::string_view participant);
// As above in the user's folder of classroom recovery points.
std::filesystem::path recovery_point_path(std::string_view service_address, std::string_view tenant,
                                          std::string_view room, std::string_view participant);

// Writes the document as compact JSON over the file at path, atomically; the error text
// otherwise, the old file then unchanged. `before_rename` lets tests stop just before the rename.
std::expected<void, std::string> save_recovery_point(
    const std::filesystem::path& path, const base::json::Json& document,
    const std::function<void()>& before_rename = {});

// The parsed file, or nothing when it is missing, not a plain file, over
// kMaxRecoveryPointBytes or not JSON.
std::optional<base::json::Json> read_recovery_point(const std::filesystem::path& path);

}  // namespace realtime
