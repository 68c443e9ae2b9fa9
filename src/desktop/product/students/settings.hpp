#pragma once
// The students page's own settings, kept by the product window while it lives: which students
// the table shows, in what order, and which of its two menus is open.
#include <cstdint>

namespace product::students {

enum class StudentFilter : std::uint8_t {
  All = 0,
  ToReview = 1,
  NotHandedIn = 2,
  ClassThisWeek = 3
};
enum class StudentSort : std::uint8_t { NextLesson = 0, Name = 1 };
enum class StudentsMenu : std::uint8_t { Course = 0, Sort = 1, Closed = 2 };

}  // namespace product::students
