#pragma once
// The preparation and materials pages: the studio's active courses the user may prepare, each
// with the button that opens its library.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/control/account_data.hpp"

namespace product {

// Active courses, all of them for staff, else those the user teaches; in list order.
std::vector<std::string> preparable_course_ids(std::span<const control::Course> courses,
                                               std::string_view user_id, bool staff);

}  // namespace product
