/*
 * Names the filters and picks courses by whether their status is "active", returning pointers into
 * the caller's courses, which must outlive the result.
 */
#include "desktop/product/courses/filter.hpp"

namespace product::courses {

const char* filter_label(CourseFilter filter) {
  switch (filter) {
    case CourseFilter::Active:
      return "进行中";
    case CourseFilter::Archived:
      return "已归档";
    case CourseFilter::All:
      break;
  }
  return "全部";
}

bool is_active(const control::Course& course) {
  return course.status == "active";
}

std::vector<const control::Course*> match_courses(std::span<const control::Course> courses,
                                                  CourseFilter filter) {
  std::vector<const control::Course*> kept;
  for (const control::Course& course : courses) {
    // With Archived the left comparison is false, so a course is kept when is_active is false too.
    const bool keep =
        filter == CourseFilter::All || (filter == CourseFilter::Active) == is_active(course);
    if (keep) kept.push_back(&course);
  }
  return kept;
}

}  // namespace product::courses
