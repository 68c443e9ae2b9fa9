/*
 * Runs the board's blocking service calls and turns their answers into values or error texts. An
 * object operation picks its call by job kind and may read the whole scene afterwards, so that the
 * caller gets the current state along with the outcome. The preparation functions chain reads and
 * a publish, and stop at the first error.
 */
#include "desktop/cloud_scene/operations.hpp"

#include <algorithm>
#include <limits>

#include "core/base/uuid.hpp"
#include "core/control/materials/paths.hpp"
#include "core/control/scene/materials.hpp"
#include "core/control/scene/objects.hpp"
#include "core/model/board.hpp"

namespace cloud_scene {

namespace {

using base::json::Json;
using control::scene_replica::JobKind;
using model::board::Source;

// Picks the collection that a move or removal is addressed to: live sources go to live_video,
// every other source to material.
control::scene::ObjectKind collection(const Source& source) {
  return std::holds_alternative<Source::Live>(source.value) ? control::scene::ObjectKind::live_video
                                                            : control::scene::ObjectKind::material;
}

// An absent placement is sent as an explicit JSON null.
Json placement_or_null(const std::optional<model::board::Placement>& placement) {
  return placement ? placement->serialize() : Json(nullptr);
}

// The add's answer must be the object asked for: its id and the same source.
std::expected<Json, std::string> check_added(Json answer, const control::scene_replica::Job& job) {
  if (!answer.is_object()) return std::unexpected(std::string(kBadMaterialText));
  auto material = model::board::Material::visit_map(answer);
  if (!material) return std::unexpected(std::string(kBadMaterialText));
  // The id alone is not enough: an answer with the right id but another source is refused too,
  // with its own text.
  if (material->id != job.id || !(material->source == job.source))
    return std::unexpected(std::string(kOtherSourceText));
  return answer;
}

}  // namespace

// For example, a video stored as playing at 5000 ms, taken at clock 1000 and asked for at 3500,
// gives 5000 + 2500 = 7500; with a duration of 6000 it gives 6000. Both times must come from the
// same clock.
std::uint64_t playback_position(const control::scene_replica::PlaybackIntent& playback,
                                std::optional<std::uint64_t> duration_ms, std::int64_t now_ms) {
  std::uint64_t position = playback.position_ms;
  // A clock reading at or before the stored one adds nothing, which also keeps the difference
  // positive for the unsigned cast.
  if (playback.playing && now_ms > playback.at) {
    const auto elapsed = static_cast<std::uint64_t>(now_ms - playback.at);
    // Compares with the room left below the maximum, because the sum itself could wrap round to a
    // small position.
    position = elapsed > std::numeric_limits<std::uint64_t>::max() - position
                   ? std::numeric_limits<std::uint64_t>::max()
                   : position + elapsed;
  }
  return duration_ms ? std::min(position, *duration_ms) : position;
}

OperationResult send_object_operation(const ObjectOperation& operation, const base::Clock& time) {
  const auto& job = operation.job;
  const auto& room = operation.room;
  // The outcome starts as an empty error, and the case that runs replaces it.
  OperationResult result{std::unexpected(std::string()), std::nullopt, false};
  switch (job.kind) {
    case JobKind::Move:
      result.outcome = control::scene::set_placement(
          room, collection(job.source), job.id, job.expected, placement_or_null(job.placement));
      break;
    case JobKind::Remove:
      result.outcome =
          control::scene::remove_object(room, collection(job.source), job.id, job.expected);
      // Set whether or not the removal succeeded: it tells the kind of job, so success must be
      // read from the outcome.
      result.removed = true;
      break;
    // The position is worked out here, at sending, so time the job spent waiting still counts for
    // a playing video.
    case JobKind::Playback:
      result.outcome = control::scene::set_playback(
          room, job.id, job.expected, job.playback.playing,
          playback_position(job.playback, operation.duration_ms, time.steady_ms()));
      break;
    case JobKind::Minimize:
      result.outcome = control::scene::minimize_material(room, job.id, job.expected, job.minimize);
      break;
    case JobKind::Insert:
      result.outcome = control::scene::add_from_preparation(
          room, job.source, job.id, placement_or_null(job.placement), job.expected);
      // An answer that fails this check becomes a failed outcome, and so also leads to the scene
      // read below.
      if (result.outcome) result.outcome = check_added(std::move(*result.outcome), job);
      break;
  }
  if (!result.outcome || job.kind == JobKind::Playback) {
    // If this read fails, its error is dropped and the scene stays empty; the operation's own
    // outcome is unchanged.
    if (auto scene = control::scene::read_scene(room)) result.scene = std::move(*scene);
  }
  return result;
}

std::expected<control::materials::CourseLibrary, std::string> fetch_course_library(
    const control::ControlClient& client, std::string_view tenant, std::string_view course_id) {
  return control::materials::list_course_library(client, tenant, course_id);
}

std::expected<model::preparation_snapshot::Snapshot, std::string> fetch_preparation_snapshot(
    const control::ControlClient& client, std::string_view tenant, std::string_view snapshot_id) {
  // The id must parse as a UUID before it becomes part of a request path.
  if (!base::Uuid::parse(snapshot_id)) return std::unexpected(std::string(kBadSnapshotText));
  auto path = control::materials::asset_path(
      tenant, "preparation-snapshots/" + control::materials::segment(snapshot_id));
  if (!path) return std::unexpected(path.error());
  return client.request<model::preparation_snapshot::Snapshot>("GET", *path, std::nullopt);
}

std::expected<std::vector<model::preparation_snapshot::Item>, std::string>
publish_lesson_preparation(const control::ControlClient& client, std::string_view tenant,
                           std::string_view preparation_id) {
  if (!base::Uuid::parse(preparation_id)) return std::unexpected(std::string(kBadPreparationText));
  auto preparation = control::materials::get_preparation(client, tenant, preparation_id);
  if (!preparation) return std::unexpected(preparation.error());
  auto published = control::materials::publish_preparation(client, tenant, *preparation);
  if (!published) return std::unexpected(published.error());
  // A failure here is returned as an error although the publish before it has already succeeded.
  auto snapshot = fetch_preparation_snapshot(client, tenant, *published);
  if (!snapshot) return std::unexpected(snapshot.error());
  return std::move(snapshot->items);
}

}  // namespace cloud_scene
