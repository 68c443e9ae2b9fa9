/*
 * Carries out one job through three replaceable calls and gathers the outcome in an
 * `UploadResult`. A read job fetches points and returns at once; other jobs end with a re-read of
 * the scene, after their submissions if they have some.
 */
#include "desktop/cloud_scene/ink/upload.hpp"

#include <memory>

#include "core/control/scene/objects.hpp"

namespace cloud_scene::ink {

Submitter Submitter::of(control::room::RoomHandle handle) {
  // The three closures share one handle, which lives as long as a copy of any of them.
  auto room = std::make_shared<const control::room::RoomHandle>(std::move(handle));
  return Submitter{
      [room](std::string_view path, Json body) {
        return control::scene::submit(*room, path, std::move(body));
      },
      [room](const Uuid& id) { return control::scene::read_ink(*room, id); },
      [room] { return control::scene::read_scene(*room); },
  };
}

UploadResult run_upload(const Submitter& submitter, const InkJob& job,
                        const std::optional<std::vector<InkJob>>& steps) {
  UploadResult result;
  result.scene = nullptr;
  if (const auto* read = job.as<ReadJob>()) {
    for (const Uuid& id : read->ids) {
      auto content = submitter.read_ink(id);
      if (content)
        result.contents.push_back({id, std::move(*content), {}});
      else
        result.contents.push_back({id, std::nullopt, std::move(content.error())});
    }
    return result;
  }
  if (!job.is<RefreshJob>()) {
    const std::vector<InkJob> single{job};
    // The first refusal ends the loop: if the second of three steps fails, `answers` holds one
    // reply and the third is not sent.
    for (const InkJob& step : steps ? *steps : single) {
      Request request = step.request();
      auto reply = submitter.submit(request.path, std::move(request.body));
      if (!reply) {
        result.error = std::move(reply.error());
        break;
      }
      result.answers.push_back(std::move(*reply));
    }
  }
  // Read even after a refusal, since earlier steps may have landed. A failed read is an error only
  // for a refresh, which has no other result.
  auto scene = submitter.read_scene();
  if (scene)
    result.scene = std::move(*scene);
  else if (job.is<RefreshJob>())
    result.error = std::move(scene.error());
  return result;
}

}  // namespace cloud_scene::ink
