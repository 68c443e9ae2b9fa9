/*
 * Builds a lesson's row in the course page: title, start and state, the buttons that fit, and the
 * recordings when they have been opened. Which buttons appear follows from the lesson's status,
 * the root's clock and whether the signed-in user teaches the course. Presses go back to the root,
 * and the opened recordings are read from the courses page, so the row itself remembers nothing
 * between renders.
 */
#include "desktop/product/lesson_row.hpp"

#include "core/base/rfc3339.hpp"
#include "desktop/product/held_board_entry.hpp"
#include "desktop/product/recording_part_button.hpp"
#include "desktop/product/widgets.hpp"
#include "desktop/product/zoned_start.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace product::schedule {

namespace ui = workspace::ui;
using gui::px;
using gui::rems;
using Cx = ProductRoot::Cx;

namespace {

// A plain or filled text button, dimmed and inert while a task runs.
template <class F>
gui::Div row_button(const ProductRoot& root, std::string id, const char* label, bool filled, Cx& cx,
                    F handler) {
  // `busy` is read twice: at drawing for the dimmed look, and at the press because a task may have
  // started since.
  gui::Div b =
      ui::text_button(std::move(id), label, filled, cx,
                      [handler = std::move(handler)](ProductRoot& r, gui::Window&, Cx& c) mutable {
                        if (!r.busy) handler(r, c);
                      });
  if (root.busy) b.opacity(home::kDisabledOpacity).cursor(gui::Cursor::Arrow);
  return b;
}

}  // namespace

bool lesson_held(const control::Lesson& lesson) {
  return lesson.status == "ended";
}

// An ended lesson counts as started whatever its start time says, and a status other than "ended"
// or "scheduled" never does. A scheduled one must be strictly past its start: with a start at
// second 1000, 1000 gives false and 1001 true. A start that can't be parsed gives false.
bool lesson_started(const control::Lesson& lesson, std::int64_t now_unix_seconds) {
  if (lesson_held(lesson)) return true;
  if (lesson.status != "scheduled") return false;
  const auto starts = base::rfc3339::parse(lesson.starts_at);
  return starts && starts->seconds < now_unix_seconds;
}

// Looks only in the root's loaded courses. With nobody signed in, or the course not among them,
// the answer is false and the row goes without its teacher buttons.
bool teaches_course(const ProductRoot& root, const std::string& course_id) {
  const auto* user = root.user();
  if (!user) return false;
  for (const auto& course : root.courses())
    if (course.id == course_id)
      return std::ranges::find(course.teacher_ids, user->id) != course.teacher_ids.end();
  return false;
}

// Keeps the list's order and passes each recording's zero-based position to its button.
std::vector<gui::AnyElement> recording_buttons(ProductRoot& root, const LessonRecordings& opened,
                                               Cx& cx) {
  std::vector<gui::AnyElement> out;
  for (std::size_t i = 0; i < opened.recordings.size(); ++i)
    out.push_back(gui::into_element(
        recording_part_button(root, opened.recordings[i], i, opened.lesson_id, cx)));
  return out;
}

// Any status besides "scheduled" and "ended" is worded as cancelled.
const char* lesson_state_text(const control::Lesson& lesson) {
  if (lesson.status == "scheduled") return "已排课";
  return lesson_held(lesson) ? "已下课" : "已取消";
}

gui::Div lesson_row(ProductRoot& root, const control::Lesson& lesson, Cx& cx) {
  // The root's clock, so that "started" follows the same "now" as the rest of the page.
  const std::int64_t now = root.clock->unix_ms() / 1000;
  const bool scheduled = lesson.status == "scheduled";
  const bool teacher = teaches_course(root, lesson.course_id);

  gui::Div line = ui::row().gap(rems(1)).padding_y(rems(1));
  line.child(
      ui::column()
          .flex_1()
          .gap(rems(0.5f))
          .child(ui::text_string(lesson.title, 16, ui::palette::kInk))
          .child(ui::text_string(schedule::zoned_start_text(lesson.starts_at, lesson.time_zone), 13,
                                 ui::palette::kMuted))
          .child(ui::text_string(lesson.time_zone + "\u3000" + lesson_state_text(lesson), 12,
                                 ui::palette::kMuted)));
  // The handler takes copies of the lesson and the teacher flag as they were at this render, since
  // the reference passed in may not live until the press.
  if (scheduled)
    line.child(row_button(root, "enter-" + lesson.id, "进入课堂", true, cx,
                          [row = ListedLesson{lesson, teacher}](ProductRoot& r, Cx& c) {
                            r.enter_listed_lesson(row, c);
                          }));
  // A scheduled lesson past its start gets this button as well, so it can stand beside the enter
  // button.
  if (lesson_started(lesson, now))
    line.child(
        row_button(root, "replay-" + lesson.id, "回放", false, cx,
                   [id = lesson.id](ProductRoot& r, Cx& c) { r.open_lesson_recordings(id, c); }));
  if (lesson_held(lesson))
    line.child(held_board_button(root, "board-" + lesson.id, lesson.id, lesson.title, cx));
  // Editing depends on the teacher alone and is offered in every status, while cancelling below
  // also needs the lesson to be still scheduled.
  if (teacher)
    line.child(row_button(root, "edit-" + lesson.id, "编辑", false, cx,
                          [lesson](ProductRoot& r, Cx& c) { r.edit_lesson(lesson, c); }));
  if (teacher && scheduled)
    line.child(row_button(root, "cancel-" + lesson.id, "取消课次", false, cx,
                          [lesson](ProductRoot& r, Cx& c) { r.request_cancel_lesson(lesson, c); }));

  gui::Div block = ui::column()
                       .id("lesson-" + lesson.id)
                       .border_b(1)
                       .border_color(ui::color(ui::palette::kLine))
                       .child(std::move(line));
  // The page holds the recordings of one lesson at a time, so the id check puts them under the
  // right row and opening another lesson's moves them there.
  const std::optional<LessonRecordings>& listed = cx.read(root.courses_page).lesson_recordings;
  if (listed && listed->lesson_id == lesson.id) {
    // An empty list means the recordings were opened and there are none, which earns the
    // explanation. A lesson whose recordings aren't opened shows nothing here.
    if (listed->recordings.empty())
      block.child(
          ui::text("这节课还没有录像。老师下课后，录像会自动上传。", 12, ui::palette::kMuted)
              .pb(rems(1)));
    else
      block.child(ui::row()
                      .flex_wrap()
                      .gap(rems(0.5f))
                      .pb(rems(1))
                      .children(recording_buttons(root, *listed, cx)));
  }
  return block;
}

}  // namespace product::schedule
