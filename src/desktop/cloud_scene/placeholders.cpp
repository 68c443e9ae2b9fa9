// Web pages and local files put on the board: a placeholder at once, the slow job in the
// background, and its end inserting the material or leaving the failure on the placeholder.
#include "core/base/utf8.hpp"
#include "core/scene/web_address.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/cloud_scene/share_jobs.hpp"

namespace cloud_scene {

namespace {

constexpr std::string_view kPageOffline = "请等待课堂连接恢复后再打开网页";
constexpr std::string_view kFileOffline = "请等待课堂连接恢复后再发送文件";
constexpr std::string_view kUnnamedFile = "本机文件";

// Waits for the save off the UI and then reports to the scene through a weak handle, so a running
// job does not keep the scene alive. The id ties the result to its placeholder.
gui::Task<void> web_page_task(gui::WeakEntity<CloudScene> weak, gui::App& app, WebLinkJob job,
                              Uuid id, std::optional<scene::Vec2> point) {
  gui::Task<std::expected<ClassMaterial, std::string>> running =
      app.background().spawn([job] { return save_web_link(job); });
  auto result = co_await running;
  (void)weak.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
    s.finish_web_page(id, std::move(result), point, cx);
  });
}

gui::Task<void> local_file_task(gui::WeakEntity<CloudScene> weak, gui::App& app, LocalFileJob job,
                                Uuid id, std::optional<scene::Vec2> point) {
  // Kept beside the job because the finishing step needs to know whether a folder or a single file
  // was sent.
  const bool is_folder = job.is_folder;
  gui::Task<std::expected<SharedLocalFile, std::string>> running =
      app.background().spawn([job] { return share_local_file(job); });
  auto result = co_await running;
  (void)weak.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
    s.finish_local_file(id, std::move(result), is_folder, point, cx);
  });
}

}  // namespace

// The progress text is a shared object: the placeholder and the job built from it hold the same
// one, so what the job writes is what the placeholder shows.
PendingInsert PendingInsert::make(const Uuid& id, std::string label, std::string_view progress) {
  PendingInsert p{id, std::move(label), std::make_shared<materials::ProgressText>(), std::nullopt};
  p.progress->text = progress;
  return p;
}

// Returns an error text when nothing was started. An empty result means only that the job is
// running; its later failure arrives through finish_web_page.
std::optional<std::string> CloudScene::insert_web_page(std::string_view address,
                                                       std::optional<scene::Vec2> point, Cx& cx) {
  // The address is parsed before the connection is checked, so a bad address is reported even
  // without a room.
  auto parsed = scene::web_address::parse(address);
  if (!parsed) return parsed.error();
  if (!room || !teacher) return std::string(kPageOffline);
  PendingInsert placeholder =
      PendingInsert::make(Uuid::new_v4(), web_page_title(*parsed), kSavingPageText);
  // Built before the placeholder is moved into the list, since it copies the label and progress
  // from it. The lesson's stage counts only once stage_since is set; until then the material is
  // filed under teach.
  WebLinkJob job{*room,
                 course_id,
                 placeholder.label,
                 *parsed,
                 placeholder.progress,
                 lesson.stage_since ? lesson.stage : model::preparation::LessonStage::teach};
  // Copied out because the placeholder is moved away on the next line.
  const Uuid id = placeholder.id;
  pending_inserts.push_back(std::move(placeholder));
  start_progress_tick(cx);
  cx.spawn([job = std::move(job), id, point](gui::WeakEntity<CloudScene> weak, gui::App& app) {
      return web_page_task(weak, app, job, id, point);
    }).detach();
  cx.notify();
  return std::nullopt;
}

// Has no return value, so a refusal is shown in the status line and no placeholder is made.
void CloudScene::send_local_file(const std::filesystem::path& path,
                                 std::optional<scene::Vec2> point, Cx& cx) {
  if (!room || !teacher) {
    status_text = kFileOffline;
    cx.notify();
    return;
  }
  // The name can be empty, as for a path ending in a separator, or not valid UTF-8; the label then
  // falls back to a fixed text.
  const std::string name = path.filename().string();
  PendingInsert placeholder = PendingInsert::make(
      Uuid::new_v4(),
      !name.empty() && base::utf8::is_valid(name) ? name : std::string(kUnnamedFile),
      kCheckingFileText);
  std::error_code ec;
  // symlink_status does not follow links, so a link to a folder is not sent as a folder. With the
  // error code, a failed lookup does not throw and counts as not a directory.
  LocalFileJob job{*room,
                   path,
                   course_id,
                   placeholder.progress,
                   placeholder.cancel,
                   std::filesystem::is_directory(std::filesystem::symlink_status(path, ec)),
                   lesson.stage_since ? lesson.stage : model::preparation::LessonStage::teach,
                   courseware_cache,
                   placeholder.transfer};
  const Uuid id = placeholder.id;
  pending_inserts.push_back(std::move(placeholder));
  start_progress_tick(cx);
  cx.spawn([job = std::move(job), id, point](gui::WeakEntity<CloudScene> weak, gui::App& app) {
      return local_file_task(weak, app, job, id, point);
    }).detach();
  cx.notify();
}

}  // namespace cloud_scene
