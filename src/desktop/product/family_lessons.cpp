/*
 * Builds the pieces shared by the pages that show a student's courses and held classes. A course
 * card combines a picture chosen by the course's place among the active ones with a line of facts
 * taken from the profile and the upcoming lessons, and a month list turns grouped held classes
 * into headings and row cards. Elements are rebuilt from the root's state on each call, and their
 * click handlers change that state later, so the handlers capture copies of what they need. The
 * root's busy flag decides whether buttons respond.
 */
#include "desktop/product/family_lessons.hpp"

#include <fmt/format.h>
#include <algorithm>

#include "desktop/product/date_texts.hpp"
#include "desktop/product/held_board_entry.hpp"
#include "desktop/product/lesson_times.hpp"
#include "desktop/product/list_rows.hpp"
#include "desktop/product/login/pictures.hpp"
#include "desktop/product/recording_parts.hpp"
#include "desktop/product/widgets.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace product {

namespace ui = workspace::ui;
using gui::px;
using gui::rems;

// The pointers refer into the caller's storage and own nothing, so the result must be dropped
// before the course list is changed or replaced.
std::vector<const control::Course*> active_courses(std::span<const control::Course> courses) {
  std::vector<const control::Course*> out;
  for (const control::Course& c : courses)
    if (c.status == "active") out.push_back(&c);
  return out;
}

// Inactive courses are skipped without being counted. With an active A, an inactive B and an
// active C, C finds `before` at 1 and gets "garden"; a fourth active course wraps round to
// "reading". A course's cover therefore shifts when an earlier one becomes active or stops being
// so. The returned pointer is to a string literal and stays valid.
const char* cover_name(std::span<const control::Course> courses, std::string_view course_id) {
  static constexpr const char* kCovers[3] = {"reading", "garden", "space"};
  std::size_t before = 0;
  for (const control::Course& c : courses) {
    if (c.status != "active") continue;
    if (c.id == course_id) return kCovers[before % 3];
    ++before;
  }
  return kCovers[0];
}

gui::Div enter_classroom_button(bool busy, gui::ElementId id, const control::Lesson& lesson,
                                ProductRoot::Cx& cx) {
  // The handler holds its own copy of the lesson because it runs after this call has returned,
  // when the reference may no longer be valid.
  gui::Div b = ui::text_button(std::move(id), "进入课堂", true, cx,
                               [busy, lesson](ProductRoot& r, gui::Window&, ProductRoot::Cx& c) {
                                 // Both flags are needed: `busy` is the state when the button was
                                 // drawn, `r.busy` the state at the click, which may have changed
                                 // since.
                                 if (busy || r.busy) return;
                                 r.enter_lesson(lesson, false, false, c);
                               })
                   .h(px(36))
                   .padding_x(px(20))
                   .flex_shrink_0()
                   .text_size(14);
  if (busy) b.opacity(0.45f).cursor(gui::Cursor::Arrow);
  return b;
}

