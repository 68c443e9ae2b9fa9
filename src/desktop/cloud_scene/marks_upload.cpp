// Literacy marks recorded on this machine go to the service in the background: one upload at a
// time, a start meanwhile served at once, a retry every 20 s while marks wait.
#include <fmt/format.h>

#include "core/literacy/marks_file.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"

namespace cloud_scene {

namespace {

constexpr std::chrono::seconds kMarksRetry{20};

literacy::UploadSummary upload(const std::filesystem::path& given, const control::ControlClient& client,
                               const std::string& tenant) {
  std::filesystem::path path = given;
  if (path.empty()) {
    auto own = literacy::marks_path();
    if (!own) return literacy::UploadSummary{own.error(), 0, 0, 0};
    path = *own;
  }
  return literacy::upload_pending(literacy::MarksFile(path), client, tenant);
}

// Uploads until nothing waits, every 20 s while marks are left; held by the scene, so a retry
// still waiting goes with it.
gui::Task<void> marks_upload_task(gui::WeakEntity<CloudScene> weak, gui::App& app, std::filesystem::path file,
                                  control::ControlClient client, std::string tenant) {
  for (;;) {
    gui::Task<literacy::UploadSummary> job =
        app.background().spawn([file, client, tenant] { return upload(file, client, tenant); });
    const auto result = co_await job;
    const auto next =
        weak.update(app, [&](CloudScene& s, CloudScene::Cx& cx) { return s.finish_marks_upload(result, cx); });
    if (!next) co_return;
    const auto [again, pending] = *next;
    if (!again && !pending) co_return;
    if (!again) co_await app.foreground().timer(kMarksRetry);
    const auto go = weak.update(app, [](CloudScene& s, CloudScene::Cx&) {
      if (!s.room || s.marks_in_flight) return false;
      s.marks_in_flight = true;
      ++s.marks_uploads_started;
      return true;
    });
    if (!go || !*go) co_return;
  }
}

}  // namespace

void CloudScene::start_marks_upload(Cx& cx) {
  if (!room) return;
  if (marks_in_flight) {
    marks_again = true;
    return;
  }
  marks_in_flight = true;
  ++marks_uploads_started;
  // A task waiting for its retry goes: this one uploads at once.
  marks_task_ = cx.spawn([file = marks_file, client = room->control, tenant = room->tenant](
                             gui::WeakEntity<CloudScene> weak, gui::App& app) {
    return marks_upload_task(weak, app, file, client, tenant);
  });
}

std::pair<bool, bool> CloudScene::finish_marks_upload(const literacy::UploadSummary& result, Cx& cx) {
  marks_in_flight = false;
  marks_uploaded += result.uploaded;
  marks_pending = result.remaining;
  if (result.dropped > 0) marks_notice = fmt::format("{} 条识字记录服务器不收，已放弃", result.dropped);
  const std::pair answer{marks_again, result.remaining > 0};
  marks_again = false;
  cx.notify();
  return answer;
}

}  // namespace cloud_scene
