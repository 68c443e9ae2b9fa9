#pragma once
// The transfer of an upload's file: a ticket from the asset service, one PUT of the whole file
// to the file store it names (streamed from the open file), then the progress and completion.
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "core/control/control_client.hpp"
#include "core/materials/progress.hpp"

namespace control::materials {

using ::materials::CancelFlag;
using ::materials::ProgressText;
using ::materials::TransferProgress;

inline constexpr long kTransferTimeoutMs = 180'000;
inline constexpr std::string_view kTransferBrokenText = "文件上传未完成；可以刷新素材库后重试";

using ProgressReport = std::function<void(std::string_view)>;

struct TransferInput {
  const CancelFlag& cancel;
  const ControlClient& client;
  std::string_view upload_path;  // the asset-API path "…/uploads/{id}"
  std::uint64_t size = 0;
  int fd = -1;  // open for reading; rewound here, closed by the caller
  TransferProgress& progress;
  std::string_view revision;
};

std::expected<void, std::string> upload_part(const TransferInput& input,
                                             const ProgressReport& report);
std::expected<void, std::string> upload_part_from_board(const TransferInput& input,
                                                        ProgressText& text);
std::expected<void, std::string> upload_part_from_library(const TransferInput& input,
                                                          ProgressText& text,
                                                          std::string_view prefix);

}  // namespace control::materials
