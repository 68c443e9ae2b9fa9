#pragma once
// The courses page's filter: all courses, the active ones, or the others.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/control/account_data.hpp"

namespace product::courses {

enum class CourseFilter : std::uint8_t { All = 0, Active = 1, Archived = 2 };

// The values in their order, as the filter menu lists them.
inline constexpr std::array<CourseFilter, 3> filter_items{CourseFilter::All, CourseFilter::Active,
                                                          CourseFilter::Archived};

// "全部", "进行中", "已归档".
const char* filter_label(CourseFilter filter);

// Only a status of exactly "active" is active; any other, empty included, counts as archived.
bool is_active(const control::Course& course);

// The courses the filter keeps, in list order, not copied.
std::vector<const control::Course*> match_courses(std::span<const control::Course> courses,
                                                  CourseFilter filter);

}  // namespace product::courses
