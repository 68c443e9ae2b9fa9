/*
 * Draws the controls that edit the courses page's schedule form and writes each choice back into
 * it. Drawing reads the form through shown_form; clicks go through courses::change and then
 * notify, so that the next drawing shows the new values. The field rows and panels share one
 * `open_picker` value, which means at most one picker is open at a time. The date panel lays out
 * its month with week_rows and grid_date, both of which need the first day of the month.
 */
#include "desktop/product/schedule_pickers.hpp"

#include <cstdio>

#include "desktop/product/lesson_form.hpp"
#include "desktop/product/widgets.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace product::schedule {

namespace ui = workspace::ui;
using namespace std::chrono;
using gui::px;
using gui::rems;
using Cx = ProductRoot::Cx;

namespace {

// The remainder keeps the number to two digits, so even a negative one, such as "-05", fits the
// four bytes with its terminator.
std::string two_digits(int n) {
  char buf[4];
  std::snprintf(buf, sizeof buf, "%02d", n % 100);
  return buf;
}

std::string iso_date(year_month_day d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(d.year()),
                static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
  return buf;
}

// Monday is 0 and Sunday 6: the ISO encoding runs from 1 to 7, hence the minus one. The grid
// arithmetic below relies on this zero base.
int weekday_index(year_month_day d) {
  return static_cast<int>(weekday(sys_days(d)).iso_encoding()) - 1;
}

const ScheduleForm& shown_form(const ProductRoot& root, const Cx& cx) {
  return cx.read(root.courses_page).schedule_form;
}

// A panel under the fields; a press outside it closes the picker and goes no further.
gui::Div picker_panel(float width, Cx& cx) {
  // Shared by both panels: resets `open_picker` and leaves the rest of the form as it is.
  auto close = ui::detail::activation(cx, [](ProductRoot& r, gui::Window&, Cx& c) {
    courses::change(c, r.courses_page, [](courses::CoursesPage& p) {
      p.schedule_form.open_picker = FormPicker::None;
    });
    c.notify();
  });
  return ui::column()
      .w(px(width))
      .p(rems(0.75f))
      .border(1)
      .border_color(ui::color(ui::palette::kLine))
      .rounded(rems(0.375f))
      .bg(ui::color(ui::palette::kWhite))
      .on_mouse_down_out([close](const gui::MouseDownEvent&, gui::Window& w, gui::App& a) {
        close(w, a);
        // labeled_row toggles its picker, so a press that closed the panel here and then also
        // reached the field as a click would open it again.
        w.stop_propagation();
      });
}

// Common base of the length, hour, minute, day and month-step chips. `change` receives the form to
// edit; it is captured by value because the click comes after this function has returned. It
// therefore must not hold references to locals of the drawing code.
template <class F>
gui::Div form_chip(ProductRoot& root, std::string id, std::string label, bool chosen, Cx& cx,
                   F change) {
  return choice_chip(root.busy, std::move(id), std::move(label), chosen, cx,
                     [change](ProductRoot& r, gui::Window&, Cx& c) {
                       courses::change(c, r.courses_page,
                                       [&](courses::CoursesPage& p) { change(p.schedule_form); });
                       c.notify();
                     })
      .rounded(rems(0.375f));
}

gui::Div month_step_button(ProductRoot& root, const char* id, const char* label, int step, Cx& cx) {
  return form_chip(root, id, label, false, cx, [step](ScheduleForm& f) {
    // Month arithmetic carries the year, so December 2024 plus 1 is January 2025. Rebuilding the
    // date on day 1 keeps `shown_month` the first of a month, as the grid needs; a result that is
    // not a valid date leaves the form unchanged. The chosen date and the open panel are not
    // touched.
    const year_month next = f.shown_month.year() / f.shown_month.month() + months(step);
    const year_month_day first = next / day(1);
    if (first.ok()) f.shown_month = first;
  });
}

gui::Div day_cell(ProductRoot& root, year_month_day date, year_month_day first,
                  year_month_day today, Cx& cx) {
  gui::Div cell = gui::div().w(px(40)).h(px(32)).flex().items_center().justify_center();
  // Days of the neighbouring months leave an empty box of the same size, which keeps the other
  // days under their weekday heads.
  if (date.month() != first.month()) return cell;
  const bool chosen = date == shown_form(root, cx).date;
  const std::string number = std::to_string(static_cast<unsigned>(date.day()));
  // A past day is bare text with no click handler. The form's own date is exempt, so a lesson
  // already set in the past still shows as chosen.
  if (sys_days(date) < sys_days(today) && !chosen)
    return std::move(cell).child(ui::text_string(number, 13, ui::palette::kLine));
  // The full date in the id tells the same day number in different months apart, for example
  // "schedule-day-2025-03-07".
  gui::Div chip = form_chip(root, "schedule-day-" + iso_date(date), number, chosen, cx,
                            [date](ScheduleForm& f) {
                              f.date = date;
                              f.open_picker = FormPicker::None;
                            })
                      .size_full()
                      .min_w(px(0));
  // Today gets an accent border only while it isn't chosen, leaving the chosen chip's own look
  // alone.
  if (date == today && !chosen) chip.border_color(ui::color(ui::palette::kAccent));
  return std::move(cell).child(std::move(chip));
}

}  // namespace

