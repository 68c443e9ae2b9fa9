#pragma once
// A student's timetable: the month calendar with the lesson days and the next lesson's day
// marked, and that month's lessons listed beside or below it.
#include <chrono>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "desktop/product/lesson_times.hpp"
#include "desktop/product/product_root.hpp"

namespace product::family {

struct MonthCell {
  std::chrono::year_month_day date;
  bool in_month = false;
};

// Rows of seven from the Monday on or before the first: 28, 35 or 42 cells.
std::vector<MonthCell> month_cells(std::chrono::year_month_day first_of_month);

// Lessons not cancelled whose start reads and falls in the month, by local start.
std::vector<std::pair<const control::Lesson*, LocalTime>> month_lessons(
    std::span<const control::Lesson> lessons, std::chrono::year_month_day first_of_month);

// The first of the month `delta` months on; the same date when that month cannot be formed.
std::chrono::year_month_day shifted_month(std::chrono::year_month_day first_of_month, int delta);

// The page, the two cards side by side when `wide`.
gui::Div render_timetable(ProductRoot& root, bool wide, ProductRoot::Cx& cx);

}  // namespace product::family

namespace product::schedule {

// One lesson of the month: its date badge (marked for the next lesson), title or course title,
// start time with the course, and "下一节" on the next lesson; a top line after the first row.
gui::Div month_lesson_row(const control::Lesson& lesson, const LocalTime& start,
                          std::size_t position, const std::string* next_id,
                          std::span<const control::Course> courses);

}  // namespace product::schedule
