#pragma once
// The students page of a studio's roster: the head, the homework waiting for review, the week's
// figures, the chips, the searchable and sortable table with its legend, and the side column
// of who needs attention and today's lessons.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/service/roster.hpp"
#include "desktop/product/product_root.hpp"
#include "desktop/product/students/course_filter_menu.hpp"

namespace product::students {

// One row of the table: "student-{userId}", opening the student's record at tab 0.
gui::Div student_row(ProductRoot& root, const model::service::RosterStudent& student,
                     std::int64_t now_ms, ProductRoot::Cx& cx);

// Captions over the columns, each growing by its weight (as many as the shorter list holds).
gui::Div weighted_header_cells(const std::vector<const char*>& captions,
                               const std::vector<float>& weights);

// "读不到：{}" with the service's text and "students-retry" ("重试"), which runs retry unless busy.
gui::Div failure_card(ProductRoot& root, std::string_view error, ProductRoot::Cx& cx,
                      std::function<void(ProductRoot&, ProductRoot::Cx&)> retry);

// One menu item per (id, name), selected when it is the page's course filter.
std::vector<CourseFilterItem> course_filter_items(
    const std::vector<std::pair<std::string, std::string>>& courses, const StudentsPage& page);

// The upcoming lessons of the user whose start falls on today's local date.
std::vector<const control::Lesson*> lessons_on_date(
    const std::vector<const control::Lesson*>& upcoming, std::int64_t now_ms);

// The loaded roster's page; wide puts the side column beside the table.
gui::Div render_students_page(ProductRoot& root, const model::service::Roster& roster, bool wide,
                              ProductRoot::Cx& cx);

}  // namespace product::students
