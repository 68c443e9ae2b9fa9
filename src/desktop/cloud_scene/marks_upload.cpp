// Literacy marks recorded on this machine go to the service in the background: one upload at a
// time, a start meanwhile served at once, a retry every 20 s while marks wait.
#include <fmt/format.h>

#include "core/literacy/marks.hpp"
#include "core/literacy/marks_file.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"

namespace cloud_scene {

namespace {

constexpr std::chrono::seconds kMarksRetry{20};

constexpr std::string_view kUnreadableMark = "这份课件的记录不能上传，请更新课件";
constexpr std::string_view kSeveralStudents =
    "课堂里有几个学生，记录没有上传：测完在成绩单复制记录，贴到官网";

// The scene's marks file, or this user's own when it names none.
std::expected<std::filesystem::path, std::string> marks_file_path(
    const std::filesystem::path& given) {
  if (!given.empty()) return given;
  return literacy::marks_path();
}

literacy::UploadSummary upload(const std::filesystem::path& given,
                               const control::ControlClient& client, const std::string& tenant) {
  const auto path = marks_file_path(given);
  if (!path) return literacy::UploadSummary{path.error(), 0, 0, 0};
  return literacy::upload_pending(literacy::MarksFile(*path), client, tenant);
}

// Keeps the mark in the file; the number of the tenant's marks waiting afterwards.
std::expected<std::size_t, std::string> record(const std::filesystem::path& given,
                                               const model::service::Pending& entry) {
  const auto path = marks_file_path(given);
  if (!path) return std::unexpected(path.error());
  const literacy::MarksFile file(*path);
  if (auto kept = literacy::record_mark(file, entry); !kept) return std::unexpected(kept.error());
  return literacy::pending_count(file, entry.tenant);
}

gui::Task<void> record_task(gui::WeakEntity<CloudScene> weak, gui::App& app,
                            std::filesystem::path file, model::service::Pending entry) {
  gui::Task<std::expected<std::size_t, std::string>> job =
      app.background().spawn([file, entry] { return record(file, entry); });
  auto pending = co_await job;
  (void)weak.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
    s.finish_literacy_record(std::move(pending), cx);
  });
}

// Uploads until nothing waits, every 20 s while marks are left; held by the scene, so a retry
// still waiting goes with it.
gui::Task<void> marks_upload_task(gui::WeakEntity<CloudScene> weak, gui::App& app,
                                  std::filesystem::path file, control::ControlClient client,
                                  std::string tenant) {
  for (;;) {
    gui::Task<literacy::UploadSummary> job =
        app.background().spawn([file, client, tenant] { return upload(file, client, tenant); });
    const auto result = co_await job;
    const auto next = weak.update(
        app, [&](CloudScene& s, CloudScene::Cx& cx) { return s.finish_marks_upload(result, cx); });
    if (!next) co_return;
    const auto [again, pending] = *next;
    if (!again && !pending) co_return;
    if (!again) co_await app.foreground().timer(kMarksRetry);
    const auto go = weak.update(app, [](CloudScene& s, CloudScene::Cx&) {
      if (!s.room || s.marks.in_flight) return false;
      s.marks.in_flight = true;
      ++s.marks.uploads_started;
      return true;
    });
    if (!go || !*go) co_return;
  }
}

// Marks a class before this one left waiting start their upload; the file is read off the UI
// thread.
gui::Task<void> marks_scan_task(gui::WeakEntity<CloudScene> weak, gui::App& app,
                                std::filesystem::path file, std::string tenant) {
  gui::Task<bool> job = app.background().spawn([file, tenant] {
    const auto path = marks_file_path(file);
    return path && literacy::pending_count(literacy::MarksFile(*path), tenant) > 0;
  });
  if (!co_await job) co_return;
  (void)weak.update(app, [](CloudScene& s, CloudScene::Cx& cx) { s.start_marks_upload(cx); });
}

}  // namespace

void CloudScene::scan_pending_marks(Cx& cx) {
  if (!room || marks.scan_done) return;
  marks.scan_done = true;
  cx.spawn([file = marks.file, tenant = room->tenant](gui::WeakEntity<CloudScene> weak,
                                                      gui::App& app) {
      return marks_scan_task(weak, app, file, tenant);
    }).detach();
}

void CloudScene::start_marks_upload(Cx& cx) {
  if (!room) return;
  if (marks.in_flight) {
    marks.again = true;
    return;
  }
  marks.in_flight = true;
  ++marks.uploads_started;
  // A task waiting for its retry goes: this one uploads at once.
  marks_task_ = cx.spawn([file = marks.file, client = room->control, tenant = room->tenant](
                             gui::WeakEntity<CloudScene> weak, gui::App& app) {
    return marks_upload_task(weak, app, file, client, tenant);
  });
}

void CloudScene::record_literacy_mark(const Uuid& object, const Json& data, Cx& cx) {
  if (!room || !is_courseware_controller()) return;
  marks.literacy_active = true;
  marks.literacy_courseware = object;
  cx.notify();
  const auto mark = literacy::mark_from_page_json(data);
  const std::span<const Json> participants =
      courseware.participants.is_array()
          ? std::span<const Json>(courseware.participants.get_ref<const Json::array_t&>())
          : std::span<const Json>();
  const auto student = literacy::marks_student(participants);
  if (!mark) {
    marks.notice = kUnreadableMark;
    return;
  }
  if (!student) {
    marks.notice = kSeveralStudents;
    return;
  }
  model::service::Pending entry;
  entry.tenant = room->tenant;
  entry.student = *student;
  entry.started_at = mark->started_at;
  entry.shuffled = mark->shuffled;
  entry.mark = mark->mark;
  // The file's read-modify-write takes its lock: off the UI thread.
  cx.spawn([file = marks.file, entry = std::move(entry)](gui::WeakEntity<CloudScene> weak,
                                                         gui::App& app) {
      return record_task(weak, app, file, entry);
    }).detach();
}

void CloudScene::finish_literacy_record(std::expected<std::size_t, std::string> pending, Cx& cx) {
  if (!pending) {
    marks.notice = pending.error();
  } else {
    marks.notice.clear();
    marks.pending = *pending;
  }
  cx.notify();
  start_marks_upload(cx);
}

std::pair<bool, bool> CloudScene::finish_marks_upload(const literacy::UploadSummary& result,
                                                      Cx& cx) {
  marks.in_flight = false;
  marks.uploaded += result.uploaded;
  marks.pending = result.remaining;
  if (result.dropped > 0)
    marks.notice = fmt::format("{} 条识字记录服务器不收，已放弃", result.dropped);
  const std::pair answer{marks.again, result.remaining > 0};
  marks.again = false;
  cx.notify();
  return answer;
}

}  // namespace cloud_scene
