/*
 * Shows one month of lessons as a calendar beside, or above, a list. root.calendar_month holds the
 * first day of the month on view; the arrow buttons replace it through shifted_month and ask for a
 * redraw, and render_timetable then reads it again. month_cells gives the days to draw and
 * month_lessons the lessons to mark and list. Dates are compared as local calendar days, while
 * lessons are ordered by instant.
 */
#include "desktop/product/timetable.hpp"

#include <algorithm>

#include "desktop/product/family_back_header.hpp"
#include "desktop/product/row_blocks.hpp"
#include "desktop/product/tone_pill.hpp"
#include "desktop/product/widgets.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace product::family {

namespace ui = workspace::ui;
using namespace std::chrono;
using gui::px;
using gui::rems;
using Cx = ProductRoot::Cx;

namespace {

constexpr std::uint32_t kAccentDark = 0x3E5E81;
constexpr std::uint32_t kTodayRing = 0xC9D6E4;
constexpr std::uint32_t kOutside = 0xB4C0CC;
constexpr std::uint32_t kRowLine = 0xEEF2F6;

// A cell gets one mark at most, and the order of the tests decides which: the next lesson's day,
// then other lesson days, then today. Today therefore loses its ring when it has a lesson.
gui::Div day_cell(const MonthCell& cell, std::optional<year_month_day> next_day,
                  std::span<const year_month_day> lesson_days, year_month_day today) {
  const std::string number = std::to_string(static_cast<unsigned>(cell.date.day()));
  gui::Div mark = gui::div().size(px(34)).rounded_full().flex().items_center().justify_center();
  std::uint32_t colour = ui::palette::kInk;
  bool bold = false;
  // Days of the neighbouring months are only greyed. Even the next lesson's day goes unmarked
  // there until its own month is on view.
  if (!cell.in_month) {
    colour = kOutside;
  } else if (next_day && cell.date == *next_day) {
    mark.bg(ui::color(ui::palette::kAccent));
    colour = ui::palette::kWhite;
    bold = true;
  } else if (std::ranges::find(lesson_days, cell.date) != lesson_days.end()) {
    mark.bg(ui::color(ui::palette::kPale));
    colour = kAccentDark;
    bold = true;
  } else if (cell.date == today) {
    mark.border(1).border_color(ui::color(kTodayRing));
  }
  gui::Div text = ui::text_string(number, 13, colour);
  if (bold) text.font_weight(ui::kSemibold);
  // The id holds the full date because a grid can show the same day number twice, such as 1 March
  // and 1 April. "family-day-2024-03-05" takes 21 characters, well within the buffer.
  char id[48];
  std::snprintf(id, sizeof id, "family-day-%04d-%02u-%02u", static_cast<int>(cell.date.year()),
                static_cast<unsigned>(cell.date.month()), static_cast<unsigned>(cell.date.day()));
  return gui::div()
      .id(std::string(id))
      .h(px(40))
      .flex()
      .items_center()
      .justify_center()
      .child(std::move(mark).child(std::move(text)));
}

// The handler shifts the month held by the root at the time of the click, so repeated clicks add
// up, and notify brings the change onto the screen.
gui::Div month_button(ProductRoot& root, const char* id, const char* label, const char* hint,
                      int delta, Cx& cx) {
  gui::Div b = busy_aware_button(root.busy, id, cx,
                                 [delta](ProductRoot& r, gui::Window&, Cx& c) {
                                   r.calendar_month = shifted_month(r.calendar_month, delta);
                                   c.notify();
                                 })
                   .border_color(gui::transparent_black())
                   .text_color(ui::color(ui::palette::kAccent))
                   .child(ui::text(label, 18, ui::palette::kAccent));
  return ui::hint(std::move(b), hint);
}

}  // namespace

