#pragma once
// The upload task: one job's requests submitted in order, then the scene read back. Runs on the
// background executor with its own copies; touches no view state.
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/control/room/room_client.hpp"
#include "desktop/cloud_scene/ink/sync.hpp"

namespace cloud_scene::ink {

// The three document calls the task makes; over a room handle, or scripted.
struct Submitter {
  std::function<std::expected<Json, std::string>(std::string_view path, Json body)> submit;
  std::function<std::expected<Json, std::string>(const Uuid& id)> read_ink;
  std::function<std::expected<Json, std::string>()> read_scene;

  static Submitter of(control::room::RoomHandle handle);
};

UploadResult run_upload(const Submitter& submitter, const InkJob& job,
                        const std::optional<std::vector<InkJob>>& steps);

}  // namespace cloud_scene::ink
