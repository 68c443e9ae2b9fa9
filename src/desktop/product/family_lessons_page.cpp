// A student's lessons page: the next lesson with its countdown and "进入课堂", the latest class
// to watch again, and the student's active courses as cards.
#include <fmt/format.h>
#include <algorithm>

#include "desktop/product/date_texts.hpp"
#include "desktop/product/family_lessons.hpp"
#include "desktop/product/lesson_times.hpp"
#include "desktop/product/login/pictures.hpp"
#include "desktop/product/recording_parts.hpp"
#include "desktop/product/row_blocks.hpp"
#include "desktop/product/tone_pill.hpp"
#include "desktop/product/widgets.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace product {

namespace ui = workspace::ui;
using gui::px;
using gui::rems;
using model::service::HeldClass;
using model::service::Profile;
using Cx = ProductRoot::Cx;

namespace {

// Returns null for an unknown id, so callers must check before reading the title. The pointer
// refers into the given list and is valid only as long as that list is unchanged.
const control::Course* course_by_id(std::span<const control::Course> courses, std::string_view id) {
  const auto found = std::ranges::find(courses, id, &control::Course::id);
  return found == courses.end() ? nullptr : &*found;
}

// Looks in the profile's own course list rather than the root's, which the next-lesson card uses.
// An unknown id gives an empty title, not an error.
std::string study_course_title(const Profile& profile, std::string_view id) {
  for (const auto& c : profile.courses)
    if (c.id == id) return c.title;
  return {};
}

// A lesson whose two times have already been parsed, so the card needs no failure path for them.
// `lesson` is borrowed from the upcoming list and is never null when built by first_readable.
struct NextLesson {
  const control::Lesson* lesson;
  LocalTime start, end;
};

// Only the front lesson is tried: if either of its times fails to parse, the result is empty and
// later lessons are not considered, so the card shows the same "暂无安排" state as for an empty list.
// The front must be the soonest lesson for the countdown to make sense.
std::optional<NextLesson> first_readable(std::span<const control::Lesson* const> upcoming) {
  if (upcoming.empty()) return std::nullopt;
  const auto start = home::parse_local_time(upcoming.front()->starts_at);
  const auto end = home::parse_local_time(upcoming.front()->ends_at);
  if (!start || !end) return std::nullopt;
  return NextLesson{upcoming.front(), *start, *end};
}

// Draws one of two columns beside the same picture frame: the lesson with its enter button, or the
// empty state. The timetable button appears in both, so the timetable can be reached with nothing
// scheduled.
gui::Div next_lesson_card(ProductRoot& root, const std::optional<NextLesson>& next,
                          const Profile* profile, Cx& cx) {
  const char* cover = next ? cover_name(root.courses(), next->lesson->course_id) : "reading";
  gui::Div column =
      ui::column().flex_1().h_full().min_w(px(0)).padding_y(rems(1)).padding_x(rems(1.25f));
  if (next) {
    const control::Lesson& lesson = *next->lesson;
    const control::Course* course = course_by_id(root.courses(), lesson.course_id);
    const std::string course_title = course ? course->title : std::string();
    // Decides what the two text lines hold. A lesson with its own title shows that as the heading
    // and the course title below it; an untitled one takes the course title as the heading and
    // leaves it out of the line below, so it is not shown twice.
    const bool own_title = !lesson.title.empty();
    // The clock reading may fail to convert to local time. The pill is then blank and in its
    // not-started colours, and the time line falls back to the plain range without a day.
    const auto now = local_time_of_ms(root.clock->unix_ms());
    // The start second itself counts as started: with a start at 1000, a clock at 999 gives the
    // Info tone and 1000 gives Good. The pill's tone and its text colour both follow this flag and
    // must change together.
    const bool started = now && now->unix_seconds >= next->start.unix_seconds;
    column
        .child(ui::row()
                   .items_center()
                   .child(tone_pill(started ? Tone::Good : Tone::Info)
                              .id("family-next-pill")
                              .child(ui::text_string(
                                  now ? starts_in_text(next->start, *now) : std::string(), 12,
                                  started ? 0x21794A : 0x3E5E81)))
                   .child(gui::div().flex_1())
                   .child(family_timetable_button(root.busy, cx)))
        .child(ui::text_string(now ? lesson_time_with_day(next->start, next->end, *now)
                                   : time_range_text(next->start, next->end),
                               17, ui::palette::kInk)
                   .font_weight(ui::kSemibold)
                   .mt(rems(0.5f)))
        .child(ui::text_string(own_title ? lesson.title : course_title, 22, ui::palette::kInk)
                   .id("family-next-title")
                   .font_weight(ui::kSemibold)
                   .mt(rems(0.25f))
                   .min_w(px(0))
                   .truncate())
        .child(
            ui::text_string(join_with_dots(own_title ? std::optional<std::string_view>(course_title)
                                                     : std::nullopt,
                                           course_teacher_line(profile, lesson.course_id)),
                            13, ui::palette::kMuted)
                .mt(rems(0.25f))
                .min_w(px(0))
                .truncate())
        .child(gui::div().flex_1())
        .child(ui::row().child(enter_classroom_button(root.busy, "family-enter", lesson, cx)));
  } else {
    column.child(ui::text("暂无安排", 20, ui::palette::kInk).font_weight(ui::kSemibold))
        .child(ui::text("排好课后会显示在这里", 13, ui::palette::kMuted))
        .child(gui::div().flex_1())
        .child(ui::row().child(family_timetable_button(root.busy, cx)));
  }
  // The picture size follows from the frame. At 16 px per rem the padding takes 8 px on each side,
  // so 236 wide leaves 220 and 208 high leaves 192; changing the width, height or padding means
  // changing the picture's numbers too. The column next to it may shrink to zero width, which lets
  // long titles truncate instead of pushing the picture.
  return ui::card(ui::row()
                      .id("family-next")
                      .h(px(208))
                      .overflow_hidden()
                      .child(ui::column()
                                 .id(gui::ElementId(std::string("family-next-picture-") + cover))
                                 .w(px(236))
                                 .h_full()
                                 .flex_shrink_0()
                                 .p(rems(0.5f))
                                 .child(ui::column()
                                            .rounded(rems(0.375f))
                                            .overflow_hidden()
                                            .child(login::picture(
                                                cx.app(), std::string(cover) + ".svg", 220, 192))))
                      .child(std::move(column)));
}

// Call it only for a class with a playable recording; the check is the caller's. The handler keeps
// a copy of the held class, since the profile it came from may be replaced before the click.
gui::Div replay_button(ProductRoot& root, const HeldClass& held, Cx& cx) {
  return busy_aware_button(
             root.busy, "family-replay", cx,
             [held](ProductRoot& r, gui::Window&, Cx& c) { r.on_lesson_recordings_click(held, c); })
      .w_full()
      .padding_x(rems(0.5f))
      .flex_row()
      .items_center()
      .gap(rems(0.75f))
      .child(ui::row()
                 .w(px(36))
                 .h(px(36))
                 .rounded(px(8))
                 .flex_shrink_0()
                 .items_center()
                 .justify_center()
                 .bg(ui::color(0xEAF2F9))
                 .child(ui::icon("play").size(px(14)).text_color(ui::color(ui::palette::kAccent))))
      .child(ui::column()
                 .flex_1()
                 .min_w(px(0))
                 .child(ui::text("完整回放", 14, ui::palette::kInk))
                 .child(ui::text_string(
                     join_with_dots("整节课录像", minutes_text(recorded_length_ms(held))), 12,
                     ui::palette::kMuted)))
      .child(ui::icon("chevron").size(px(14)).text_color(ui::color(ui::palette::kMuted)));
}

// `settled`: the own study data has loaded or failed.
gui::Div latest_lesson_card(ProductRoot& root, const Profile* profile, bool settled, Cx& cx) {
  // A missing profile and a profile without lessons share one branch, and `settled` picks the
  // text: loading is shown only until the study data has arrived or failed, so a failure does not
  // leave "正在加载…" on screen for good.
  gui::Div body = ui::column().id("family-latest");
  if (!profile || profile->lessons.empty()) {
    body.child(title_with_caption("最近一节课", std::nullopt))
        .child(
            ui::text(settled ? "上完第一节课后，会显示在这里；有录像的课可以回看。" : "正在加载…",
                     13, ui::palette::kMuted)
                .mt(rems(0.75f)));
    return padded_card(std::move(body));
  }
  // Takes the front as the latest class, so the profile's lessons must be ordered newest first.
  // The check above guarantees there is one.
  const HeldClass& held = profile->lessons.front();
  // Left empty when the start time can't be turned into a local date; the heading then stands
  // without a caption.
  std::optional<std::string> caption;
  if (const auto day = ms_to_local_date(held.started_at))
    caption = month_day_weekday_text(day->date());
  const std::string course_title = study_course_title(*profile, held.course_id);
  // Same rule as in the next-lesson card: the course title moves up to the heading when the class
  // has none of its own, and is then dropped from the line below.
  const bool own_title = !held.title.empty();
  gui::Div section = ui::column().pt(rems(0.5f)).border_t(1).border_color(ui::color(0xEEF2F6));
  if (model::service::has_playable_recording(held))
    section.child(replay_button(root, held, cx));
  else
    section.child(ui::text("这节课没有录像。", 13, ui::palette::kMuted));
  body.child(title_with_caption("最近一节课", std::move(caption)))
      .child(ui::text_string(own_title ? held.title : course_title, 15, ui::palette::kInk)
                 .id("family-latest-title")
                 .font_weight(ui::kSemibold)
                 .mt(rems(0.75f)))
      .child(
          ui::text_string(join_with_dots(own_title ? std::optional<std::string_view>(course_title)
                                                   : std::nullopt,
                                         course_teacher_line(profile, held.course_id)),
                          12, ui::palette::kMuted)
              .mt(rems(0.25f))
              .mb(rems(0.75f)))
      .child(std::move(section));
  // The panel opens below the replay section inside the same card. It is built by the same helper
  // as the rows of the month list, and the id set here tells this one apart.
  if (auto parts = student::lesson_recordings_panel(root, held, cx))
    body.child(std::move(parts->id("family-latest-parts").mt(rems(0.5f))));
  return padded_card(std::move(body));
}

// The count in the caption and the cards in the grid come from the same filtered list, so they
// agree. With no active course the caption is omitted and a hint replaces the grid. `upcoming` is
// passed through so that a course without held classes can show its opening date.
gui::Div courses_section(ProductRoot& root, const Profile* profile,
                         std::span<const control::Lesson* const> upcoming, Cx& cx) {
  const auto active = active_courses(root.courses());
  gui::Div section = ui::column().id("family-courses").gap(rems(0.75f));
  section.child(title_with_caption(
      "我的课程", active.empty()
                      ? std::nullopt
                      : std::optional<std::string>(fmt::format("{} 门", active.size()))));
  if (active.empty()) {
    section.child(ui::text("老师为你安排课程后，会显示在这里。", 13, ui::palette::kMuted));
    return section;
  }
  gui::Div grid = gui::div().grid_cols(3).gap(rems(1));
  for (const control::Course* course : active)
    grid.child(family::course_card(root, *course, profile, upcoming, cx));
  section.child(std::move(grid));
  return section;
}

}  // namespace

