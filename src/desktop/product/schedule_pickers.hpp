#pragma once
// The lesson form's pieces: the picker fields, the length, hour and minute chips, and the date
// and time panels that open under the fields. Each changes the courses page's `schedule_form` and
// does nothing while a task runs.
#include <chrono>

#include "desktop/product/product_root.hpp"

namespace product::schedule {

// Week rows of a month whose weeks begin on Monday (4 to 6).
int week_rows(std::chrono::year_month_day first_of_month);
// The date of cell `column` in week row `row` of the month's grid.
std::chrono::year_month_day grid_date(std::chrono::year_month_day first_of_month, int row,
                                      int column);

// The caption over a field button `id` showing `value` and "▾"; a click opens `picker`, or
// closes it when it is the open one.
gui::Div labeled_row(ProductRoot& root, const char* id, const char* caption, std::string value,
                     FormPicker picker, ProductRoot::Cx& cx);
// "schedule-length-{n}" for 30, 45, 60 and 90 minutes.
gui::Div duration_chips(ProductRoot& root, ProductRoot::Cx& cx);
// "点钟" with 24 hour chips, "分" with four minute chips.
gui::Div time_picker(ProductRoot& root, ProductRoot::Cx& cx);
// The month with its steps, the weekday heads and the days; past days other than the form's
// own are grey and cannot be chosen.
gui::Div date_picker(ProductRoot& root, std::chrono::year_month_day today, ProductRoot::Cx& cx);

}  // namespace product::schedule