// Counts the blank cells before the 1st plus the days of the month, and adding 6 rounds the
// division up. A 31-day month starting on Saturday gives (5 + 31 + 6) / 7 = 6; a 28-day February
// starting on Monday gives (0 + 28 + 6) / 7 = 4.
int week_rows(year_month_day first) {
  const int offset = weekday_index(first);
  const year_month_day_last end = first.year() / first.month() / std::chrono::last;
  const int length = static_cast<int>(static_cast<unsigned>(end.day()));
  return (offset + length + 6) / 7;
}

// Cell 0 is the Monday on or before the 1st, so results may fall in a neighbouring month, which
// day_cell leaves blank. With the 1st on a Wednesday, row 0 column 2 is the 1st and row 1 column 0
// is 7 - 2 = 5 days later, the 6th.
year_month_day grid_date(year_month_day first, int row, int column) {
  return year_month_day{sys_days(first) + days{row * 7 + column - weekday_index(first)}};
}

gui::Div labeled_row(ProductRoot& root, const char* id, const char* caption, std::string value,
                     FormPicker picker, Cx& cx) {
  const bool open = shown_form(root, cx).open_picker == picker;
  gui::Div field = busy_aware_button(root.busy, id, cx,
                                     [picker](ProductRoot& r, gui::Window&, Cx& c) {
                                       courses::change(c, r.courses_page, [&](auto& p) {
                                         FormPicker& shown = p.schedule_form.open_picker;
                                         // Compares with the form's value at the time of the
                                         // click, not with `open` from the drawing. Choosing this
                                         // picker replaces another that was open.
                                         shown = shown == picker ? FormPicker::None : picker;
                                       });
                                       c.notify();
                                     })
                       .h(px(40))
                       .padding_x(px(12))
                       .padding_y(px(0))
                       .flex_row()
                       .items_center()
                       .gap(rems(0.5f))
                       .rounded(rems(0.375f))
                       .bg(ui::color(ui::palette::kWhite))
                       .border_color(ui::color(open ? ui::palette::kAccent : ui::palette::kLine))
                       .child(ui::text_string(std::move(value), 14, ui::palette::kInk))
                       .child(ui::text("▾", 12, ui::palette::kMuted));
  return ui::column()
      .items_start()
      .gap(rems(0.5f))
      .child(ui::text(caption, 12, ui::palette::kMuted))
      .child(std::move(field));
}