namespace schedule {

gui::Div month_lesson_row(const control::Lesson& lesson, const LocalTime& start,
                          std::size_t position, const std::string* next_id,
                          std::span<const control::Course> courses) {
  // Stays empty when no course has the lesson's course_id.
  std::string course_title;
  for (const control::Course& c : courses)
    if (c.id == lesson.course_id) {
      course_title = c.title;
      break;
    }
  // A lesson without a title of its own takes the course title as its main line. The course is
  // then left out beside the time, so it doesn't appear twice.
  const bool own_title = !lesson.title.empty();
  // Matched by id, so the mark doesn't depend on the row's place in the list.
  const bool next = next_id && *next_id == lesson.id;
  gui::Div row =
      ui::row()
          .id("month-lesson-" + lesson.id)
          .gap(rems(0.75f))
          .padding_y(rems(0.75f))
          .child(date_badge(static_cast<unsigned>(start.fields.tm_mday),
                            "周" + std::string(weekday_name(start.date())), next))
          .child(ui::column()
                     .flex_1()
                     .min_w(px(0))
                     .gap(rems(0.25f))
                     .child(ui::text_string(own_title ? lesson.title : course_title, 14,
                                            ui::palette::kInk)
                                .min_w(px(0))
                                .truncate())
                     .child(ui::text_string(
                         join_with_dots(format_local(start, "%H:%M"),
                                        own_title ? std::optional<std::string_view>(course_title)
                                                  : std::nullopt),
                         12, ui::palette::kMuted)));
  if (position > 0) row.border_t(1).border_color(ui::color(kRowLine));
  if (next) row.child(tone_pill(Tone::Info).child("下一节"));
  return row;
}

}  // namespace schedule

// Pads the month to whole weeks that start on Monday; first must be the first day of a month.
// March 2024 starts on a Friday, so offset is 4, and 4 + 31 + 6 = 41 is cut to 35 cells, from 26
// February to 31 March.
std::vector<MonthCell> month_cells(year_month_day first) {
  const int offset = static_cast<int>(weekday(sys_days(first)).iso_encoding()) - 1;
  const year_month_day following = shifted_month(first, 1);
  // At the limits of the year range shifted_month returns first itself. The length is then 0, and
  // no cell counts as part of the month.
  const int days =
      following == first ? 0 : static_cast<int>((sys_days(following) - sys_days(first)).count());
  const int count = (offset + days + 6) / 7 * 7;
  std::vector<MonthCell> cells;
  cells.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    cells.push_back({year_month_day{sys_days(first) + std::chrono::days{i - offset}},
                     i >= offset && i < offset + days});
  return cells;
}

// Keeps the lessons that are not cancelled and whose start reads as a local time in the given
// month. The pointers lead into the span, so the lessons must outlive the result.
std::vector<std::pair<const control::Lesson*, LocalTime>> month_lessons(
    std::span<const control::Lesson> lessons, year_month_day first) {
  std::vector<std::pair<const control::Lesson*, LocalTime>> kept;
  for (const control::Lesson& l : lessons) {
    if (l.status == "cancelled") continue;
    const auto start = home::parse_local_time(l.starts_at);
    if (!start) continue;
    const year_month_day day = start->date();
    // Setting the day to 1 lets one comparison check year and month together: 15 March 2024
    // becomes 1 March 2024. It works only if first is itself a first day.
    if (day.year() / day.month() / std::chrono::day(1) != first) continue;
    kept.emplace_back(&l, *start);
  }
  // Ordered by instant, not by clock reading, so two lessons stay in true order even across an
  // hour that the clock repeats. Equal starts keep their list order.
  std::ranges::stable_sort(kept, [](const auto& a, const auto& b) {
    return std::pair(a.second.unix_seconds, a.second.nanos) <
           std::pair(b.second.unix_seconds, b.second.nanos);
  });
  return kept;
}

