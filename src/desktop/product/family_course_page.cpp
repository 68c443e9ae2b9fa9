// A student's page of one course: its picture, title and teachers, the course's next lesson with
// "进入课堂", and the classes already held, month by month.
#include <fmt/format.h>
#include <algorithm>

#include "desktop/product/date_texts.hpp"
#include "desktop/product/family_back_header.hpp"
#include "desktop/product/family_lessons.hpp"
#include "desktop/product/lesson_times.hpp"
#include "desktop/product/login/pictures.hpp"
#include "desktop/product/row_blocks.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace product {

namespace ui = workspace::ui;
using gui::px;
using gui::rems;
using model::service::HeldClass;
using model::service::Profile;

namespace {

// The root's own course list wins over the profile's, so a title found in both comes from the
// first. A course missing from both still gets a readable heading, and an empty title in a list is
// returned as it stands.
std::string course_title_of(std::span<const control::Course> courses, const Profile* profile,
                            std::string_view id) {
  for (const control::Course& c : courses)
    if (c.id == id) return c.title;
  if (profile)
    for (const auto& c : profile->courses)
      if (c.id == id) return c.title;
  return "课程不可用";
}

// Shows the first upcoming lesson of the course in the order the root gives, without sorting here.
// The card keeps the same element id whether or not there is a lesson.
gui::Div next_lesson_card(ProductRoot& root, std::string_view course_id,
                          const std::string& course_title, ProductRoot::Cx& cx) {
  const auto upcoming = root.upcoming_lessons();
  const auto first = std::ranges::find_if(
      upcoming, [&](const control::Lesson* l) { return l->course_id == course_id; });
  // Both times stay unset when the course has no upcoming lesson, and either may stay unset when
  // its text cannot be parsed. All these cases share the card below, and passing it proves that
  // first points at a lesson.
  std::optional<LocalTime> start, end;
  if (first != upcoming.end()) {
    start = home::parse_local_time((*first)->starts_at);
    end = home::parse_local_time((*first)->ends_at);
  }
  if (!start || !end)
    return padded_card(ui::column()
                           .id("family-course-next")
                           .padding_y(rems(1))
                           .child(ui::text("这门课暂时没有排课。", 13, ui::palette::kMuted)));
  const control::Lesson& lesson = **first;
  const auto day = start->date();
  std::string when;
  // A day near today is named by day_word, and where that gives nothing the weekday is used. If
  // the clock's time cannot be turned into a local one, there is no today to compare with, so the
  // weekday stands alone.
  if (const auto today = local_time_of_ms(root.clock->unix_ms()))
    when = day_word(day, today->date()).value_or(weekday_text(day));
  else
    when = weekday_text(day);
  // A lesson without a title of its own takes the course's title. The minimum width of zero lets
  // the text column shrink, so that a long title is cut short instead of pushing the button out.
  return padded_card(
      ui::row()
          .id("family-course-next")
          .padding_y(rems(0.75f))
          .items_center()
          .gap(rems(0.75f))
          .child(date_badge(unsigned(day.day()), fmt::format("{}月", unsigned(day.month())), true))
          .child(ui::column()
                     .flex_1()
                     .min_w(px(0))
                     .gap(px(2))
                     .child(ui::text_string(lesson.title.empty() ? course_title : lesson.title, 14,
                                            ui::palette::kInk)
                                .id("family-course-next-title")
                                .min_w(px(0))
                                .truncate())
                     .child(ui::text_string(when + " " + time_range_text(*start, *end), 12,
                                            ui::palette::kMuted)
                                .id("family-course-next-when")))
          .child(enter_classroom_button(root.busy, "family-course-enter", lesson, cx)));
}

}  // namespace

// Builds the page anew from the root on each call, and also works before the study data has
// arrived. Title, picture and next lesson do not need the profile, so they appear at once, while
// the held classes wait for it.
gui::AnyElement ProductRoot::render_family_course_page(const std::string& course_id, Cx& cx) {
  const auto own = own_student_data(cx.app());
  // Null both while the data is still missing and when it arrived without a profile. Everything
  // below that uses the profile has to allow for that.
  const Profile* profile = own && *own ? **own : nullptr;
  const std::string title = course_title_of(courses(), profile, course_id);
  const std::string teachers = course_teacher_line(profile, course_id);
  const char* cover = cover_name(courses(), course_id);
  gui::Div who = ui::column()
                     .gap(rems(0.25f))
                     .min_w(px(0))
                     .child(ui::text_string(title, 24, ui::palette::kInk)
                                .id("family-course-title")
                                .font_weight(ui::kSemibold));
  // Without a teacher line the column holds the title alone, with no empty row beneath it.
  if (!teachers.empty()) who.child(ui::text_string(teachers, 13, ui::palette::kMuted));
  gui::Div page =
      ui::column()
          .id("family-course")
          .max_w(px(760))
          .gap(rems(0.75f))
          .child(family::back_header(*this, cx))
          .child(
              ui::row()
                  .items_center()
                  .gap(rems(1))
                  .child(ui::column()
                             .id(gui::ElementId(std::string("family-course-picture-") + cover))
                             .w(px(60))
                             .h(px(60))
                             .rounded(rems(0.375f))
                             .flex_shrink_0()
                             .overflow_hidden()
                             .child(login::picture(cx.app(), std::string(cover) + ".svg", 60, 60)))
                  .child(std::move(who)));
  if (auto retry = render_students_retry(cx)) page.child(std::move(*retry));
  page.child(ui::text("下一节课", 12, ui::palette::kMuted).mt(rems(0.75f)))
      .child(next_lesson_card(*this, course_id, title, cx));
  // Copies this course's classes in the profile's order, and the month grouping then works on that
  // list. It stays empty when there is no profile.
  std::vector<HeldClass> held;
  if (profile)
    for (const HeldClass& h : profile->lessons)
      if (h.course_id == course_id) held.push_back(h);
  if (!held.empty()) {
    for (gui::AnyElement& e : family::held_lessons_by_month(*this, group_by_month(held), cx))
      page.child(std::move(e));
  } else {
    // An empty list has two meanings, and the profile tells them apart: with one, the course has
    // had no classes yet; without one, the text speaks of loading. The month headings are absent
    // in this branch, so it adds its own heading.
    page.child(ui::text("已上的课", 12, ui::palette::kMuted).mt(rems(0.75f)))
        .child(padded_card(ui::column()
                               .id("family-course-held")
                               .padding_y(rems(1))
                               .child(ui::text(profile ? "这门课还没有上过。" : "正在加载…", 13,
                                               ui::palette::kMuted))));
  }
  return gui::into_element(std::move(page));
}

}  // namespace product