// Collects the data once and hands the same profile and upcoming list to all three cards, so they
// agree within one drawing. The cards are built before the layout is chosen, and each is then
// moved into exactly one of the two branches.
gui::AnyElement ProductRoot::render_family_lessons_page(float viewport_width, Cx& cx) {
  const auto own = own_student_data(cx.app());
  // There are two levels to unwrap: the outer one is empty while the data is still loading, the
  // inner one when loading failed. Both give a null profile, which is why the latest-lesson card
  // is also told whether the outer one is set.
  const Profile* profile = own && *own ? **own : nullptr;
  const auto upcoming = upcoming_lessons();
  const auto next = first_readable(upcoming);
  gui::Div page =
      ui::column()
          .id("family-lessons")
          .child(ui::text("课程", 24, ui::palette::kInk).font_weight(ui::kSemibold).mb(rems(1.5f)));
  if (auto retry = render_students_retry(cx)) page.child(std::move(*retry));
  gui::Div next_card = next_lesson_card(*this, next, profile, cx);
  gui::Div latest = latest_lesson_card(*this, profile, own.has_value(), cx);
  gui::Div courses = courses_section(*this, profile, upcoming, cx);
  // Above 1160 the latest class sits in a side column 320 wide, with the next lesson and the
  // courses stacked in the main one. At exactly 1160 or less everything is in one column, and the
  // latest class comes between the other two.
  if (viewport_width > 1160) {
    std::vector<gui::AnyElement> side;
    side.push_back(gui::into_element(std::move(latest)));
    page.child(two_column_layout(
        true,
        gui::into_element(
            ui::column().gap(rems(1.25f)).child(std::move(next_card)).child(std::move(courses))),
        std::move(side), true, 320));
  } else {
    page.child(ui::column()
                   .gap(rems(1.25f))
                   .child(std::move(next_card))
                   .child(std::move(latest))
                   .child(std::move(courses)));
  }
  return gui::into_element(std::move(page));
}

}  // namespace product
