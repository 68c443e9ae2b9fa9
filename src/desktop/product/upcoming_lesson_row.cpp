/*
 * Draws one lesson as a row of three text lines and an enter button. It first looks up the
 * lesson's course among the root's loaded courses, since both the third line and the user's role
 * depend on it, and then fixes that role in the button's click handler.
 */
#include "desktop/product/upcoming_lesson_row.hpp"

#include <algorithm>

#include "desktop/product/lesson_start_text.hpp"
#include "desktop/product/widgets.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace product::courses {

namespace ui = workspace::ui;
using gui::px;
using gui::rems;

gui::Div upcoming_lesson_row(ProductRoot& root, const control::Lesson& lesson,
                             ProductRoot::Cx& cx) {
  const control::Course* course = nullptr;
  for (const control::Course& c : root.courses())
    if (c.id == lesson.course_id) {
      course = &c;
      break;
    }
  const auto* user = root.user();
  // False without a matching course or a signed-in user, so a lesson whose course is not loaded is
  // entered as a non-teacher.
  const bool teaches =
      course && user &&
      std::ranges::find(course->teacher_ids, user->id) != course->teacher_ids.end();
  gui::Div lines =
      ui::column()
          .flex_1()
          .min_w(px(0))
          .gap(rems(0.25f))
          .child(ui::text_string(format_lesson_start(lesson.starts_at), 11, ui::palette::kAccent))
          .child(ui::text_string(lesson.title, 13, ui::palette::kInk).min_w(px(0)).truncate())
          .child(ui::text_string(course ? course->title : std::string(), 11, ui::palette::kMuted)
                     .min_w(px(0))
                     .truncate());
  // Lesson and role are captured by value because the click comes after this function has
  // returned.
  gui::Div enter =
      gated_text_button(root, "todo-enter-" + lesson.id, "进入教室", true, cx,
                        [lesson, teaches](ProductRoot& r, gui::Window&, ProductRoot::Cx& c) {
                          r.enter_lesson(lesson, teaches, teaches, c);
                        });
  return ui::row()
      .id("todo-" + lesson.id)
      .p(rems(0.75f))
      .gap(rems(0.75f))
      .bg(ui::color(ui::palette::kWhite))
      .border(1)
      .border_color(ui::color(ui::palette::kLine))
      .rounded(rems(0.5f))
      .child(std::move(lines))
      .child(std::move(enter).self_center());
}

}  // namespace product::courses
