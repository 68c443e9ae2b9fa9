#pragma once
// The blocking jobs of the shared board view, run on the background executor with copies: one
// shared-object operation with its answer, the course's library, and publishing the lesson's
// preparation with the read of the published version.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/clock.hpp"
#include "core/base/json.hpp"
#include "core/control/control_client.hpp"
#include "core/control/materials/library.hpp"
#include "core/control/room/room_client.hpp"
#include "core/control/scene_replica/replica.hpp"
#include "core/model/preparation_snapshot.hpp"

namespace cloud_scene {

struct ObjectOperation {
  control::room::RoomHandle room;
  control::scene_replica::Job job;
  std::optional<std::uint64_t> duration_ms;  // a playback's video length
};

struct OperationResult {
  std::expected<base::json::Json, std::string> outcome;
  std::optional<base::json::Json> scene;  // after a failure or a playback
  bool removed = false;
};

inline constexpr std::string_view kBadMaterialText = "服务器返回的素材无效";
inline constexpr std::string_view kOtherSourceText = "服务器返回的对象来源不符";
inline constexpr std::string_view kBadPreparationText = "备课编号无效";
inline constexpr std::string_view kBadSnapshotText = "备课版本编号无效";

// The position a playback sends: the stored one, advanced while playing by the whole
// milliseconds since it was taken (saturating), and at most the duration.
std::uint64_t playback_position(const control::scene_replica::PlaybackIntent& playback,
                                std::optional<std::uint64_t> duration_ms, std::int64_t now_ms);

OperationResult send_object_operation(const ObjectOperation& operation,
                                      const base::Clock& time = base::system_clock());

std::expected<control::materials::CourseLibrary, std::string> fetch_course_library(
    const control::ControlClient& client, std::string_view tenant, std::string_view course_id);
// GET "preparation-snapshots/{id}" on the asset service.
std::expected<model::preparation_snapshot::Snapshot, std::string> fetch_preparation_snapshot(
    const control::ControlClient& client, std::string_view tenant, std::string_view snapshot_id);
// Reads the preparation, publishes it at the revision read and reads the published version.
std::expected<std::vector<model::preparation_snapshot::Item>, std::string>
publish_lesson_preparation(const control::ControlClient& client, std::string_view tenant,
                           std::string_view preparation_id);

}  // namespace cloud_scene
