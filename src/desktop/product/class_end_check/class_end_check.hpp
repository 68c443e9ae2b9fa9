#pragma once
// The end of a class seen across two client processes: "--class-end-check" with
// WEXA_CLASS_END_ROLE "teacher" or "student", WEXA_CLASS_END_COURSE and WEXA_CLASS_END_LESSON.
// Both sign in as the local test identity of their role, open the course page and enter the
// lesson's class in its own window. The teacher waits for the student in the class, presses
// "下课" and prints "CLASS_END_TEACHER_OK ended=true"; the student, once its class is over, leaves
// it for its course page, waits for that page to drop "进入课堂" and prints
// "CLASS_END_STUDENT_OK ended=true entry_closed=true". A failure or 120 seconds end the process
// with 1.
#include <string_view>

#include "desktop/gui/gui.hpp"
#include "desktop/product/product_root.hpp"

namespace product::class_end_check {

inline constexpr std::string_view kArgument = "--class-end-check";

void run(gui::App& app, gui::AnyWindowHandle window, gui::Entity<ProductRoot> root);

}  // namespace product::class_end_check