// Adding months to a year_month carries over the year, so December 2024 plus 1 is January 2025.
// Near the ends of the range that chrono's year can hold, first comes back unchanged and the
// calendar stays where it is.
year_month_day shifted_month(year_month_day first, int delta) {
  const year_month moved = first.year() / first.month() + months(delta);
  const year_month_day out = moved / std::chrono::day(1);
  return out.ok() && moved.year() >= year::min() + years(1) &&
                 moved.year() <= year::max() - years(1)
             ? out
             : first;
}

gui::Div render_timetable(ProductRoot& root, bool wide, Cx& cx) {
  const year_month_day first = root.calendar_month;
  const auto now = local_time_of_ms(root.clock->unix_ms());
  // If the clock gives no local time, the first of the month stands in for today and may get the
  // ring.
  const year_month_day today = now ? now->date() : first;
  const auto upcoming = root.upcoming_lessons();
  std::optional<year_month_day> next_day;
  // Points at the id inside the lesson itself, so it is good only while the root's lessons stay
  // unchanged, as they must during this call.
  const std::string* next_id = nullptr;
  if (!upcoming.empty()) {
    next_id = &upcoming.front()->id;
    if (const auto start = home::parse_local_time(upcoming.front()->starts_at))
      next_day = start->date();
  }
  // The marked days and the rows of the list both come from this one result, so they can't
  // disagree.
  const auto lessons = month_lessons(root.lessons(), first);
  std::vector<year_month_day> days;
  for (const auto& [lesson, start] : lessons) days.push_back(start.date());

  gui::Div heads = gui::div().grid_cols(7).mt(rems(0.5f));
  // Monday comes first, to match the offset in month_cells.
  for (const char* name : {"一", "二", "三", "四", "五", "六", "日"})
    heads.child(gui::div().h(px(28)).flex().items_center().justify_center().child(
        ui::text(name, 11, ui::palette::kMuted)));
  gui::Div grid = gui::div().id("family-days").grid_cols(7).gap_y(px(2));
  for (const MonthCell& cell : month_cells(first))
    grid.child(day_cell(cell, next_day, days, today));
  gui::Div calendar = ui::card(
      ui::column()
          .id("family-calendar")
          .w(px(364))
          .flex_shrink_0()
          .p(rems(1.25f))
          .child(ui::row()
                     .child(month_button(root, "family-month-back", "‹", "上个月", -1, cx))
                     .child(gui::div().flex_1())
                     .child(ui::text_string(
                                std::to_string(static_cast<int>(first.year())) + "年" +
                                    std::to_string(static_cast<unsigned>(first.month())) + "月",
                                15, ui::palette::kInk)
                                .font_weight(ui::kSemibold))
                     .child(gui::div().flex_1())
                     .child(month_button(root, "family-month-on", "›", "下个月", 1, cx)))
          .child(std::move(heads))
          .child(std::move(grid)));
  // The list takes the month on view, so the row marked as next appears only when that lesson
  // falls in it.
  gui::Div list =
      ui::card(ui::column().id("family-month-list").padding_y(rems(0.5f)).padding_x(rems(1.25f)));
  if (lessons.empty())
    list.child(ui::text("这个月没有课。", 13, ui::palette::kMuted).padding_y(rems(0.75f)));
  for (std::size_t i = 0; i < lessons.size(); ++i)
    list.child(schedule::month_lesson_row(*lessons[i].first, lessons[i].second, i, next_id,
                                          root.courses()));
  // The calendar keeps its fixed width in both layouts. On a wide page the list takes the
  // remaining width and may shrink below its content; otherwise it goes underneath.
  gui::Div content = wide ? ui::row().items_start() : ui::column();
  content.gap(rems(1.25f)).child(std::move(calendar));
  if (wide)
    content.child(std::move(list).flex_1().min_w(px(0)));
  else
    content.child(std::move(list));
  return ui::column()
      .id("family-timetable")
      .gap(rems(1))
      .child(back_header(root, cx))
      .child(ui::text("课表", 24, ui::palette::kInk).font_weight(ui::kSemibold))
      .child(std::move(content));
}

}  // namespace product::family