gui::Div duration_chips(ProductRoot& root, Cx& cx) {
  gui::Div row = ui::row().h(px(40)).gap(rems(0.25f));
  // The chosen chip needs an exact match, so a form with another length, such as 50 minutes,
  // highlights none.
  for (const int n : {30, 45, 60, 90})
    row.child(form_chip(root, "schedule-length-" + std::to_string(n), std::to_string(n) + " 分钟",
                        shown_form(root, cx).duration_minutes == n, cx,
                        [n](ScheduleForm& f) { f.duration_minutes = n; }));
  return row;
}

// `start_minute` counts from midnight, so the hour is its quotient by 60 and the minute its
// remainder. An hour chip replaces only the hour and leaves the panel open; a minute chip replaces
// only the minute and closes it. From 615 (10:15), hour 14 gives 840 + 15 = 855, then minute 45
// gives 855 - 15 + 45 = 885 (14:45).
gui::Div time_picker(ProductRoot& root, Cx& cx) {
  const int minute = shown_form(root, cx).start_minute;
  gui::Div panel = picker_panel(376, cx).id("schedule-time-panel").gap(rems(0.5f));
  panel.child(ui::text("点钟", 12, ui::palette::kMuted));
  for (int r = 0; r < 3; ++r) {
    gui::Div row = ui::row().gap(rems(0.25f));
    for (int c = 0; c < 8; ++c) {
      const int h = r * 8 + c;
      row.child(form_chip(root, "schedule-hour-" + std::to_string(h), two_digits(h),
                          minute / 60 == h, cx,
                          [h](ScheduleForm& f) { f.start_minute = h * 60 + f.start_minute % 60; }));
    }
    panel.child(std::move(row));
  }
  panel.child(ui::text("分", 12, ui::palette::kMuted));
  gui::Div minutes = ui::row().gap(rems(0.25f));
  // A start time off the quarter hour highlights no minute chip, and its odd minutes survive a
  // change of hour until one of these is pressed.
  for (const int m : {0, 15, 30, 45})
    minutes.child(form_chip(root, "schedule-minute-" + std::to_string(m), ":" + two_digits(m),
                            minute % 60 == m, cx, [m](ScheduleForm& f) {
                              f.start_minute = f.start_minute - f.start_minute % 60 + m;
                              f.open_picker = FormPicker::None;
                            }));
  return std::move(panel).child(std::move(minutes));
}

gui::Div date_picker(ProductRoot& root, year_month_day today, Cx& cx) {
  // The grid follows `shown_month`, not the chosen date, so stepping through months does not alter
  // the choice.
  const year_month_day first = shown_form(root, cx).shown_month;
  gui::Div panel = picker_panel(332, cx).id("schedule-date-panel").gap(rems(0.25f));
  panel.child(ui::row()
                  .child(month_step_button(root, "schedule-month-back", "‹", -1, cx))
                  .child(gui::div().flex_1().flex().justify_center().child(ui::text_string(
                      std::to_string(static_cast<int>(first.year())) + "年" +
                          std::to_string(static_cast<unsigned>(first.month())) + "月",
                      14, ui::palette::kInk)))
                  .child(month_step_button(root, "schedule-month-next", "›", 1, cx)));
  gui::Div heads = ui::row().gap(rems(0.25f));
  // The heads start on Monday and share the 40 px width and the gap of the day cells, so they line
  // up with the columns of grid_date.
  for (const char* name : {"一", "二", "三", "四", "五", "六", "日"})
    heads.child(gui::div().w(px(40)).flex().justify_center().child(
        ui::text(name, 12, ui::palette::kMuted)));
  panel.child(std::move(heads));
  const int rows = week_rows(first);
  for (int w = 0; w < rows; ++w) {
    gui::Div row = ui::row().id("schedule-week-" + std::to_string(w)).gap(rems(0.25f));
    for (int c = 0; c < 7; ++c) row.child(day_cell(root, grid_date(first, w, c), first, today, cx));
    panel.child(std::move(row));
  }
  return panel;
}

}  // namespace product::schedule
