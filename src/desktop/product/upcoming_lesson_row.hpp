#pragma once
// One of the signed-in user's next lessons in the courses page's to-do panel, with the button
// that enters its class.
#include "desktop/product/product_root.hpp"

namespace product::courses {

// The start with its offset, the title, the course's title (empty when the course is not
// loaded) and "todo-enter-{id}"; the user enters as teacher when among the course's teachers.
gui::Div upcoming_lesson_row(ProductRoot& root, const control::Lesson& lesson, ProductRoot::Cx& cx);

}  // namespace product::courses
