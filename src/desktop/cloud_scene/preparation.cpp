// The lesson preparation in a class: the course's lesson.preparations listed, one pinned
// (published and read back as the version the board inserts from), the newest pinned by itself
// once.
#include "core/base/rfc3339.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/cloud_scene/operations.hpp"
#include "desktop/cloud_scene/share.hpp"

namespace cloud_scene {

namespace {

constexpr std::string_view kLoadingText = "正在读取本课备课…";
constexpr std::string_view kLoadedText = "打开备课后，可拖入或点击插入课件";
constexpr std::string_view kPinningText = "正在固定本次使用的备课版本…";
constexpr std::string_view kPinnedText = "已固定备课版本 · 拖入白板即与学生共享";

// Reads the preparation, publishes what was read and then loads the published version's materials
// with their stages. The first error ends the job, so a result always holds both parts. It blocks,
// so pin_task runs it in the background.
std::expected<PinnedVersion, std::string> pin_job(const RoomHandle& room, const std::string& id) {
  auto preparation = control::materials::get_preparation(room.control, room.tenant, id);
  if (!preparation) return std::unexpected(preparation.error());
  auto published = control::materials::publish_preparation(room.control, room.tenant, *preparation);
  if (!published) return std::unexpected(published.error());
  auto version = class_materials(room, *published);
  if (!version) return std::unexpected(version.error());
  return PinnedVersion{std::move(version->first), std::move(version->second)};
}

// Fetches the library on the background executor with copies of the room and course, then hands
// the answer back through the weak handle.
gui::Task<void> preparation_load_task(gui::WeakEntity<CloudScene> weak, gui::App& app,
                                      RoomHandle room, std::string course) {
  gui::Task<std::expected<control::materials::CourseLibrary, std::string>> job =
      app.background().spawn(
          [room, course] { return fetch_course_library(room.control, room.tenant, course); });
  auto answer = co_await job;
  (void)weak.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
    s.finish_preparation_load(std::move(answer), cx);
  });
}

// The title travels with the task because the pin's answer holds only items and stages.
gui::Task<void> pin_task(gui::WeakEntity<CloudScene> weak, gui::App& app, RoomHandle room,
                         std::string id, std::string title) {
  gui::Task<std::expected<PinnedVersion, std::string>> job =
      app.background().spawn([room, id] { return pin_job(room, id); });
  auto answer = co_await job;
  (void)weak.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
    s.finish_pin(std::move(title), std::move(answer), cx);
  });
}

}  // namespace

void CloudScene::load_lesson_preparation(Cx& cx) {
  // Loading and pinning share this one busy flag, so neither starts while the other runs. Each
  // finishing step must clear it on success and on failure.
  if (lesson.preparation_busy || !teacher || !room) return;
  lesson.preparation_busy = true;
  status_text = kLoadingText;
  lesson.preparation_error.clear();
  cx.spawn([room = *room, course = course_id](gui::WeakEntity<CloudScene> weak, gui::App& app) {
      return preparation_load_task(weak, app, room, course);
    }).detach();
  cx.notify();
}

void CloudScene::finish_preparation_load(
    std::expected<control::materials::CourseLibrary, std::string> answer, Cx& cx) {
  // Must be cleared before auto_pin_preparation below, because pin_preparation_version returns at
  // once while the flag is set.
  lesson.preparation_busy = false;
  if (!answer) {
    lesson.preparation_error = std::move(answer.error());
    // The loading line would otherwise stay, a failure shown as work in progress.
    if (status_text == kLoadingText) status_text.clear();
  } else {
    // Stored first, since the automatic pin chooses from this list and looks up the title in it.
    // The status is also set before that call, which may replace it with the pinning text.
    lesson.preparations = std::move(answer->preparations);
    status_text = kLoadedText;
    auto_pin_preparation(cx);
  }
  cx.notify();
}

// One pass that keeps the best entry so far. With A at 10:00, B unreadable and C at 10:00, A is
// taken first, B is passed over because A has a time, and C replaces A on the tie. If no time can
// be read, the last candidate wins.
std::optional<std::string> newest_preparation(
    const std::vector<control::materials::Summary>& list) {
  const control::materials::Summary* chosen = nullptr;
  std::optional<std::int64_t> chosen_at;
  for (const auto& p : list) {
    // Entries with this title are never candidates, so a list holding nothing else gives no
    // result.
    if (p.title == kClassImportTitle) continue;
    const auto at = base::rfc3339::parse_ms(p.updated_at);
    // Later in the list wins a tie; an unreadable time is earlier than every readable one.
    if (!chosen || (at && (!chosen_at || *at >= *chosen_at)) || (!at && !chosen_at)) {
      chosen = &p;
      chosen_at = at;
    }
  }
  if (!chosen) return std::nullopt;
  return chosen->id;
}

void CloudScene::auto_pin_preparation(Cx& cx) {
  // Pins by itself only while stages are tracked, and only if nothing is pinned and no automatic
  // pin was started before.
  if (!lesson.stage_tracking || lesson.auto_pin_done || !lesson.pinned_items.empty()) return;
  auto chosen = newest_preparation(lesson.preparations);
  // The flag below stays unset when there is no candidate, so a later load can still pin one.
  if (!chosen) return;
  // Set when the pin is started, not when it succeeds, so a failed automatic pin is not repeated
  // by the next load.
  lesson.auto_pin_done = true;
  pin_preparation_version(std::move(*chosen), cx);
}

void CloudScene::pin_preparation_version(std::string id, Cx& cx) {
  if (lesson.preparation_busy || !room) return;
  lesson.preparation_busy = true;
  lesson.preparation_error.clear();
  status_text = kPinningText;
  // The title is looked up before the id is moved into the task; an id that is not listed gets an
  // empty title.
  const auto listed = std::ranges::find(lesson.preparations, id, &control::materials::Summary::id);
  std::string title = listed != lesson.preparations.end() ? listed->title : std::string();
  cx.spawn([room = *room, id = std::move(id), title = std::move(title)](
               gui::WeakEntity<CloudScene> weak, gui::App& app) {
      return pin_task(weak, app, room, id, title);
    }).detach();
  cx.notify();
}

void CloudScene::finish_pin(std::string title, std::expected<PinnedVersion, std::string> answer,
                            Cx& cx) {
  lesson.preparation_busy = false;
  if (!answer) {
    // The earlier pinned items, title and stages stay in place when a new pin fails.
    lesson.preparation_error = std::move(answer.error());
    // The pinning line would otherwise stay beside the error, as if the pin still ran.
    if (status_text == kPinningText) status_text = kLoadedText;
  } else {
    // Items, title and stages describe one version and are replaced together.
    lesson.pinned_items = std::move(answer->items);
    lesson.pinned_title = std::move(title);
    lesson.pinned_stages = std::move(answer->stages);
    status_text = kPinnedText;
  }
  cx.notify();
}

}  // namespace cloud_scene
