// Entering a lesson or the studio's free board: never over an open class, never with a call of
// an earlier class still running, and always with a "class-entering" record first.
#include "desktop/check_support/fault_points.hpp"
#include "desktop/native/window_handle.hpp"
#include "desktop/product/product_root.hpp"
#include "desktop/product/works.hpp"

namespace product {

std::optional<ClassEntryContext> ProductRoot::class_entry_context(Cx& cx) {
  if (class_window && !PELU_FAULT("class-window-twice")) {
    native::show_window(*class_window, cx.app());
    return std::nullopt;
  }
  // A whole phase above zero is a call under way; a fractional or missing one is none.
  if (cx.read(media_session).phase() > 0)
    cx.update(media_session, [](call_session::MediaSession& m, call_session::MediaSession::Cx& c) {
      m.leave(__FILE__, __LINE__, c);
    });
  if (!client || !user() || !tenant_id()) return std::nullopt;
  return ClassEntryContext{*client, *tenant_id(), device_id};
}

void ProductRoot::enter_lesson(control::Lesson lesson, bool as_teacher, bool check_preparation,
                               Cx& cx) {
  auto context = class_entry_context(cx);
  if (!context) return;
  record_event("class-entering", Json{{"lessonId", lesson.id}, {"teacher", as_teacher}});
  run_task(
      "正在进入课堂…",
      [open = realtime_opener, context = std::move(*context), lesson = std::move(lesson),
       as_teacher, check_preparation] {
        return lesson_entry_work(open, context.client, context.studio, lesson, as_teacher,
                                 check_preparation, context.device_id);
      },
      cx);
}

void ProductRoot::open_free_board(Cx& cx) {
  auto context = class_entry_context(cx);
  if (!context) return;
  record_event("class-entering", Json{{"freeBoard", true}});
  run_task(
      "正在打开自由白板…",
      [open = realtime_opener, context = std::move(*context)] {
        return free_board_work(open, context.client, context.studio, context.device_id);
      },
      cx);
}

}  // namespace product
