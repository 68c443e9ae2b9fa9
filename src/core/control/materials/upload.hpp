#pragma once
// One local file made an asset of a course: checked and hashed in one pass, its kind detected,
// the asset and upload record created, the file transferred (the record aborted when that fails
// while it is still "uploading"), and, but for the library, the service's processing awaited.
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/control/control_client.hpp"
#include "core/control/materials/reads.hpp"
#include "core/control/materials/transfer.hpp"

namespace control::materials {

inline constexpr std::uint64_t kMaxUploadBytes = 67'108'864;  // 64 MiB
inline constexpr std::int64_t kProcessingWaitSeconds = 900;

struct UploadInput {
  const ControlClient& client;
  std::string_view tenant;
  std::string_view course_id;
  std::filesystem::path path;
  const CancelFlag& cancel;
  TransferProgress& progress;
  // Between two status requests of the wait; one second unless a test moves its clock instead.
  std::function<void()> pause = nullptr;
};

// The service self-checks: texts go to `report`.
std::expected<Asset, std::string> upload_asset(const UploadInput& input,
                                               const ProgressReport& report);
std::expected<Asset, std::string> upload_asset_from_board(const UploadInput& input,
                                                          ProgressText& text);
// Returns once the upload is complete; the library follows the processing with get_asset.
std::expected<PendingUpload, std::string> upload_asset_from_library(const UploadInput& input,
                                                                    ProgressText& text,
                                                                    std::string_view prefix);

}  // namespace control::materials
