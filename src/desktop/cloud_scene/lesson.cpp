/*
 * Keeps the class's stage and the pinned preparation in step with the service, sending requests
 * through `LessonRequests` and folding the answers back into its fields. A picked stage shows at
 * once and is counted as sent and open until `stage_changed` closes it; `stage_read` uses those
 * counts to drop reads that overlapped a change. Preparations go from `load_preparations` to
 * `preparations_loaded`, which may pin one itself, and a pin ends in `pinned`. Loading and pinning
 * share `preparation_busy`, so each answer has to be handed back before the next request can go
 * out.
 */
#include "desktop/cloud_scene/lesson.hpp"

#include <algorithm>

#include "core/base/rfc3339.hpp"
#include "core/control/local_deadline.hpp"
#include "desktop/cloud_scene/share.hpp"

namespace cloud_scene {

namespace {

constexpr std::string_view kLoadingText = "正在读取本课备课…";
constexpr std::string_view kLoadedText = "打开备课后，可拖入或点击插入课件";
constexpr std::string_view kPinningText = "正在固定本次使用的备课版本…";
constexpr std::string_view kPinnedText = "已固定备课版本 · 拖入白板即与学生共享";

}  // namespace

std::optional<std::string> newest_preparation(
    const std::vector<control::materials::Summary>& list) {
  const control::materials::Summary* chosen = nullptr;
  std::optional<std::int64_t> chosen_at;
  // With times 10:00, unreadable and 10:00 the third is chosen; when none can be read, the last in
  // the list is.
  for (const auto& p : list) {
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

void Lesson::refresh_stage(LessonRequests& requests) {
  stage_tracking = true;
  if (requests.connected()) requests.fetch_stage(stage_read_asked());
}

StageReadAsked Lesson::stage_read_asked() const {
  return {stage_changes_sent, stage_changes_open > 0};
}

bool Lesson::set_stage(model::preparation::LessonStage next, std::int64_t now_ms,
                       LessonRequests& requests) {
  if (!requests.connected() || !stage_tracking) return false;
  // Until `stage_since` is set, the stage is only the default, so picking that same stage is still
  // sent.
  if (stage_since && stage == next) return false;
  stage = next;
  stage_since = now_ms;
  ++stage_changes_sent;
  ++stage_changes_open;
  requests.change_stage(next);
  return true;
}

void Lesson::stage_read(stages::StageAnswer answer, StageReadAsked asked, const base::Clock& time) {
  // `during_change` covers a change answered before the read came back: the counts then match and
  // none is open, yet the read may hold the older stage.
  if (asked.during_change || asked.changes_sent != stage_changes_sent || stage_changes_open > 0)
    return;
  if (!answer) {
    stage_error = std::move(answer.error());
    return;
  }
  stage = answer->stage;
  stage_since = control::local_deadline(answer->started_at, answer->server_now, time);
  stage_error.clear();
}

void Lesson::stage_changed(stages::StageAnswer answer, const base::Clock& time,
                           LessonRequests& requests) {
  // The count is unsigned, so it must not go below zero.
  if (stage_changes_open > 0) --stage_changes_open;
  if (!answer) {
    // Asked after the count went down; otherwise this read would be marked as beside a change and
    // its answer dropped.
    refresh_stage(requests);
    stage_error = std::move(answer.error());
  } else if (stage_since && answer->stage == stage) {
    stage_since = control::local_deadline(answer->started_at, answer->server_now, time);
    stage_error.clear();
  }
}

bool Lesson::load_preparations(bool teacher, std::string& status, LessonRequests& requests) {
  if (preparation_busy || !teacher || !requests.connected()) return false;
  preparation_busy = true;
  status = kLoadingText;
  preparation_error.clear();
  requests.load_preparations();
  return true;
}

void Lesson::preparations_loaded(LibraryAnswer answer, std::string& status,
                                 LessonRequests& requests) {
  // Has to be cleared before `auto_pin`, because `pin` refuses while a request is running.
  preparation_busy = false;
  if (!answer) {
    preparation_error = std::move(answer.error());
    // The loading line would otherwise stay, a failure shown as work in progress.
    if (status == kLoadingText) status.clear();
    return;
  }
  preparations = std::move(answer->preparations);
  status = kLoadedText;
  auto_pin(status, requests);
}

void Lesson::auto_pin(std::string& status, LessonRequests& requests) {
  if (!stage_tracking || auto_pin_done || !pinned_items.empty()) return;
  auto chosen = newest_preparation(preparations);
  if (!chosen) return;
  // Marked before the pin is tried, so a failed one is not repeated on each reload. A list without
  // a candidate leaves it unset, and a later list can still pin.
  auto_pin_done = true;
  pin(std::move(*chosen), status, requests);
}

bool Lesson::pin(std::string id, std::string& status, LessonRequests& requests) {
  if (preparation_busy || !requests.connected()) return false;
  preparation_busy = true;
  preparation_error.clear();
  status = kPinningText;
  // An id that is not listed is still pinned, with an empty title.
  const auto listed = std::ranges::find(preparations, id, &control::materials::Summary::id);
  std::string title = listed != preparations.end() ? listed->title : std::string();
  requests.pin(std::move(id), std::move(title));
  return true;
}

void Lesson::pinned(std::string title, PinAnswer answer, std::string& status) {
  preparation_busy = false;
  if (!answer) {
    // The items of an earlier pin stay in place, so inserting can go on from them.
    preparation_error = std::move(answer.error());
    // The pinning line would otherwise stay beside the error, as if the pin still ran.
    if (status == kPinningText) status = kLoadedText;
    return;
  }
  pinned_items = std::move(answer->items);
  pinned_title = std::move(title);
  pinned_stages = std::move(answer->stages);
  status = kPinnedText;
}

}  // namespace cloud_scene