namespace family {

// Order and count are kept, so text i belongs to teacher i even when a name is empty.
std::vector<std::string> course_teacher_names(const std::vector<model::service::Person>& teachers) {
  std::vector<std::string> out;
  out.reserve(teachers.size());
  for (const model::service::Person& t : teachers)
    out.push_back(teacher_display_name(t.display_name));
  return out;
}

// A null profile, or one with no held class of this course, falls through to the upcoming lessons.
// Three held classes give "已上 3 节课"; none held and a first lesson on 5 March gives "3月5日开课".
std::string progress_fact(const model::service::Profile* profile, std::string_view course_id,
                          std::span<const control::Lesson* const> upcoming) {
  if (profile) {
    const auto held = std::ranges::count_if(
        profile->lessons,
        [&](const model::service::HeldClass& h) { return h.course_id == course_id; });
    if (held > 0) return fmt::format("已上 {} 节课", held);
  }
  // Takes the first match in list order, so `upcoming` must be sorted by start for this to be the
  // opening date. If that start can't be parsed, the last text is returned.
  const auto first = std::ranges::find_if(
      upcoming, [&](const control::Lesson* l) { return l->course_id == course_id; });
  if (first != upcoming.end())
    if (const auto start = home::parse_local_time((*first)->starts_at))
      return format_local(*start, "%-m月%-d日") + "开课";
  return "还没有排课";
}

gui::Div course_card(ProductRoot& root, const control::Course& course,
                     const model::service::Profile* profile,
                     std::span<const control::Lesson* const> upcoming, ProductRoot::Cx& cx) {
  // Without a signed-in user the course list is not consulted and the default cover is used.
  const char* cover = root.user() ? cover_name(root.courses(), course.id) : "reading";
  const std::string teachers = course_teacher_line(profile, course.id);
  const std::string fact = progress_fact(profile, course.id, upcoming);
  gui::Div card =
      busy_aware_button(root.busy, "family-course-" + course.id, cx,
                        [id = course.id](ProductRoot& r, gui::Window&, ProductRoot::Cx& c) {
                          // The route is set and the old lesson selection dropped before the
                          // reload starts, so the page drawn after notify() is already the
                          // course's, with no lesson carried over from another one.
                          r.route = ProductRoute{ProductRoute::Page::Course, id};
                          r.selected_lesson.reset();
                          r.load_own_study_data(c);
                          c.notify();
                        })
          .p(rems(0.5f))
          .min_w(px(0))
          .flex_col()
          .items_stretch()
          .gap(rems(0.5f))
          .hover([](gui::StyleBuilder& s) { s.bg(ui::color(0xF4F7FB)); })
          .child(ui::column()
                     .id(gui::ElementId("family-cover-" + course.id))
                     .h(px(108))
                     .rounded(rems(0.375f))
                     .overflow_hidden()
                     .flex_row()
                     .justify_center()
                     // Cropped evenly at both sides whatever width the grid gives the card.
                     .child(login::picture(cx.app(), std::string(cover) + ".svg", 320, 108)))
          .child(ui::column()
                     .padding_x(rems(0.25f))
                     .gap(px(2))
                     .min_w(px(0))
                     .child(ui::text_string(course.title, 15, ui::palette::kInk)
                                .font_weight(ui::kSemibold)
                                .min_w(px(0))
                                .truncate())
                     .child(ui::text_string(join_with_dots(teachers, fact), 12, ui::palette::kMuted)
                                .min_w(px(0))
                                .truncate()));
  return card;
}

// Each group adds two elements, heading then card, so two months give four. Group order and row
// order are the caller's; nothing is sorted here, and the day part of the group's date is not
// read.
std::vector<gui::AnyElement> held_lessons_by_month(
    ProductRoot& root,
    const std::vector<
        std::pair<std::chrono::year_month_day, std::vector<model::service::HeldClass>>>& groups,
    ProductRoot::Cx& cx) {
  std::vector<gui::AnyElement> out;
  for (const auto& [month, classes] : groups) {
    out.push_back(gui::into_element(
        ui::text_string(fmt::format("{}年{}月", int(month.year()), unsigned(month.month())), 12,
                        ui::palette::kMuted)
            .mt(rems(0.75f))));
    gui::Div rows = ui::column().padding_y(rems(0.25f)).padding_x(rems(1.25f));
    for (std::size_t i = 0; i < classes.size(); ++i) {
      const model::service::HeldClass& held = classes[i];
      // Stays empty when nothing can be played; the row is still built, and the board button
      // helper receives the empty value.
      std::optional<gui::AnyElement> play;
      if (model::service::has_playable_recording(held))
        play = gui::into_element(
            busy_aware_button(root.busy, "family-held-replay-" + held.session_id, cx,
                              [held](ProductRoot& r, gui::Window&, ProductRoot::Cx& c) {
                                r.on_lesson_recordings_click(held, c);
                              })
                .flex_row()
                .items_center()
                .gap(rems(0.25f))
                .child(ui::icon("play").size(px(12)))
                .child(ui::text("回放", 12, ui::palette::kInk)));
      // Asked for on each row, and passed on empty when there is no panel to show under it.
      std::optional<gui::AnyElement> parts;
      if (auto panel = student::lesson_recordings_panel(root, held, cx))
        parts = gui::into_element(std::move(panel->mb(rems(0.75f))));
      // The fields of HistoryLesson are given by position, so their order must match its
      // declaration. The index restarts at 0 in each month's card.
      rows.child(
          lesson_row(HistoryLesson{held.started_at, held.ended_at, held.attended, held.title}, i,
                     with_held_board_button(root, held, std::move(play), cx), std::move(parts)));
    }
    out.push_back(gui::into_element(ui::card(std::move(rows))));
  }
  return out;
}

}  // namespace family
}  // namespace product
