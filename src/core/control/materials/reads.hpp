#pragma once
// Granted reads of stored files (the grant request, the download outside the service client,
// the check against the manifest), the library's preview, and the state of an upload that the
// service is still processing.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/base/json.hpp"
#include "core/control/control_client.hpp"
#include "core/model/assets.hpp"

namespace control::materials {

using model::assets::Asset;

inline constexpr std::uint64_t kMaxGrantedBytes = 67'108'864;  // 64 MiB
inline constexpr long kFetchTimeoutMs = 90'000;

// {"kind": "course", "courseId": id} or {"kind": "realtime", "path": main-API path, "source": {…}}.
using ReadContext = Json;
Json course_context(std::string_view course_id);

struct PendingUpload {
  Asset asset;              // as the service returned it on creation
  std::string upload_path;  // "asset-api/v1/tenants/{t}/uploads/{id}"
  std::string kind;
};

struct Ready {
  Asset asset;
};
struct Queued {};
struct Processing {};
using UploadProgress = std::variant<Ready, Queued, Processing>;

// The original rendition's bytes, read through a grant and checked against the manifest.
std::expected<std::vector<std::uint8_t>, std::string> image_read_grant(const ControlClient& client,
                                                                       std::string_view tenant,
                                                                       const Json& manifest,
                                                                       const ReadContext& context);
// GET of a grant's URL with its headers, on an agent of its own, following no redirect; at most
// `expected_size` + 1 bytes, which the caller compares.
std::expected<std::vector<std::uint8_t>, std::string> fetch_image(const ControlClient& client,
                                                                  const Json& grant,
                                                                  std::uint64_t expected_size);
// The manifest with the original's bytes (none for a web link).
std::expected<std::pair<Json, std::vector<std::uint8_t>>, std::string> read_asset_preview(
    const ControlClient& client, std::string_view tenant, std::string_view course_id,
    const Asset& asset);
std::expected<std::vector<std::uint8_t>, std::string> read_image_asset(const ControlClient& client,
                                                                       std::string_view tenant,
                                                                       std::string_view course_id,
                                                                       const Asset& asset);
// Where the service's processing of an upload stands; a processing that ended badly is its text.
std::expected<UploadProgress, std::string> get_asset(const ControlClient& client,
                                                     std::string_view tenant,
                                                     const PendingUpload& pending);

}  // namespace control::materials
